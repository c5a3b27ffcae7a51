/*
 * Converts between stored registry values and the text the tool shows or accepts. Query output
 * formats a value's name, type name and data, with strings decoded from little-endian UTF-16, lone
 * surrogates replaced so the UTF-8 output is well formed, and unknown or malformed data shown as
 * hexadecimal. Typed /d text is parsed into a RegData for the chosen type and then written to a
 * key. Store status codes become one-line messages, naming the hive file when the file itself is
 * at fault.
 */
#include "tools/corvane_reg/reg_format.h"

#include <cstdio>

#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Two upper-case digits per byte, e.g. {0x0A, 0xFF} gives "0AFF"; no bytes give an empty string.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

// Joins byte pairs little-endian, e.g. {0x41, 0x00} gives u"A"; an odd last byte is dropped.
std::u16string Utf16(const std::vector<uint8_t>& data) {
  std::u16string text;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  }
  return text;
}

// Returns -1 for anything that is not a hexadecimal digit, which callers treat as a parse failure.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string RegTypeName(RegType type) {
  // Indexed by the type's number, so the order must stay that of the type numbers from REG_NONE to
  // REG_QWORD; any other number is shown in hexadecimal, e.g. 32 gives "0x20".
  static const char* const kNames[] = {"REG_NONE",
                                       "REG_SZ",
                                       "REG_EXPAND_SZ",
                                       "REG_BINARY",
                                       "REG_DWORD",
                                       "REG_DWORD_BIG_ENDIAN",
                                       "REG_LINK",
                                       "REG_MULTI_SZ",
                                       "REG_RESOURCE_LIST",
                                       "REG_FULL_RESOURCE_DESCRIPTOR",
                                       "REG_RESOURCE_REQUIREMENTS_LIST",
                                       "REG_QWORD"};
  if (type < std::size(kNames)) return kNames[type];
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", type);
  return buf;
}

// A high surrogate followed by a low one is kept as a pair by skipping past the low one; any other
// surrogate becomes U+FFFD, e.g. u"\xD800A" shows as U+FFFD then "A".
std::string DisplayText(std::u16string_view text) {
  std::u16string clean(text);
  for (size_t i = 0; i < clean.size(); ++i) {
    char16_t c = clean[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 &&
        clean[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      clean[i] = 0xFFFD;
    }
  }
  return ToUtf8(clean);
}

std::string FormatRegData(const RegValue& value) {
  const std::vector<uint8_t>& d = value.data;
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::u16string text = Utf16(d);
      // Stored strings carry a terminating null, so the text ends at the first null and anything
      // after it is not shown.
      return DisplayText(text.substr(0, text.find(u'\0')));
    }
    case REG_MULTI_SZ: {
      std::u16string text = Utf16(d);
      while (!text.empty() && text.back() == 0) text.pop_back();
      std::string out;
      size_t start = 0;
      for (size_t end; (end = text.find(u'\0', start)) != text.npos;
           start = end + 1) {
        out += DisplayText(text.substr(start, end - start)) + "\\0";
      }
      return out + DisplayText(text.substr(start));
    }
    case REG_DWORD:
      // Little-endian; a REG_DWORD whose size is not 4 bytes falls through to hexadecimal.
      if (d.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%x",
                      uint32_t{d[0]} | uint32_t{d[1]} << 8 |
                          uint32_t{d[2]} << 16 | uint32_t{d[3]} << 24);
        return buf;
      }
      break;
    case REG_QWORD:
      if (d.size() == 8) {
        uint64_t n = 0;
        // Built from the most significant byte, d[7], down to d[0], since the data is
        // little-endian.
        for (int i = 7; i >= 0; --i) n = n << 8 | d[i];
        char buf[24];
        std::snprintf(buf, sizeof buf, "0x%llx",
                      static_cast<unsigned long long>(n));
        return buf;
      }
      break;
    default:
      break;
  }
  return Hex(d);
}

std::string FormatValueLine(std::u16string_view name, const RegValue& value) {
  return "    " +
         (name.empty() ? std::string("(Default)") : DisplayText(name)) +
         "    " + RegTypeName(value.type) + "    " + FormatRegData(value);
}

