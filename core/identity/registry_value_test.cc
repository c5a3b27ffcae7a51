/*
 * Exercises the value functions against a MemorySettingsStore key created in SetUp. Table-driven
 * cases store raw bytes through Put and then check the status and outputs of each read, including
 * the order in which errors are reported and how the store's own errors pass through.
 */
#include "core/identity/registry_value.h"

#include <vector>

#include "gtest/gtest.h"
#include "platform/memory/settings_store/memory_settings_store.h"

namespace corvane {
namespace {

// No terminator is added; cases that need one include the zero character in their data.
std::vector<uint8_t> Utf16Bytes(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

// A fresh key "Software\Test" opened with all rights.
class RegistryValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(store_.CreateKey(RegRoot::kCurrentUser, u"Software\\Test",
                               KEY_ALL_ACCESS, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void Put(RegType type, const std::vector<uint8_t>& data) {
    ASSERT_EQ(key_.SetValue(u"v", type, data), ERROR_SUCCESS);
  }

  MemorySettingsStore store_;
  RegKey key_;
};

TEST_F(RegistryValueTest, ReadStringRules) {
  static const struct {
    const char* label;
    RegType type;
    std::u16string data;  // stored as UTF-16LE bytes
    // Appends one byte so an otherwise valid text gets an odd length.
    int extra_byte;       // appended after the data when >= 0
    size_t capacity;
    LSTATUS status;
    std::u16string text;
    size_t chars;
  } kCases[] = {
      {"terminated REG_SZ", REG_SZ, std::u16string(u"0C\0", 3), -1, 40,
       ERROR_SUCCESS, u"0C", 3},
      {"REG_EXPAND_SZ kept unexpanded", REG_EXPAND_SZ,
       std::u16string(u"%TEMP%\\x\0", 9), -1, 40, ERROR_SUCCESS, u"%TEMP%\\x",
       9},
      {"empty data", REG_SZ, u"", -1, 40, ERROR_SUCCESS, u"", 0},
      {"only the terminator", REG_SZ, std::u16string(u"\0", 1), -1, 40,
       ERROR_SUCCESS, u"", 1},
      {"embedded zero cuts the text", REG_SZ, std::u16string(u"ab\0cd\0", 6),
       -1, 40, ERROR_SUCCESS, u"ab", 6},
      {"missing terminator", REG_SZ, u"0C", -1, 40, ERROR_INVALID_DATA, u"", 0},
      {"odd byte length", REG_SZ, std::u16string(u"0C\0", 3), 0, 40,
       ERROR_INVALID_DATA, u"", 0},
      {"single byte", REG_SZ, u"", 0, 40, ERROR_INVALID_DATA, u"", 0},
      {"REG_DWORD", REG_DWORD, u"\x0001\x0000", -1, 40, ERROR_INVALID_DATA, u"",
       0},
      {"REG_BINARY holding a text", REG_BINARY, std::u16string(u"0C\0", 3), -1,
       40, ERROR_INVALID_DATA, u"", 0},
      {"REG_MULTI_SZ", REG_MULTI_SZ, std::u16string(u"a\0\0", 3), -1, 40,
       ERROR_INVALID_DATA, u"", 0},
      {"39 characters fit 40", REG_SZ, std::u16string(39, u'x') + u'\0', -1, 40,
       ERROR_SUCCESS, std::u16string(39, u'x'), 40},
      {"40 characters do not fit 40", REG_SZ, std::u16string(40, u'x') + u'\0',
       -1, 40, ERROR_MORE_DATA, u"", 0},
      {"40 characters fit 125", REG_SZ, std::u16string(40, u'x') + u'\0', -1,
       125, ERROR_SUCCESS, std::u16string(40, u'x'), 41},
      {"too long and of the wrong type", REG_BINARY, std::u16string(50, u'x'),
       -1, 40, ERROR_MORE_DATA, u"", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> bytes = Utf16Bytes(c.data);
    if (c.extra_byte >= 0) bytes.push_back(static_cast<uint8_t>(c.extra_byte));
    Put(c.type, bytes);
    // Non-empty starting values show that each failing read resets the text to empty and the count
    // to 0.
    std::u16string text = u"stale";
    size_t chars = 99;
    EXPECT_EQ(ReadStringValue(key_, u"v", c.capacity, &text, &chars), c.status);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(chars, c.chars);
  }
}

TEST_F(RegistryValueTest, ReadStringFailuresOfTheStore) {
  std::u16string text;
  // The store's own status is passed through unchanged.
  EXPECT_EQ(ReadStringValue(key_, u"absent", 40, &text, nullptr),
            ERROR_FILE_NOT_FOUND);

  RegKey write_only;
  ASSERT_EQ(store_.OpenKey(RegRoot::kCurrentUser, u"Software\\Test",
                           KEY_SET_VALUE, &write_only),
            ERROR_SUCCESS);
  ASSERT_EQ(WriteStringValue(write_only, u"v", u"x"), ERROR_SUCCESS);
  // The handle lacks read rights, so the store denies the query even though the value exists.
  EXPECT_EQ(ReadStringValue(write_only, u"v", 40, &text, nullptr),
            ERROR_ACCESS_DENIED);

  // A default-constructed RegKey is not open, and the store reports an invalid handle.
  EXPECT_EQ(ReadStringValue(RegKey(), u"v", 40, &text, nullptr),
            ERROR_INVALID_HANDLE);
}

TEST_F(RegistryValueTest, WriteStringStoresTextWithTerminator) {
  static const struct {
    std::u16string text;
    RegType type;
  } kCases[] = {
      {u"1.3.8.0", REG_SZ},
      {u"", REG_SZ},
      {u"한국어", REG_SZ},
      {u"%APPDATA%\\x", REG_EXPAND_SZ},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(WriteStringValue(key_, u"v", c.text, c.type), ERROR_SUCCESS);
    RegValue stored;
    ASSERT_EQ(key_.QueryValue(u"v", &stored), ERROR_SUCCESS);
    EXPECT_EQ(stored.type, c.type);
    EXPECT_EQ(stored.data.size(), 2 * (c.text.size() + 1));
    std::u16string with_zero = c.text + u'\0';
    EXPECT_EQ(stored.data, Utf16Bytes(with_zero));
    std::u16string back;
    size_t chars = 0;
    EXPECT_EQ(ReadStringValue(key_, u"v", 40, &back, &chars), ERROR_SUCCESS);
    EXPECT_EQ(back, c.text);
    // The count includes the terminator, so it is one more than the text length.
    EXPECT_EQ(chars, c.text.size() + 1);
  }
}

TEST_F(RegistryValueTest, WriteNullTextWritesNothing) {
  ASSERT_EQ(WriteStringValue(key_, u"v", u"kept"), ERROR_SUCCESS);
  EXPECT_EQ(WriteStringValue(key_, u"v", std::nullopt), ERROR_INVALID_DATA);
  // A null text neither overwrites an existing value nor creates a new one.
  EXPECT_EQ(WriteStringValue(key_, u"new", std::nullopt), ERROR_INVALID_DATA);
  std::u16string text;
  EXPECT_EQ(ReadStringValue(key_, u"v", 40, &text, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(text, u"kept");
  RegValue absent;
  EXPECT_EQ(key_.QueryValue(u"new", &absent), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValueTest, DwordRules) {
  static const struct {
    const char* label;
    RegType type;
    std::vector<uint8_t> data;
    LSTATUS status;
    uint32_t value;
  } kCases[] = {
      {"four bytes little-endian",
       REG_DWORD,
       {0x78, 0x56, 0x34, 0x12},
       ERROR_SUCCESS,
       0x12345678},
      {"zero", REG_DWORD, {0, 0, 0, 0}, ERROR_SUCCESS, 0},
      {"three bytes", REG_DWORD, {1, 2, 3}, ERROR_INVALID_DATA, 7},
      {"eight bytes",
       REG_DWORD,
       {1, 0, 0, 0, 0, 0, 0, 0},
       ERROR_INVALID_DATA,
       7},
      {"text holding digits", REG_SZ, {'5', 0, 0, 0}, ERROR_INVALID_DATA, 7},
      {"binary of four bytes", REG_BINARY, {1, 0, 0, 0}, ERROR_INVALID_DATA, 7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Put(c.type, c.data);
    // The starting value 7 is expected back on every error, showing the output is left untouched.
    uint32_t value = 7;
    EXPECT_EQ(ReadDwordValue(key_, u"v", &value), c.status);
    EXPECT_EQ(value, c.value);
  }
  ASSERT_EQ(WriteDwordValue(key_, u"SkipTime", 0xCAFEBABE), ERROR_SUCCESS);
  RegValue stored;
  // Reading back under a lower-case name relies on the store matching value names without regard
  // to case.
  ASSERT_EQ(key_.QueryValue(u"skiptime", &stored), ERROR_SUCCESS);
  EXPECT_EQ(stored.type, REG_DWORD);
  // 0xCAFEBABE is stored least significant byte first.
  EXPECT_EQ(stored.data, (std::vector<uint8_t>{0xBE, 0xBA, 0xFE, 0xCA}));
}

TEST_F(RegistryValueTest, UntypedReadOfTheUpdater) {
  static const struct {
    const char* label;
    RegType type;
    std::vector<uint8_t> data;
    LSTATUS status;
    std::u16string text;
  } kCases[] = {
      {"terminated text", REG_SZ, {'Z', 0, 'R', 0, 0, 0}, ERROR_SUCCESS, u"ZR"},
      {"unterminated text is taken whole",
       REG_SZ,
       {'Z', 0, 'R', 0},
       ERROR_SUCCESS,
       u"ZR"},
      {"type is not checked",
       REG_BINARY,
       {'1', 0, '.', 0, '2', 0},
       ERROR_SUCCESS,
       u"1.2"},
      {"odd last byte pairs with the zero fill",
       REG_SZ,
       {'a', 0, 'b'},
       ERROR_SUCCESS,
       u"ab"},
      {"cut at the first zero character",
       REG_SZ,
       {'a', 0, 0, 0, 'b', 0},
       ERROR_SUCCESS,
       u"a"},
      {"250 bytes fit", REG_SZ, std::vector<uint8_t>(250, 'x'), ERROR_SUCCESS,
       std::u16string(125, u'x' | u'x' << 8)},
      {"251 bytes do not", REG_SZ, std::vector<uint8_t>(251, 'x'),
       ERROR_MORE_DATA, u""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Put(c.type, c.data);
    std::u16string text = u"stale";
    // Capacity 125 matches the updater's buffer, so 250 bytes is the largest size that fits.
    EXPECT_EQ(ReadUntypedText(key_, u"v", 125, &text), c.status);
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
}  // namespace corvane
