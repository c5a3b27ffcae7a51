// Globally unique identifiers (interface ids, class ids, library ids) and
// their braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#ifndef BASE_COM_GUID_H_
#define BASE_COM_GUID_H_

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  friend constexpr bool operator==(const Guid&, const Guid&) = default;
  friend constexpr auto operator<=>(const Guid&, const Guid&) = default;

  // Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces,
  // hexadecimal digits in either case. Usable in constant expressions; an
  // ill-formed text is a compile error there and nullopt at run time.
  static constexpr std::optional<Guid> Parse(std::string_view text);

  // Braced, upper-case text form (38 characters), as StringFromGUID2 writes.
  std::u16string ToBracedText() const;
  std::string ToBracedAscii() const;
};

using IID = Guid;
using CLSID = Guid;

// A Guid from a literal known to be well formed: kFoo = MakeGuid("...").
consteval Guid MakeGuid(std::string_view text) { return *Guid::Parse(text); }

namespace guid_internal {
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr std::optional<uint64_t> ReadHex(std::string_view text, size_t pos,
                                          size_t digits) {
  uint64_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    int v = HexValue(text[pos + i]);
    if (v < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(v);
  }
  return value;
}
}  // namespace guid_internal

constexpr std::optional<Guid> Guid::Parse(std::string_view text) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' ||
      text[18] != '-' || text[23] != '-') {
    return std::nullopt;
  }
  using guid_internal::ReadHex;
  Guid g;
  auto d1 = ReadHex(text, 0, 8);
  auto d2 = ReadHex(text, 9, 4);
  auto d3 = ReadHex(text, 14, 4);
  if (!d1 || !d2 || !d3) return std::nullopt;
  g.data1 = static_cast<uint32_t>(*d1);
  g.data2 = static_cast<uint16_t>(*d2);
  g.data3 = static_cast<uint16_t>(*d3);
  constexpr size_t kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (size_t i = 0; i < 8; ++i) {
    auto b = ReadHex(text, kBytePos[i], 2);
    if (!b) return std::nullopt;
    g.data4[i] = static_cast<uint8_t>(*b);
  }
  return g;
}

}  // namespace corvane

template <>
struct std::hash<corvane::Guid> {
  size_t operator()(const corvane::Guid& g) const noexcept {
    uint64_t h =
        (uint64_t{g.data1} << 32) ^ (uint64_t{g.data2} << 16) ^ g.data3;
    for (uint8_t b : g.data4) h = h * 1099511628211ull ^ b;
    return static_cast<size_t>(h);
  }
};

#endif  // BASE_COM_GUID_H_
