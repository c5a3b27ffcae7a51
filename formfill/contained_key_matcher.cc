/*
 * Matches many keys against a text in one pass, using a trie that is flattened into sorted edge
 * arrays and given suffix links. Build fills nodes_ and edges_, and Child and FirstMatch then only
 * read them. An empty nodes_ means there are no keys.
 */
#include "formfill/contained_key_matcher.h"

#include <algorithm>
#include <map>

namespace corvane {

void ContainedKeyMatcher::Build(const std::vector<std::u16string>& keys) {
  nodes_.clear();
  edges_.clear();
  if (keys.empty()) return;

  // The trie, with children kept in maps while it grows.
  std::vector<std::map<char16_t, uint32_t>> children(1);
  // own holds the lowest key index ending at each node, so with keys {b, a, a} the node for a
  // keeps 1; the empty key ends at the root.
  std::vector<uint32_t> own(1, kNoKey);
  for (size_t index = 0; index < keys.size(); ++index) {
    uint32_t node = 0;
    for (char16_t c : keys[index]) {
      auto [it, added] =
          children[node].try_emplace(c, static_cast<uint32_t>(children.size()));
      if (added) {
        children.emplace_back();
        own.push_back(kNoKey);
      }
      node = it->second;
    }
    own[node] = std::min(own[node], static_cast<uint32_t>(index));
  }

  // Flattened edges, sorted by character within each node.
  nodes_.resize(children.size());
  for (size_t node = 0; node < children.size(); ++node) {
    nodes_[node].edges_begin = static_cast<uint32_t>(edges_.size());
    // std::map iterates in character order, which is the order Child's binary search needs.
    for (const auto& [c, to] : children[node]) edges_.push_back({c, to});
    nodes_[node].edges_end = static_cast<uint32_t>(edges_.size());
  }

  // Suffix links in breadth-first order, so a node's suffix state is
  // complete before the node.
  nodes_[0].fail = 0;
  nodes_[0].best = own[0];
  std::vector<uint32_t> queue;
  queue.reserve(nodes_.size());
  for (const auto& [c, to] : children[0]) {
    nodes_[to].fail = 0;
    nodes_[to].best = std::min(own[to], nodes_[0].best);
    queue.push_back(to);
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t node = queue[head];
    for (const auto& [c, to] : children[node]) {
      uint32_t suffix = nodes_[node].fail;
      uint32_t next = Child(suffix, c);
      // Follows suffix links until one has an edge on c or the root is reached; Child's 0 stands
      // for both no edge and the root, which works only because the root is never a child.
      while (next == 0 && suffix != 0) {
        suffix = nodes_[suffix].fail;
        next = Child(suffix, c);
      }
      nodes_[to].fail = next;
      nodes_[to].best = std::min(own[to], nodes_[next].best);
      queue.push_back(to);
    }
  }
}

uint32_t ContainedKeyMatcher::Child(uint32_t node, char16_t c) const {
  const Node& n = nodes_[node];
  const auto first = edges_.begin() + n.edges_begin;
  const auto last = edges_.begin() + n.edges_end;
  const auto it = std::lower_bound(
      first, last, c,
      [](const Edge& edge, char16_t ch) { return edge.c < ch; });
  return it != last && it->c == c ? it->to : 0;
}

std::optional<size_t> ContainedKeyMatcher::FirstMatch(
    std::u16string_view text) const {
  if (nodes_.empty()) return std::nullopt;
  uint32_t best = nodes_[0].best;
  uint32_t state = 0;
  for (char16_t c : text) {
    if (best == 0) break;  // nothing can come before the first key
    uint32_t next = Child(state, c);
    // For keys {abcd, bce} and text abce: after abc, e has no edge, the link leads to bc, and its
    // e edge reaches bce with best 1.
    while (next == 0 && state != 0) {
      state = nodes_[state].fail;
      next = Child(state, c);
    }
    state = next;
    best = std::min(best, nodes_[state].best);
  }
  if (best == kNoKey) return std::nullopt;
  return best;
}

}  // namespace corvane