bool ParseRegData(RegType type, std::string_view typed, RegData* out,
                  std::string* error) {
  *out = RegData();
  out->type = type;
  // A copy of the typed text, kept for the error messages.
  const std::string shown(typed);
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      if (!DecodeUtf8(typed, &out->text)) {
        *error = "The data is not valid UTF-8 text.";
        return false;
      }
      return true;
    case REG_DWORD: {
      // No /d means 0, as the registry tool does.
      std::string_view digits = typed;
      uint64_t base = 10;
      // The 0x prefix counts only when digits follow it, so "0x" alone is read as decimal and
      // fails on the 'x'.
      if (digits.size() > 2 && digits[0] == '0' &&
          (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
      }
      uint64_t n = 0;
      bool ok = true;
      for (char c : digits) {
        int v = HexDigit(c);
        // A digit must be below the base, so "1A" fails in decimal. The limit is checked after
        // every digit, so n never exceeds 0xFFFFFFFF before the next step and n × 16 + 15 fits in
        // 64 bits; "4294967296" fails on its last digit.
        ok = v >= 0 && static_cast<uint64_t>(v) < base;
        if (ok) n = n * base + static_cast<uint64_t>(v);
        if (!ok || n > 0xFFFFFFFFull) {
          ok = false;
          break;
        }
      }
      if (!ok) {
        *error = "Invalid REG_DWORD data '" + shown +
                 "' (a number from 0 to 4294967295, or 0x0 to 0xffffffff).";
        return false;
      }
      out->number = static_cast<uint32_t>(n);
      return true;
    }
    case REG_BINARY: {
      // An odd length fails before any digit is read; an empty string passes and gives no bytes,
      // and "0aFF" gives {0x0A, 0xFF}.
      bool ok = typed.size() % 2 == 0;
      for (size_t i = 0; ok && i < typed.size(); i += 2) {
        int hi = HexDigit(typed[i]);
        int lo = HexDigit(typed[i + 1]);
        ok = hi >= 0 && lo >= 0;
        if (ok) out->bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
      }
      if (!ok) {
        // Bytes parsed before the bad digit are discarded so a failed parse leaves no partial
        // data.
        out->bytes.clear();
        *error = "Invalid REG_BINARY data '" + shown +
                 "' (an even number of hexadecimal digits).";
        return false;
      }
      return true;
    }
    default:
      *error = "Unsupported type " + RegTypeName(type) + ".";
      return false;
  }
}

// Strings and DWORDs go through the registry_value helpers; every other type, REG_BINARY included,
// is written as its raw bytes.
LSTATUS WriteRegData(const RegKey& key, std::u16string_view name,
                     const RegData& data) {
  switch (data.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return WriteStringValue(key, name, data.text, data.type);
    case REG_DWORD:
      return WriteDwordValue(key, name, data.number);
    default:
      return key.SetValue(name, data.type, data.bytes);
  }
}

// Key and permission errors have fixed texts, while errors about the hive itself name the file; an
// unlisted code is shown with its number, e.g. "(error 5)".
std::string RegErrorMessage(LSTATUS status, const std::string& hive_file) {
  const std::string file = "The hive file '" + hive_file + "'";
  switch (status) {
    case ERROR_FILE_NOT_FOUND:
      return "The system was unable to find the specified registry key or "
             "value.";
    case ERROR_ACCESS_DENIED:
      return "Access is denied.";
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return "Invalid key name.";
    case ERROR_KEY_DELETED:
      return "The key was deleted by another program while in use.";
    case ERROR_BADDB:
      return file + " is corrupt or is not a settings hive.";
    case ERROR_CANTOPEN:
      return file + " cannot be opened or created.";
    case ERROR_BUSY:
      return file + " is held by another program; try again.";
    case ERROR_CANTWRITE:
      return file + " cannot be written (disk full?).";
    case ERROR_OUTOFMEMORY:
      return "Not enough memory.";
    default:
      return file + " could not be used (error " + std::to_string(status) +
             ").";
  }
}

}  // namespace corvane
