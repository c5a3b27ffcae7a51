#include "updater/compare_versions.h"

#include <array>
#include <cstdint>

namespace corvane {
namespace {

// Leading decimal digits of part, after optional blanks and sign, as atoi
// reads them; saturates instead of overflowing.
int64_t LeadingNumber(std::string_view part) {
  size_t i = 0;
  while (i < part.size() && (part[i] == ' ' || part[i] == '\t')) ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) {
    negative = part[i] == '-';
    ++i;
  }
  int64_t value = 0;
  for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
    if (value < (int64_t{1} << 40)) value = value * 10 + (part[i] - '0');
  }
  return negative ? -value : value;
}

std::array<int64_t, 3> FirstThreeNumbers(std::string_view text) {
  std::array<int64_t, 3> numbers{0, 0, 0};
  size_t found = 0;
  size_t start = 0;
  while (found < 3 && start <= text.size()) {
    size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) dot = text.size();
    if (dot > start)
      numbers[found++] = LeadingNumber(text.substr(start, dot - start));
    start = dot + 1;
  }
  return numbers;
}

}  // namespace

int CompareVersions(std::string_view installed, std::string_view server) {
  if (installed == server) return 0;
  std::array<int64_t, 3> i = FirstThreeNumbers(installed);
  std::array<int64_t, 3> s = FirstThreeNumbers(server);
  for (size_t k = 0; k < 3; ++k) {
    if (i[k] > s[k]) return 1;
    if (i[k] < s[k]) return -1;
  }
  return -1;
}

}  // namespace corvane
