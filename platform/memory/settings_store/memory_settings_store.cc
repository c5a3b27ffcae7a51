/*
 * Keeps settings in memory as two hives, user and machine, each a tree of nodes stored in a map
 * keyed by numeric id. Store calls split the path with SplitKeyPath, take the shared mutex, check
 * the injected faults and then walk the tree by folded names. An opened key becomes a
 * MemoryKeyHandle that holds the shared State, its hive and the node id, and it looks the node up
 * again on every call. Ids come from one counter shared by both hives and are never reused, so a
 * handle to a deleted key gets ERROR_KEY_DELETED instead of reaching a later key.
 */
#include "platform/memory/settings_store/memory_settings_store.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/mutex.h"
#include "platform/memory/settings_store/key_path.h"

namespace corvane {
namespace {

// Ids start at 1, so 0 never names a node; the root's parent is kNoKey.
constexpr uint64_t kNoKey = 0;

struct Node {
  uint64_t parent = kNoKey;
  std::u16string name;
  // Children and values are keyed by folded name, so lookups ignore case and enumeration follows
  // folded order.
  std::map<std::u16string, uint64_t> children;     // folded name -> id
  std::map<std::u16string, RegNamedValue> values;  // folded name -> value
};

struct Hive {
  uint64_t root = kNoKey;
  std::unordered_map<uint64_t, Node> nodes;
};

}  // namespace

struct MemorySettingsStore::State {
  Mutex mu;
  Faults faults GUARDED_BY(mu);
  Hive hives[2] GUARDED_BY(mu);
  // Never reused, so a handle never names a new key.
  uint64_t next_id GUARDED_BY(mu) = 1;

  Hive& hive(RegHive h) REQUIRES(mu) {
    // Every hive other than kUser maps to the machine slot.
    return hives[h == RegHive::kUser ? 0 : 1];
  }

  uint64_t AddNode(Hive& hive, uint64_t parent, const KeyName& name)
      REQUIRES(mu) {
    uint64_t id = next_id++;
    Node& node = hive.nodes[id];
    node.parent = parent;
    node.name = name.name;
    // The root is added with parent kNoKey and is not linked under anything.
    if (parent != kNoKey) hive.nodes[parent].children[name.folded] = id;
    return id;
  }

  // The id of the key at `path`, or kNoKey.
  uint64_t Find(Hive& hive, const std::vector<KeyName>& path) {
    // The walk starts at the hive root, so an empty path finds the root itself; for a classes root
    // the prefix components are already at the front of path.
    uint64_t id = hive.root;
    for (const KeyName& part : path) {
      const Node& node = hive.nodes.at(id);
      auto it = node.children.find(part.folded);
      if (it == node.children.end()) return kNoKey;
      id = it->second;
    }
    return id;
  }

  void EraseSubtree(Hive& hive, uint64_t id) {
    // The walk is iterative: each node's children are pushed before the node is erased, and the
    // caller unlinks the top node from its parent first.
    std::vector<uint64_t> pending = {id};
    while (!pending.empty()) {
      uint64_t current = pending.back();
      pending.pop_back();
      for (const auto& [folded, child] : hive.nodes.at(current).children) {
        pending.push_back(child);
      }
      hive.nodes.erase(current);
    }
  }

  void Unlink(Hive& hive, uint64_t id) {
    Node& node = hive.nodes.at(id);
    // This must run before the node is erased because it reads node.parent; the node stores only
    // its spelled name, so the parent's entry is found by scanning for the id.
    Node& parent = hive.nodes.at(node.parent);
    for (auto it = parent.children.begin(); it != parent.children.end(); ++it) {
      if (it->second == id) {
        parent.children.erase(it);
        break;
      }
    }
  }
};

namespace {

using State = MemorySettingsStore::State;

class MemoryKeyHandle : public SettingsKeyHandle {
 public:
  // The shared State keeps the trees alive as long as any handle exists.
  MemoryKeyHandle(std::shared_ptr<State> state, RegHive hive, uint64_t id)
      : state_(std::move(state)), hive_(hive), id_(id) {}

