// What corvane-reg prints and writes: value lines in the Windows registry
// tool's layout ("    NAME    REG_SZ    DATA"), the data typed on the
// command line turned into a value, and one-line error messages.
#ifndef TOOLS_CORVANE_REG_REG_FORMAT_H_
#define TOOLS_CORVANE_REG_REG_FORMAT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/settings_store.h"

namespace corvane {

// "REG_SZ", "REG_DWORD", ...; an unknown type as "0x%X".
std::string RegTypeName(RegType type);

// The data as the registry tool shows it: texts (up to the first zero
// character) as UTF-8, REG_MULTI_SZ parts joined by "\0", REG_DWORD and
// REG_QWORD as 0x%x, everything else (and numbers of the wrong size) as
// upper-case hexadecimal bytes.
std::string FormatRegData(const RegValue& value);

// "    NAME    TYPE    DATA", with "(Default)" for the empty name.
std::string FormatValueLine(std::u16string_view name, const RegValue& value);

// UTF-8 for display; unpaired surrogates become U+FFFD.
std::string DisplayText(std::u16string_view text);

// Data typed after /d, checked before anything is written.
struct RegData {
  RegType type = REG_SZ;
  std::u16string text;         // REG_SZ, REG_EXPAND_SZ
  uint32_t number = 0;         // REG_DWORD
  std::vector<uint8_t> bytes;  // REG_BINARY
};
// Text for string types (must be UTF-8); a decimal or 0x-hexadecimal
// number up to 0xFFFFFFFF for REG_DWORD; an even number of hexadecimal
// digits for REG_BINARY. Returns false with a one-line *error.
bool ParseRegData(RegType type, std::string_view typed, RegData* out,
                  std::string* error);
// Writes the value with the store's value rules (texts with their
// terminating zero character, four-byte REG_DWORD).
LSTATUS WriteRegData(const RegKey& key, std::u16string_view name,
                     const RegData& data);

// The message for a store error; `hive_file` names the file when the
// error is the file's.
std::string RegErrorMessage(LSTATUS status, const std::string& hive_file);

}  // namespace corvane

#endif  // TOOLS_CORVANE_REG_REG_FORMAT_H_
