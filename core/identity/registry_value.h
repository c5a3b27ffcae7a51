// Reading and writing single values of an open key, with the platform's
// rules for string and 32-bit values. Pure functions over RegKey; they run
// on the caller's thread.
#ifndef CORE_IDENTITY_REGISTRY_VALUE_H_
#define CORE_IDENTITY_REGISTRY_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api/settings_store.h"

namespace corvane {

// Reads a REG_SZ or REG_EXPAND_SZ value into a caller's buffer of
// `capacity` wide characters (terminator included), as the add-ons do.
// On ERROR_SUCCESS, *text is the buffer's text (up to the first zero
// character; REG_EXPAND_SZ is not expanded) and *chars the number of
// characters read, terminator included (byte length / 2; 0 for empty data,
// which reads as the empty text).
// Errors, checked in this order:
//   the store's error (ERROR_FILE_NOT_FOUND for a missing value, ...);
//   ERROR_MORE_DATA when the data is longer than 2 * capacity bytes;
//   ERROR_INVALID_DATA for another type, an odd byte length, or non-empty
//   data whose last character is not zero.
// On any error *text is empty and *chars 0. `chars` may be null.
LSTATUS ReadStringValue(const RegKey& key, std::u16string_view name,
                        size_t capacity, std::u16string* text, size_t* chars);

// Writes `text` as a string value of `type` (REG_SZ or REG_EXPAND_SZ) with
// its terminating zero character: 2 * (length + 1) bytes, UTF-16LE. A null
// text (nullopt) is ERROR_INVALID_DATA and writes nothing.
LSTATUS WriteStringValue(const RegKey& key, std::u16string_view name,
                         std::optional<std::u16string_view> text,
                         RegType type = REG_SZ);

// Reads a REG_DWORD value of exactly four bytes (little-endian).
// ERROR_INVALID_DATA for any other type or size. *value is untouched on
// error.
LSTATUS ReadDwordValue(const RegKey& key, std::u16string_view name,
                       uint32_t* value);
// Writes a four-byte REG_DWORD.
LSTATUS WriteDwordValue(const RegKey& key, std::u16string_view name,
                        uint32_t value);

// The updater's read: any type, into a zero-filled buffer of `capacity`
// wide characters. ERROR_MORE_DATA when the data is longer than the
// buffer. On success *text is the data up to its first zero character, or
// all of it when it has none (an odd last byte is the low byte of a
// character whose high byte is the buffer's zero).
LSTATUS ReadUntypedText(const RegKey& key, std::u16string_view name,
                        size_t capacity, std::u16string* text);

}  // namespace corvane

#endif  // CORE_IDENTITY_REGISTRY_VALUE_H_