  LSTATUS QueryValue(std::u16string_view name, RegValue* out) override {
    KeyName value_name;
    // The name is checked before the lock and before faults, so a bad name gets
    // ERROR_INVALID_PARAMETER even when a read fault is set.
    if (LSTATUS s = CheckValueName(name, &value_name); s != ERROR_SUCCESS) {
      return s;
    }
    MutexLock lock(state_->mu);
    Node* node = Lookup(/*write=*/false);
    if (!node) return status_;
    auto it = node->values.find(value_name.folded);
    if (it == node->values.end()) return ERROR_FILE_NOT_FOUND;
    *out = it->second.value;
    return ERROR_SUCCESS;
  }

  LSTATUS SetValue(std::u16string_view name, RegType type,
                   std::span<const uint8_t> data) override {
    KeyName value_name;
    if (LSTATUS s = CheckValueName(name, &value_name); s != ERROR_SUCCESS) {
      return s;
    }
    MutexLock lock(state_->mu);
    Node* node = Lookup(/*write=*/true);
    if (!node) return status_;
    auto [it, inserted] = node->values.try_emplace(value_name.folded);
    // The spelling is stored only on first insert, so a later write spelled "VALUE" keeps the name
    // "Value".
    if (inserted) it->second.name = value_name.name;
    it->second.value.type = type;
    it->second.value.data.assign(data.begin(), data.end());
    return ERROR_SUCCESS;
  }

  LSTATUS DeleteValue(std::u16string_view name) override {
    KeyName value_name;
    if (LSTATUS s = CheckValueName(name, &value_name); s != ERROR_SUCCESS) {
      return s;
    }
    MutexLock lock(state_->mu);
    Node* node = Lookup(/*write=*/true);
    if (!node) return status_;
    // erase returns the number of entries removed, which is 0 when the name is absent.
    return node->values.erase(value_name.folded) ? ERROR_SUCCESS
                                                 : ERROR_FILE_NOT_FOUND;
  }

  LSTATUS EnumSubKeys(std::vector<std::u16string>* names) override {
    MutexLock lock(state_->mu);
    Node* node = Lookup(/*write=*/false);
    if (!node) return status_;
    names->clear();
    Hive& hive = state_->hive(hive_);
    for (const auto& [folded, child] : node->children) {
      // Names are returned as spelled, ordered by folded name.
      names->push_back(hive.nodes.at(child).name);
    }
    return ERROR_SUCCESS;
  }

  LSTATUS EnumValues(std::vector<RegNamedValue>* values) override {
    MutexLock lock(state_->mu);
    Node* node = Lookup(/*write=*/false);
    if (!node) return status_;
    values->clear();
    for (const auto& [folded, value] : node->values) values->push_back(value);
    return ERROR_SUCCESS;
  }

 private:
  // The handle's node, or null with status_ set. Called under the lock.
  Node* Lookup(bool write) REQUIRES(state_->mu) {
    // Faults are checked before the node lookup, so an injected error takes precedence over
    // ERROR_KEY_DELETED.
    const Faults faults = state_->faults;
    if (write ? faults.fail_write : faults.fail_read) {
      status_ = faults.error;
      return nullptr;
    }
    Hive& hive = state_->hive(hive_);
    auto it = hive.nodes.find(id_);
    if (it == hive.nodes.end()) {
      status_ = ERROR_KEY_DELETED;
      return nullptr;
    }
    return &it->second;
  }

