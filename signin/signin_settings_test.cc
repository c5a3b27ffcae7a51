/*
 * Tests SkipTime on an in-memory settings store: the round trip, stored values of the wrong type
 * or size, injected open and create faults, and the arithmetic of the value written and of
 * suppression.
 */
#include "signin/signin_settings.h"

#include <cstdint>
#include <vector>

#include "core/identity/product_keys.h"
#include "core/identity/registry_value.h"
#include "gtest/gtest.h"
#include "platform/memory/settings_store/memory_settings_store.h"

namespace corvane {
namespace {

class SkipTimeTest : public ::testing::Test {
 protected:
  // Writes raw bytes of any type under the value name, bypassing WriteSkipTime's type and size.
  void PutRaw(RegType type, std::vector<uint8_t> bytes) {
    RegKey key;
    ASSERT_EQ(store_.CreateKey(RegRoot::kCurrentUser, kHalvexKeyPath,
                               KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue(kSkipTimeValueName, type, bytes), ERROR_SUCCESS);
  }
  MemorySettingsStore store_;
};

TEST_F(SkipTimeTest, WriteCreatesTheKeyAndReadsBack) {
  EXPECT_EQ(ReadSkipTime(store_), 0u);
  ASSERT_TRUE(WriteSkipTime(store_, 29000000u));
  EXPECT_EQ(ReadSkipTime(store_), 29000000u);
  // Stored as a four-byte REG_DWORD under the sign-in product key.
  RegKey key;
  ASSERT_EQ(
      store_.OpenKey(RegRoot::kCurrentUser, kHalvexKeyPath, KEY_READ, &key),
      ERROR_SUCCESS);
  RegValue raw;
  // Queried in lowercase, so this relies on the store matching value names without regard to case.
  ASSERT_EQ(key.QueryValue(u"skiptime", &raw), ERROR_SUCCESS);
  EXPECT_EQ(raw.type, REG_DWORD);
  EXPECT_EQ(raw.data.size(), 4u);
}

TEST_F(SkipTimeTest, ValuesOfAnotherTypeOrSizeReadAsZero) {
  static const struct {
    const char* name;
    RegType type;
    std::vector<uint8_t> bytes;
  } kCases[] = {
      {"text", REG_SZ, {'9', 0, '9', 0, 0, 0}},
      {"eight bytes", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"dword of three bytes", REG_DWORD, {1, 2, 3}},
      {"binary of four bytes", REG_BINARY, {1, 2, 3, 4}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same value, so every read sees only that case's bytes.
    PutRaw(c.type, c.bytes);
    EXPECT_EQ(ReadSkipTime(store_), 0u);
  }
}

TEST_F(SkipTimeTest, StoreFailuresAreSilent) {
  ASSERT_TRUE(WriteSkipTime(store_, 77u));
  MemorySettingsStore::Faults faults;
  faults.fail_open = true;
  faults.fail_create = true;
  store_.SetFaults(faults);
  // The value is still stored, yet a failed open reads as 0. Once the faults are cleared, the
  // earlier 77 is intact.
  EXPECT_EQ(ReadSkipTime(store_), 0u);
  EXPECT_FALSE(WriteSkipTime(store_, 5u));
  store_.SetFaults({});
  EXPECT_EQ(ReadSkipTime(store_), 77u);
}

TEST(SkipTimeRuleTest, ValueWrittenAndSuppression) {
  constexpr int64_t kNow = 1'700'000'000;  // minute 28'333'333, second 20
  constexpr uint32_t kMinute = 28'333'333;
  static const struct {
    int64_t minutes;
    uint32_t written;
  } kCases[] = {
      {0, 0},
      {1, kMinute + 1},
      {60, kMinute + 60},
      {1440, kMinute + 1440},
      {-int64_t{kMinute} - 5, 0},      // never below zero
      {int64_t{1} << 40, UINT32_MAX},  // never wraps around
      {INT64_MAX, UINT32_MAX},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SkipTimeAfter(kNow, c.minutes), c.written) << c.minutes;
  }
  // A day's skip suppresses until its last minute, not after it.
  const uint32_t day = SkipTimeAfter(kNow, 1440);
  EXPECT_TRUE(ToastsSuppressed(day, kNow));
  // This is minute kMinute + 1440, equal to the stored value, so suppression still holds.
  EXPECT_TRUE(ToastsSuppressed(day, kNow + 1440 * 60));
  EXPECT_FALSE(ToastsSuppressed(day, kNow + 1441 * 60));
  // A skip time of 0 never suppresses, because the current minute is positive.
  EXPECT_FALSE(ToastsSuppressed(0, kNow));
  // Second 59 of the same minute still counts as kMinute.
  EXPECT_TRUE(ToastsSuppressed(kMinute, kNow + 39));
}

}  // namespace
}  // namespace corvane
