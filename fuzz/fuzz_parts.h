// Cutting one fuzz input into several texts: the parts are separated by a
// line "===" ("\n===\n"); missing parts are empty. The seeds use the same
// form, and the fuzzers' dictionaries hold the separator.
#ifndef FUZZ_FUZZ_PARTS_H_
#define FUZZ_FUZZ_PARTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane {

template <size_t N>
std::array<std::string_view, N> FuzzParts(const uint8_t* data, size_t size) {
  static constexpr std::string_view kSeparator = "\n===\n";
  std::array<std::string_view, N> parts{};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i < N; ++i) {
    const size_t end = i + 1 < N ? rest.find(kSeparator) : rest.npos;
    parts[i] = rest.substr(0, end);
    if (end == rest.npos) break;
    rest.remove_prefix(end + kSeparator.size());
  }
  return parts;
}

}  // namespace corvane

#endif  // FUZZ_FUZZ_PARTS_H_
