#include "updater/compare_versions.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(CompareVersionsTest, Table) {
  static const struct {
    const char* installed;
    const char* server;
    int want;
  } kCases[] = {
      {"1.3.8.0", "1.3.8.0", 0},
      {"1.3.8.0", "1.3.8.1", -1},  // fourth number differs: text differs
      {"1.3.8.0", "1.3.7.9", 1},
      {"1.3.8.0", "1.4", -1},
      {"1.3.8.0", "1.3.8", -1},  // same numbers, different text
      {"1.3.8.0", "", 1},        // empty server version compares as 0.0.0
      {"0.0.0.0", "1.3.8.0", -1},
      {"2.0.0.0", "10.0.0.0", -1},  // numbers, not texts
      {"1..3.8", "1.3.8", -1},      // empty parts skipped: equal numbers
      {"1.3a.8", "1.3.9", -1},      // leading digits only
      {"1.3.9", "1.3.8x", 1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CompareVersions(c.installed, c.server), c.want)
        << c.installed << " vs " << c.server;
  }
}

}  // namespace
}  // namespace corvane
