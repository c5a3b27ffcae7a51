// The channel list's text layout: lines end at any run of carriage returns
// and line feeds (so no line is empty); fields end at any run of commas,
// and commas at the start of a line are skipped (so no field is empty and
// an omitted field shifts the following ones forward).
//
// Works on bytes (the fetched text) and on wide text (the decoded text)
// alike; the views point into the caller's text. Pure functions; any
// thread.
#ifndef FORMFILL_CHANNEL_FIELDS_H_
#define FORMFILL_CHANNEL_FIELDS_H_

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace corvane {

namespace channel_fields_internal {

// Splits text at runs of any of the separator characters; no empty parts.
template <typename Char, typename IsSeparator>
std::vector<std::basic_string_view<Char>> SplitRuns(
    std::basic_string_view<Char> text, size_t max_parts,
    IsSeparator is_separator) {
  std::vector<std::basic_string_view<Char>> parts;
  size_t i = 0;
  while (parts.size() < max_parts) {
    while (i < text.size() && is_separator(text[i])) ++i;
    if (i == text.size()) break;
    const size_t start = i;
    while (i < text.size() && !is_separator(text[i])) ++i;
    parts.push_back(text.substr(start, i - start));
  }
  return parts;
}

}  // namespace channel_fields_internal

// The lines of a channel list text, in order.
template <typename Char>
std::vector<std::basic_string_view<Char>> SplitChannelLines(
    std::basic_string_view<Char> text) {
  return channel_fields_internal::SplitRuns(
      text, std::numeric_limits<size_t>::max(),
      [](Char c) { return c == '\r' || c == '\n'; });
}

// The first `max_fields` fields of a line, in order.
template <typename Char>
std::vector<std::basic_string_view<Char>> SplitChannelFields(
    std::basic_string_view<Char> line,
    size_t max_fields = std::numeric_limits<size_t>::max()) {
  return channel_fields_internal::SplitRuns(line, max_fields,
                                            [](Char c) { return c == ','; });
}

}  // namespace corvane

#endif  // FORMFILL_CHANNEL_FIELDS_H_
