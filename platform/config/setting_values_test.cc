#include "platform/config/setting_values.h"

#include <string>

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(SettingValuesTest, HostValues) {
  static const struct {
    const char* value;
    const char* normalized;  // nullptr: refused
  } kCases[] = {
      {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
      {"https://svc.corvane-demo.example", "https://svc.corvane-demo.example"},
      {"HTTP://Mixed.Example:80", "http://Mixed.Example:80"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://[::1]", "http://[::1]"},
      {"http://localhost:65535", "http://localhost:65535"},
      {"http://localhost:1", "http://localhost:1"},
      {"http://a.example:0", nullptr},
      {"http://a.example:", nullptr},
      {"http://a.example:123456", nullptr},
      {"http://a.example/", nullptr},
      {"http://a.example?q=1", nullptr},
      {"http://a.example#x", nullptr},
      {"http://u:p@a.example", nullptr},
      {"http://.a.example", nullptr},
      {"http://a.example.", nullptr},
      {"http://a_b.example", nullptr},
      {"http://[::1", nullptr},
      {"http://[zz]:80", nullptr},
      {"gopher://a.example", nullptr},
      {"://a.example", nullptr},
      {"a.example:80", nullptr},
      {"http:/a.example", nullptr},
      {"", nullptr},
  };
  for (const auto& c : kCases) {
    // Tags each failing expectation with its input, since one loop runs every case.
    SCOPED_TRACE(c.value);
    std::string normalized, why;
    bool ok = CheckHostValue(c.value, &normalized, &why);
    EXPECT_EQ(ok, c.normalized != nullptr) << why;
    if (ok && c.normalized) {
      EXPECT_EQ(normalized, c.normalized);
    }
    // A refusal must always carry a reason, because the parser puts that text into its error line.
    if (!ok) {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(SettingValuesTest, ListenValues) {
  static const struct {
    const char* value;
    // Unlike host values, port 0 passes here, and any scheme prefix is refused.
    bool ok;
  } kCases[] = {
      {"127.0.0.1:8787", true}, {"127.0.0.1:0", true},
      {"[::1]:8788", true},     {"localhost:65535", true},
      {"127.0.0.1", false},     {"127.0.0.1:", false},
      {":8787", false},         {"127.0.0.1:65536", false},
      {"127.0.0.1:-1", false},  {"http://127.0.0.1:80", false},
  };
  for (const auto& c : kCases) {
    std::string why;
    EXPECT_EQ(CheckListenValue(c.value, &why), c.ok) << c.value;
  }
}

// Only plain decimals greater than zero pass; exponents, signs, trailing text, 'nan', 'inf' and
// leading blanks all fail.
TEST(SettingValuesTest, NumberValues) {
  static const struct {
    const char* value;
    bool ok;
  } kCases[] = {
      {"1", true},     {"1.0", true},  {"0.001", true}, {"600", true},
      {"0", false},    {"-1", false},  {"", false},     {"1e3", false},
      {"1.5x", false}, {"nan", false}, {"inf", false},  {" 1", false},
  };
  for (const auto& c : kCases) {
    std::string why;
    EXPECT_EQ(CheckNumberValue(c.value, &why), c.ok) << c.value;
  }
}

TEST(SettingValuesTest, PathResolution) {
  static const struct {
    const char* value;
    const char* base;
    const char* expected;
  } kCases[] = {
      {"a/b.db", "/etc/corvane", "/etc/corvane/a/b.db"},
      {"a/b.db", "/etc/corvane/", "/etc/corvane/a/b.db"},
      {"a/b.db", "/", "/a/b.db"},
      {"/abs/b.db", "/etc/corvane", "/abs/b.db"},
      {"~/k.der", "/etc/corvane", "/home/u/k.der"},
      {"~", "/etc/corvane", "/home/u"},
      {"~other/k.der", "/etc", "/etc/~other/k.der"},
      {"rel.db", "", "rel.db"},
  };
  for (const auto& c : kCases) {
    // The third argument is the home folder. '~' alone or '~/' expands to it, '~other' stays
    // unexpanded and is joined to the base like any relative value, and an empty base leaves a
    // relative value unchanged.
    EXPECT_EQ(ResolvePathValue(c.value, c.base, "/home/u"), c.expected)
        << c.value;
  }
}

}  // namespace
}  // namespace corvane
