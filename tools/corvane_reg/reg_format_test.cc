/*
 * Table-driven tests of the formatting and parsing declared in reg_format.h. ValueLines feeds raw
 * value bytes to FormatValueLine and compares whole output lines. TypedDataBecomesValues parses
 * typed text, writes it into a MemorySettingsStore key through WriteRegData, and reads back the
 * stored type and bytes. HiveErrorsNameTheFile checks that hive errors quote the file path and
 * stay on one line. Utf16 builds the little-endian byte image that the table entries are compared
 * with.
 */
#include "tools/corvane_reg/reg_format.h"

#include "gtest/gtest.h"
#include "platform/memory/settings_store/memory_settings_store.h"

namespace corvane {
namespace {

// Lays out each UTF-16 unit low byte first, so u"ab" becomes {0x61, 0, 0x62, 0}; u16strings built
// with an explicit length keep their trailing zero units, which is how terminated texts are
// spelled in the tables.
std::vector<uint8_t> Utf16(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

TEST(RegFormatTest, ValueLines) {
  static const struct {
    std::u16string name;
    RegType type;
    std::vector<uint8_t> data;
    std::string line;
  } kCases[] = {
      {u"version", REG_SZ, Utf16(std::u16string(u"1.3.8.0\0", 8)),
       "    version    REG_SZ    1.3.8.0"},
      {u"", REG_SZ, Utf16(std::u16string(u"파를로 BHO\0", 8)),
       "    (Default)    REG_SZ    파를로 BHO"},
      {u"empty", REG_SZ, Utf16(std::u16string(u"\0", 1)),
       "    empty    REG_SZ    "},
      {u"unterminated", REG_SZ, Utf16(u"ab"),
       "    unterminated    REG_SZ    ab"},
      {u"lone surrogate", REG_SZ, Utf16(u"a\xD800"),
       "    lone surrogate    REG_SZ    a\xEF\xBF\xBD"},
      {u"path", REG_EXPAND_SZ, Utf16(std::u16string(u"%TEMP%\\x\0", 9)),
       "    path    REG_EXPAND_SZ    %TEMP%\\x"},
      {u"Flags", REG_DWORD, {0, 0, 0, 0}, "    Flags    REG_DWORD    0x0"},
      {u"SkipTime",
       REG_DWORD,
       {0x78, 0x56, 0x34, 0x12},
       "    SkipTime    REG_DWORD    0x12345678"},
      {u"short", REG_DWORD, {1, 2}, "    short    REG_DWORD    0102"},
      {u"blob",
       REG_BINARY,
       {0x00, 0xAB, 0x7F},
       "    blob    REG_BINARY    00AB7F"},
      {u"nothing", REG_BINARY, {}, "    nothing    REG_BINARY    "},
      {u"list", REG_MULTI_SZ, Utf16(std::u16string(u"a\0bc\0\0", 6)),
       "    list    REG_MULTI_SZ    a\\0bc"},
      {u"q",
       REG_QWORD,
       {1, 0, 0, 0, 0, 0, 0, 1},
       "    q    REG_QWORD    0x100000000000001"},
      {u"odd", 0x1234, {0xFF}, "    odd    0x1234    FF"},
  };
  // The cases cover an unterminated text, a lone surrogate shown as EF BF BD, a REG_DWORD of the
  // wrong size shown as hex bytes, a REG_MULTI_SZ whose parts are joined by a literal
  // backslash-zero, and an unknown type number shown as 0x1234.
  for (const auto& c : kCases) {
    EXPECT_EQ(FormatValueLine(c.name, RegValue{c.type, c.data}), c.line);
  }
}

TEST(RegFormatTest, TypedDataBecomesValues) {
  static const struct {
    RegType type;
    std::string typed;
    bool ok;
    std::vector<uint8_t> stored;
  } kCases[] = {
      {REG_SZ, "1.3.8.0", true, Utf16(std::u16string(u"1.3.8.0\0", 8))},
      {REG_SZ, "", true, {0, 0}},
      {REG_EXPAND_SZ, "%TEMP%", true, Utf16(std::u16string(u"%TEMP%\0", 7))},
      {REG_SZ, "한", true, {0x5C, 0xD5, 0, 0}},
      {REG_SZ, "\xFF", false, {}},
      {REG_DWORD, "16", true, {16, 0, 0, 0}},
      {REG_DWORD, "0x10", true, {16, 0, 0, 0}},
      {REG_DWORD, "0XFFFFFFFF", true, {0xFF, 0xFF, 0xFF, 0xFF}},
      {REG_DWORD, "4294967295", true, {0xFF, 0xFF, 0xFF, 0xFF}},
      {REG_DWORD, "", true, {0, 0, 0, 0}},
      {REG_DWORD, "4294967296", false, {}},
      {REG_DWORD, "0x100000000", false, {}},
      {REG_DWORD, "-1", false, {}},
      {REG_DWORD, "12a", false, {}},
      {REG_DWORD, "0x", false, {}},
      {REG_BINARY, "00ab7F", true, {0x00, 0xAB, 0x7F}},
      {REG_BINARY, "", true, {}},
      {REG_BINARY, "abc", false, {}},
      {REG_BINARY, "zz", false, {}},
  };
  // Empty REG_DWORD text stores zero and empty REG_BINARY text stores no bytes, while an empty
  // REG_SZ still stores its two-byte terminator; rejected input must come with a nonempty error
  // and is never written.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    RegData data;
    std::string error;
    ASSERT_EQ(ParseRegData(c.type, c.typed, &data, &error), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    // Each case gets its own store, so the read-back sees only this case's write.
    MemorySettingsStore store;
    RegKey key;
    ASSERT_EQ(store.CreateKey(RegRoot::kCurrentUser, u"K", KEY_ALL_ACCESS, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteRegData(key, u"v", data), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(key.QueryValue(u"v", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.data, c.stored);
  }
}

TEST(RegFormatTest, HiveErrorsNameTheFile) {
  // Each of these statuses concerns the hive file, so the message must quote the path it was given
  // and must not contain a newline.
  for (LSTATUS status : {ERROR_BADDB, ERROR_CANTOPEN, ERROR_BUSY}) {
    std::string message = RegErrorMessage(status, "/tmp/h/user.db");
    EXPECT_NE(message.find("'/tmp/h/user.db'"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace corvane
