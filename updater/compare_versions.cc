/*
 * Parses versions of exactly four dot-separated decimal numbers and compares two of them number by
 * number; a malformed side gives kVersionMalformed.
 */
#include "updater/compare_versions.h"

namespace corvane {

std::optional<VersionNumbers> ParseVersion(std::string_view text) {
  // Nine digits reach at most 999999999, so value * 10 plus a digit never overflows uint32_t.
  constexpr size_t kMaxDigits = 9;  // fits uint32_t
  VersionNumbers numbers{};
  size_t part = 0;
  size_t start = 0;
  for (;;) {
    size_t dot = text.find('.', start);
    std::string_view digits = text.substr(start, dot == std::string_view::npos
                                                     ? std::string_view::npos
                                                     : dot - start);
    // Refuses a fifth part, an empty part (as in "1..3.8" or a trailing dot), an overlong part and
    // a leading zero like "01"; a lone "0" passes.
    if (part >= numbers.size() || digits.empty() ||
        digits.size() > kMaxDigits || (digits.size() > 1 && digits[0] == '0')) {
      return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    numbers[part++] = value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Fewer than four parts, such as "1.3.8", are refused here.
  if (part != numbers.size()) return std::nullopt;
  return numbers;
}

int CompareVersions(std::string_view installed, std::string_view server) {
  std::optional<VersionNumbers> i = ParseVersion(installed);
  std::optional<VersionNumbers> s = ParseVersion(server);
  if (!i || !s) return kVersionMalformed;
  if (*i < *s) return -1;
  if (*i > *s) return 1;
  return 0;
}

}  // namespace corvane
