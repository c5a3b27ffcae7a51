/*
 * Turns the channel list's bytes into site rows and settings. The bytes are cut at the first zero
 * byte, then split into lines at CR/LF runs. Each line is decoded from UTF-8 and split at comma
 * runs. A line whose first field is exactly "CONFIG" updates SigninSettings, and any other line
 * becomes a SiteEntry through ParseSiteLine. SplitRuns serves both byte and UTF-16 text, and
 * ChannelDecimal reads every numeric field.
 */
#include "signin/channel_list.h"

#include <cstring>
#include <string>

#include "core/text/text_case.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

constexpr std::u16string_view kConfigMarker = u"CONFIG";

// Skips a separator run, then takes the following non-separator run, so no part is ever empty:
// ",,a,,b," gives "a" and "b". The parts are views into text and must not outlive it.
template <typename Char, typename IsSeparator>
std::vector<std::basic_string_view<Char>> SplitRuns(
    std::basic_string_view<Char> text, IsSeparator is_separator) {
  std::vector<std::basic_string_view<Char>> parts;
  size_t i = 0;
  for (;;) {
    while (i < text.size() && is_separator(text[i])) ++i;
    if (i == text.size()) break;
    const size_t start = i;
    while (i < text.size() && !is_separator(text[i])) ++i;
    parts.push_back(text.substr(start, i - start));
  }
  return parts;
}

// Takes any character type, so the byte splitter and the UTF-16 splitter share one test.
bool IsLineBreak(auto c) { return c == '\r' || c == '\n'; }

}  // namespace

std::vector<std::u16string_view> SplitChannelLines(std::u16string_view text) {
  return SplitRuns(text, [](char16_t c) { return IsLineBreak(c); });
}

std::vector<std::u16string_view> SplitChannelFields(std::u16string_view line) {
  return SplitRuns(line, [](char16_t c) { return c == u','; });
}

int32_t ChannelDecimal(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() &&
         (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Clamping at 2^31 keeps the sum from overflowing on long digit runs. The value still covers the
  // full negative range.
  constexpr int64_t kCap = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - u'0');
    if (magnitude > kCap) magnitude = kCap;
  }
  // "-99999999999" gives -2147483648. On the positive side, 2^31 becomes 2147483647, and " 42abc"
  // gives 42.
  if (negative) return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(magnitude < kCap ? magnitude : kCap - 1);
}

std::optional<SiteEntry> ParseSiteLine(
    const std::vector<std::u16string_view>& fields) {
  if (fields.size() < 2) return std::nullopt;
  SiteEntry entry;
  entry.channel_code = std::u16string(fields[0]);
  entry.url_key = UnicodeLower(fields[1]);
  if (fields.size() < 3) {
    entry.ctg_code.assign(1, u'1');  // category of a line without one
    return entry;
  }
  entry.ctg_code = std::u16string(fields[2]);

  // Each take() consumes the next field, so an absent anchor shifts the id name into its slot.
  // With the anchor bit set, field 6 is the anchor; without it, field 6 is the id name.
  size_t next = 3;
  auto take = [&]() -> std::optional<std::u16string_view> {
    if (next >= fields.size()) return std::nullopt;
    return fields[next++];
  };
  if (auto field = take())
    entry.flags = static_cast<uint32_t>(ChannelDecimal(*field));
  if (auto field = take()) entry.panel_offset_x = ChannelDecimal(*field);
  if (auto field = take()) entry.panel_offset_y = ChannelDecimal(*field);
  if (entry.HasFlag(kSiteFlagsWithAnchor)) {
    if (auto field = take()) entry.anchor_id = std::u16string(*field);
  }
  std::u16string id_name, pw_name, submit_attr, submit_value;
  if (auto field = take()) id_name = UnicodeLower(*field);
  if (auto field = take()) pw_name = UnicodeLower(*field);
  if (auto field = take()) submit_attr = std::u16string(*field);
  if (auto field = take()) submit_value = std::u16string(*field);

  // A field pair exists only when an id name was given; its password name may be empty.
  if (!id_name.empty()) {
    FieldPair pair;
    pair.id_name = std::move(id_name);
    pair.pw_name = std::move(pw_name);
    entry.field_pairs.push_back(std::move(pair));
  }
  // The submit value is kept only together with a submit attribute.
  if (!submit_attr.empty()) {
    entry.submit_attr = std::move(submit_attr);
    entry.submit_value = std::move(submit_value);
  }
  return entry;
}

void ApplyConfigLine(const std::vector<std::u16string_view>& fields,
                     SigninSettings* settings) {
  if (fields.size() < 3) return;  // no key, or a key without a value
  const std::u16string_view key = fields[1];
  const int32_t first = ChannelDecimal(fields[2]);
  if (EqualsIgnoreCase(key, u"TP_ENABLE")) {
    settings->toast_enable = first;
  } else if (EqualsIgnoreCase(key, u"TP_SIZE")) {
    settings->toast_width = first;
    // A width without a height sets the height to 0.
    settings->toast_height = fields.size() > 3 ? ChannelDecimal(fields[3]) : 0;
  } else if (EqualsIgnoreCase(key, u"TP_TIME")) {
    settings->toast_time_ms = first;
  } else if (EqualsIgnoreCase(key, u"TP_MARGIN")) {
    settings->toast_margin = first;
  } else if (EqualsIgnoreCase(key, u"TP_DELAY")) {
    settings->toast_delay_ms = first;
  } else if (EqualsIgnoreCase(key, u"TP_EFFECT")) {
    // Fills effect slots from fields[2] onward until the array or the fields run out. Slots beyond
    // the given fields keep their earlier values.
    for (size_t i = 0; i < settings->toast_effect.size(); ++i) {
      if (2 + i >= fields.size()) break;
      settings->toast_effect[i] = ChannelDecimal(fields[2 + i]);
    }
  } else if (EqualsIgnoreCase(key, u"LOG_ENABLE")) {
    settings->log_enable = first;
  }
}

std::vector<SiteEntry> ReadChannelList(std::string_view bytes,
                                       SigninSettings* settings) {
  // The text ends at its first zero byte.
  if (const void* zero = std::memchr(bytes.data(), '\0', bytes.size())) {
    bytes = bytes.substr(0, static_cast<const char*>(zero) - bytes.data());
  }
  std::vector<SiteEntry> sites;
  // Line breaks are single bytes in UTF-8, so the lines can be cut first
  // and decoded one by one; an invalid sequence becomes U+FFFD in its line.
  for (std::string_view raw :
       SplitRuns(bytes, [](char c) { return IsLineBreak(c); })) {
    std::u16string line;
    DecodeUtf8Replacing(raw, &line);
    const std::vector<std::u16string_view> fields = SplitChannelFields(line);
    // A line made only of commas has no fields.
    if (fields.empty()) continue;
    // The marker must match exactly, in upper case. Keys inside a setting line are matched without
    // regard to case.
    if (fields[0] == kConfigMarker) {
      ApplyConfigLine(fields, settings);
      continue;
    }
    // A line with a single field gives no row and is dropped.
    if (std::optional<SiteEntry> entry = ParseSiteLine(fields)) {
      sites.push_back(std::move(*entry));
    }
  }
  return sites;
}

}  // namespace corvane
