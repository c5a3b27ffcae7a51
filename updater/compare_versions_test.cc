#include "updater/compare_versions.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

// Only a strictly newer offer is due; all four numbers count.
TEST(CompareVersionsTest, RollbackTable) {
  static const struct {
    const char* installed;
    const char* server;
    int want;
  } kCases[] = {
      {"1.3.8.0", "1.3.8.0", 0},   {"1.3.8.0", "1.3.8.1", -1},
      {"1.3.8.5", "1.3.8.1", 1},  // the fourth number is compared
      {"1.4.0.0", "1.3.9.0", 1},  // an older signed offer is no update
      {"1.3.8.0", "1.3.7.9", 1},   {"1.3.8.0", "1.4.0.0", -1},
      {"1.3.8.0", "2.0.0.0", -1},  {"0.0.0.0", "1.3.8.0", -1},
      {"2.0.0.0", "10.0.0.0", -1},  // numbers, not texts
      {"1.3.10.0", "1.3.9.0", 1},  {"999999999.0.0.0", "999999999.0.0.1", -1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CompareVersions(c.installed, c.server), c.want)
        << c.installed << " vs " << c.server;
  }
}

// Anything but four plain numbers is refused on either side.
TEST(CompareVersionsTest, FormTable) {
  static const char* kMalformed[] = {
      "",         "1.3.8",    "1.3.8.0.0", "01.3.8.0",         "1.3.8.0 ",
      " 1.3.8.0", "1.3.8.+1", "1.3.-8.0",  "1..3.8",           "1.3.8.",
      ".1.3.8",   "1.3a.8.0", "1.3.8.x",   "1234567890.0.0.0", "1.3.8.0\n",
      "1,3,8,0",  "1.3.8.00", "a.b.c.d",
  };
  for (const char* text : kMalformed) {
    EXPECT_FALSE(ParseVersion(text).has_value()) << "[" << text << "]";
    EXPECT_EQ(CompareVersions("1.3.8.0", text), kVersionMalformed) << text;
    EXPECT_EQ(CompareVersions(text, "9.9.9.9"), kVersionMalformed) << text;
  }
  static const struct {
    const char* text;
    VersionNumbers numbers;
  } kWellFormed[] = {
      {"0.0.0.0", {0, 0, 0, 0}},
      {"1.3.8.0", {1, 3, 8, 0}},
      {"10.20.30.40", {10, 20, 30, 40}},
      {"999999999.1.2.3", {999999999, 1, 2, 3}},
  };
  for (const auto& c : kWellFormed) {
    EXPECT_EQ(ParseVersion(c.text), c.numbers) << c.text;
  }
}

}  // namespace
}  // namespace corvane