  using Faults = MemorySettingsStore::Faults;
  std::shared_ptr<State> state_;
  RegHive hive_;
  uint64_t id_;
  // Holds the error of the last failed Lookup, which the calling method returns.
  LSTATUS status_ = ERROR_SUCCESS;
};

}  // namespace

MemorySettingsStore::MemorySettingsStore() : state_(std::make_shared<State>()) {
  for (RegHive h : {RegHive::kUser, RegHive::kMachine}) {
    Hive& hive = state_->hive(h);
    // Each hive starts with an unnamed root, Software and Software\Classes, so the prefix that a
    // classes root adds always exists.
    hive.root = state_->AddNode(hive, kNoKey, KeyName{});
    uint64_t software =
        state_->AddNode(hive, hive.root, {u"Software", FoldName(u"Software")});
    state_->AddNode(hive, software, {u"Classes", FoldName(u"Classes")});
  }
}

MemorySettingsStore::~MemorySettingsStore() = default;

void MemorySettingsStore::SetFaults(const Faults& faults) {
  MutexLock lock(state_->mu);
  state_->faults = faults;
}

LSTATUS MemorySettingsStore::OpenKey(RegRoot root, std::u16string_view path,
                                     RegSam access, RegKey* out) {
  // out is closed first, so it stays closed on every failure path.
  out->Close();
  std::vector<KeyName> parts;
  if (LSTATUS s = SplitKeyPath(root, path, &parts); s != ERROR_SUCCESS) {
    return s;
  }
  MutexLock lock(state_->mu);
  // fail_open is checked only after the path is validated, so a bad path still gets its own error.
  if (state_->faults.fail_open) return state_->faults.error;
  RegHive hive = HiveOf(root);
  uint64_t id = state_->Find(state_->hive(hive), parts);
  if (id == kNoKey) return ERROR_FILE_NOT_FOUND;
  *out = RegKey(std::make_unique<MemoryKeyHandle>(state_, hive, id), access);
  return ERROR_SUCCESS;
}

LSTATUS MemorySettingsStore::CreateKey(RegRoot root, std::u16string_view path,
                                       RegSam access, RegKey* out,
                                       bool* created) {
  out->Close();
  // created stays false on failure and when the final key already existed.
  if (created) *created = false;
  std::vector<KeyName> parts;
  if (LSTATUS s = SplitKeyPath(root, path, &parts); s != ERROR_SUCCESS) {
    return s;
  }
  MutexLock lock(state_->mu);
  if (state_->faults.fail_create) return state_->faults.error;
  RegHive which = HiveOf(root);
  Hive& hive = state_->hive(which);
  uint64_t id = hive.root;
  bool made = false;
  // made reflects only the last component: once one component is new, every later one is new too,
  // so made ends true exactly when the final key was added. For example, with A present, "A\B"
  // adds B and reports it as created.
  for (const KeyName& part : parts) {
    Node& node = hive.nodes.at(id);
    auto it = node.children.find(part.folded);
    if (it != node.children.end()) {
      id = it->second;
      made = false;
    } else {
      id = state_->AddNode(hive, id, part);
      made = true;
    }
  }
  if (created) *created = made;
  *out = RegKey(std::make_unique<MemoryKeyHandle>(state_, which, id), access);
  return ERROR_SUCCESS;
}

LSTATUS MemorySettingsStore::DeleteKey(RegRoot root, std::u16string_view path) {
  std::vector<KeyName> parts;
  if (LSTATUS s = SplitKeyPath(root, path, &parts); s != ERROR_SUCCESS) {
    return s;
  }
  MutexLock lock(state_->mu);
  // Deletions are blocked by the write fault.
  if (state_->faults.fail_write) return state_->faults.error;
  Hive& hive = state_->hive(HiveOf(root));
  uint64_t id = state_->Find(hive, parts);
  if (id == kNoKey) return ERROR_FILE_NOT_FOUND;
  // Paths of RootDepth components or fewer name the root or its prefix and are refused; for a
  // classes root the empty path splits into Software and Classes, two components. A key with
  // subkeys is also refused here, although DeleteTree removes it.
  if (parts.size() <= RootDepth(root) || !hive.nodes.at(id).children.empty()) {
    return ERROR_ACCESS_DENIED;
  }
  // Unlink reads the node, so it has to run before the erase.
  state_->Unlink(hive, id);
  hive.nodes.erase(id);
  return ERROR_SUCCESS;
}

LSTATUS MemorySettingsStore::DeleteTree(RegRoot root,
                                        std::u16string_view path) {
  std::vector<KeyName> parts;
  if (LSTATUS s = SplitKeyPath(root, path, &parts); s != ERROR_SUCCESS) {
    return s;
  }
  MutexLock lock(state_->mu);
  if (state_->faults.fail_write) return state_->faults.error;
  Hive& hive = state_->hive(HiveOf(root));
  uint64_t id = state_->Find(hive, parts);
  if (id == kNoKey) return ERROR_FILE_NOT_FOUND;
  // Only the root and its prefix are protected here; the whole subtree is removed, values
  // included.
  if (parts.size() <= RootDepth(root)) return ERROR_ACCESS_DENIED;
  state_->Unlink(hive, id);
  state_->EraseSubtree(hive, id);
  return ERROR_SUCCESS;
}

}  // namespace corvane
