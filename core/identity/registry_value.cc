/*
 * Implements the string and DWORD value rules over RegKey: each read first queries the raw
 * RegValue, then checks size and type before decoding UTF-16LE or little-endian bytes. Writes
 * encode the bytes and pass them to SetValue.
 */
#include "core/identity/registry_value.h"

#include <vector>

namespace corvane {
namespace {

// The characters of little-endian UTF-16 bytes up to the first zero
// character; an odd last byte pairs with a zero high byte.
std::u16string TextUpToZero(const std::vector<uint8_t>& data) {
  std::u16string text;
  for (size_t i = 0; i < data.size(); i += 2) {
    char16_t c = data[i];
    // Without a high byte, an odd final byte becomes a character with a zero high byte.
    if (i + 1 < data.size()) c = static_cast<char16_t>(c | (data[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

LSTATUS ReadStringValue(const RegKey& key, std::u16string_view name,
                        size_t capacity, std::u16string* text, size_t* chars) {
  // Outputs are reset first, so every error return leaves an empty text and zero characters.
  text->clear();
  if (chars) *chars = 0;
  RegValue value;
  if (LSTATUS s = key.QueryValue(name, &value); s != ERROR_SUCCESS) return s;
  const std::vector<uint8_t>& data = value.data;
  // Size is checked before type, so data that is too long and of the wrong type reports
  // ERROR_MORE_DATA. For example, 100 bytes against capacity 40 (80 bytes) fails here.
  if (data.size() > capacity * 2) return ERROR_MORE_DATA;
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
    return ERROR_INVALID_DATA;
  }
  if (data.size() % 2 != 0) return ERROR_INVALID_DATA;
  // The even length checked above guarantees at least two bytes here, so the last character is the
  // pair data[size-2] and data[size-1].
  if (!data.empty() && (data[data.size() - 2] != 0 || data.back() != 0)) {
    return ERROR_INVALID_DATA;
  }
  *text = TextUpToZero(data);
  // Counts every character stored, including anything after an embedded zero. For example,
  // "ab\0cd\0" is 12 bytes, giving 6 characters while the text is "ab".
  if (chars) *chars = data.size() / 2;
  return ERROR_SUCCESS;
}

LSTATUS WriteStringValue(const RegKey& key, std::u16string_view name,
                         std::optional<std::u16string_view> text,
                         RegType type) {
  if (!text) return ERROR_INVALID_DATA;
  std::vector<uint8_t> data;
  // Room for every character plus the terminator, two bytes each.
  data.reserve(2 * (text->size() + 1));
  for (char16_t c : *text) {
    data.push_back(static_cast<uint8_t>(c & 0xFF));
    data.push_back(static_cast<uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return key.SetValue(name, type, data);
}

LSTATUS ReadDwordValue(const RegKey& key, std::u16string_view name,
                       uint32_t* value) {
  RegValue stored;
  if (LSTATUS s = key.QueryValue(name, &stored); s != ERROR_SUCCESS) return s;
  // Only exactly four bytes of REG_DWORD are accepted. Because of this check, *value stays
  // untouched on any error.
  if (stored.type != REG_DWORD || stored.data.size() != 4) {
    return ERROR_INVALID_DATA;
  }
  const std::vector<uint8_t>& d = stored.data;
  *value = uint32_t{d[0]} | uint32_t{d[1]} << 8 | uint32_t{d[2]} << 16 |
           uint32_t{d[3]} << 24;
  return ERROR_SUCCESS;
}

LSTATUS WriteDwordValue(const RegKey& key, std::u16string_view name,
                        uint32_t value) {
  const uint8_t data[4] = {
      static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return key.SetValue(name, REG_DWORD, data);
}

LSTATUS ReadUntypedText(const RegKey& key, std::u16string_view name,
                        size_t capacity, std::u16string* text) {
  text->clear();
  RegValue value;
  if (LSTATUS s = key.QueryValue(name, &value); s != ERROR_SUCCESS) return s;
  // Size is the only check: the type is ignored and unterminated data is taken whole. With
  // capacity 125, 250 bytes fit and 251 give ERROR_MORE_DATA.
  if (value.data.size() > capacity * 2) return ERROR_MORE_DATA;
  *text = TextUpToZero(value.data);
  return ERROR_SUCCESS;
}

}  // namespace corvane
