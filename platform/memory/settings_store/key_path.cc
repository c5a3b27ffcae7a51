/*
 * Validates key paths and value names and splits paths into components, each holding its spelling
 * and a lower-cased form used for lookup; SplitKeyPath puts the components of the root's own
 * prefix first.
 */
#include "platform/memory/settings_store/key_path.h"

#include "core/text/text_case.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

bool IsAcceptableText(std::u16string_view text) {
  if (text.find(u'\0') != std::u16string_view::npos) return false;
  std::string utf8;
  // Text must contain no zero character and must encode as UTF-8; empty text is accepted either
  // way.
  return EncodeUtf8(text, &utf8) || text.empty();
}

LSTATUS AppendComponents(std::u16string_view path, std::vector<KeyName>* out) {
  if (path.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  while (true) {
    size_t end = path.find(u'\\', start);
    std::u16string_view part = path.substr(
        start, end == std::u16string_view::npos ? std::u16string_view::npos
                                                : end - start);
    // A leading, trailing or doubled backslash produces an empty component, so "A\B" yields A and
    // B, while "A\" or "\A" fails.
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > kMaxKeyNameLength || !IsAcceptableText(part)) {
      return ERROR_INVALID_PARAMETER;
    }
    out->push_back({std::u16string(part), FoldName(part)});
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::u16string FoldName(std::u16string_view name) { return UnicodeLower(name); }

size_t RootDepth(RegRoot root) {
  std::vector<KeyName> prefix;
  AppendComponents(RootPrefixOf(root), &prefix);
  return prefix.size();
}

LSTATUS SplitKeyPath(RegRoot root, std::u16string_view path,
                     std::vector<KeyName>* out) {
  out->clear();
  AppendComponents(RootPrefixOf(root), out);
  LSTATUS status = AppendComponents(path, out);
  // On failure the partial components are cleared, so out is left empty.
  if (status != ERROR_SUCCESS) out->clear();
  return status;
}

LSTATUS CheckValueName(std::u16string_view name, KeyName* out) {
  // An empty value name is accepted.
  if (name.size() > kMaxValueNameLength || !IsAcceptableText(name)) {
    return ERROR_INVALID_PARAMETER;
  }
  out->name = std::u16string(name);
  out->folded = FoldName(name);
  return ERROR_SUCCESS;
}

}  // namespace corvane
