/*
 * Checks the argument list ChromiumArguments builds and that Launch refuses a binary it cannot
 * run. The first test runs a table of option sets and checks, for each, that the binary comes
 * first and the first page last. Since no first_url is set, that page is the default about:blank.
 * It also checks the listed flags are present or absent, and that no --remote-debugging-port flag
 * appears. The second test checks that extra flags keep their order just before the first page,
 * and that an empty one is dropped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/devtools/chromium_process.h"

namespace corvane {
namespace {

// An exact match of one whole argument, so a flag with a value must be given with its value, as
// "--user-data-dir=/p".
bool Has(const std::vector<std::string>& args, const std::string& arg) {
  return std::find(args.begin(), args.end(), arg) != args.end();
}

TEST(ChromiumArgumentsTest, FlagsFollowTheOptions) {
  static const struct {
    const char* name;
    bool headless;
    bool as_root;
    const char* rules;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } kCases[] = {
      {"headless as root",
       true,
       true,
       "",
       {"--headless", "--no-sandbox", "--remote-debugging-pipe",
        "--user-data-dir=/p", "--disable-gpu", "--no-first-run"},
       {}},
      {"with a window, not root",
       false,
       false,
       "",
       {"--remote-debugging-pipe", "--test-type"},
       {"--headless", "--no-sandbox"}},
      {"host map",
       true,
       false,
       "MAP *.example 127.0.0.1:9",
       {"--host-resolver-rules=MAP *.example 127.0.0.1:9"},
       {"--no-sandbox"}},
  };
  // Every case sets the same binary and user_data_dir; only headless, as_root and the resolver
  // rules vary, and as_root alone decides --no-sandbox.
  for (const auto& c : kCases) {
    ChromiumOptions options;
    options.binary = "/bin/chromium";
    options.headless = c.headless;
    options.user_data_dir = "/p";
    options.host_resolver_rules = c.rules;
    const auto args = ChromiumArguments(options, c.as_root);
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.front(), "/bin/chromium") << c.name;
    EXPECT_EQ(args.back(), "about:blank") << c.name;
    for (const auto& arg : c.present)
      EXPECT_TRUE(Has(args, arg)) << c.name << " " << arg;
    for (const auto& arg : c.absent)
      EXPECT_FALSE(Has(args, arg)) << c.name << " " << arg;
    EXPECT_FALSE(std::any_of(args.begin(), args.end(),
                             [](const std::string& a) {
                               // rfind from position 0 is a prefix test: true only for an argument
                               // that starts with "--remote-debugging-port", whatever value
                               // follows it.
                               return a.rfind("--remote-debugging-port", 0) ==
                                      0;
                             }))
        << c.name;
  }
}

TEST(ChromiumArgumentsTest, ExtraFlagsComeBeforeTheFirstPage) {
  ChromiumOptions options;
  // The empty string between the two flags must be skipped, so the real flags end up right next to
  // each other before the URL.
  options.extra_flags = {"--lang=ko", "", "--window-size=800,600"};
  options.first_url = "http://127.0.0.1:1/";
  const auto args = ChromiumArguments(options, false);
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(args[args.size() - 3], "--lang=ko");
  EXPECT_EQ(args[args.size() - 2], "--window-size=800,600");
  EXPECT_EQ(args.back(), "http://127.0.0.1:1/");
  EXPECT_FALSE(Has(args, ""));
}

TEST(ChromiumProcessTest, MissingBinaryIsAnError) {
  ChromiumOptions options;
  options.binary = "/nonexistent/chromium";
  std::string error;
  // The binary is checked before any pipe is made, so this returns nullptr with the path in the
  // error text and starts nothing.
  EXPECT_EQ(ChromiumProcess::Launch(options, &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/chromium"), std::string::npos);
}

}  // namespace
}  // namespace corvane
