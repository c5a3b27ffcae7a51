// ContainedKeyMatcher: answers which of a list of keys, the first in list
// order, occurs anywhere in a text (case-sensitive substring search) in one
// pass over the text, however many keys there are.
//
// It is an Aho-Corasick automaton over the keys' characters: every state
// knows the lowest key index that ends there or at any of its suffix
// states, so the answer is the lowest index seen along the walk. The empty
// key occurs in every text.
//
// Built once (Build) and read-only afterwards: after Build has returned,
// any number of threads may call FirstMatch at the same time. Owned by the
// site catalogue.
#ifndef FORMFILL_CONTAINED_KEY_MATCHER_H_
#define FORMFILL_CONTAINED_KEY_MATCHER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class ContainedKeyMatcher {
 public:
  ContainedKeyMatcher() = default;
  ContainedKeyMatcher(const ContainedKeyMatcher&) = delete;
  ContainedKeyMatcher& operator=(const ContainedKeyMatcher&) = delete;

  // Replaces what the matcher knows by `keys` (their indexes are their
  // positions in the vector; duplicates are harmless).
  void Build(const std::vector<std::u16string>& keys);

  // The lowest index of a key that occurs in `text`, or nothing.
  std::optional<size_t> FirstMatch(std::u16string_view text) const;

  bool empty() const { return nodes_.empty(); }

 private:
  static constexpr uint32_t kNoKey = UINT32_MAX;

  struct Node {
    uint32_t edges_begin = 0;  // this node's edges: [edges_begin, edges_end)
    uint32_t edges_end = 0;
    uint32_t fail = 0;       // longest proper suffix that is a state
    uint32_t best = kNoKey;  // lowest key index ending here or at a suffix
  };
  struct Edge {
    char16_t c;
    uint32_t to;
  };

  // The state reached from `node` by `c` along a trie edge, or 0 (the root
  // is never a child).
  uint32_t Child(uint32_t node, char16_t c) const;

  std::vector<Node> nodes_;
  std::vector<Edge> edges_;  // per node, sorted by character
};

}  // namespace corvane

#endif  // FORMFILL_CONTAINED_KEY_MATCHER_H_
