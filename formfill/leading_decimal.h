// The number at the start of a service text, read the way the C library's
// atol reads it: optional leading white space (space, tab, line feed,
// vertical tab, form feed, carriage return), an optional sign, then decimal
// digits up to the first other character. No digits give 0. A number beyond
// the 32-bit range gives the nearest end of the range (as atol does where
// long has 32 bits).
//
// Pure function; any thread.
#ifndef FORMFILL_LEADING_DECIMAL_H_
#define FORMFILL_LEADING_DECIMAL_H_

#include <cstdint>
#include <string_view>

namespace corvane {

template <typename Char>
int32_t LeadingDecimal(std::basic_string_view<Char> text) {
  size_t i = 0;
  while (i < text.size() &&
         (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The magnitude is kept at most 2^31, enough to tell either end.
  constexpr int64_t kCap = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kCap) magnitude = kCap;
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(magnitude < kCap ? magnitude : kCap - 1);
}

inline int32_t LeadingDecimal(std::string_view text) {
  return LeadingDecimal<char>(text);
}

}  // namespace corvane

#endif  // FORMFILL_LEADING_DECIMAL_H_
