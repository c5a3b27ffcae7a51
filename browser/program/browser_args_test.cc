/*
 * Table-driven tests of ParseBrowserArgs and the usage and step-name helpers. Each accepted case
 * lists the arguments with the expected headless setting, final timeout, URLs and steps. Each
 * refused case lists text that must appear in the one-line error.
 */
#include "browser/program/browser_args.h"

#include <gtest/gtest.h>

namespace corvane {

// Lets gtest print an AutomationStep in failure messages as flag, quoted argument and seconds, for
// example --wait 'p' 7s.
void PrintTo(const AutomationStep& step, std::ostream* os) {
  *os << StepName(step.kind) << " '" << step.argument << "' "
      << step.timeout_seconds << "s";
}

namespace {

TEST(BrowserArgsTest, ParsesUrlsStepsAndOptions) {
  using S = StepKind;
  static const struct {
    std::vector<std::string> args;
    std::optional<bool> headless;
    int timeout;
    std::vector<std::string> urls;
    // Steps written here without a timeout take the struct's default of 30, matching a command
    // line with no --timeout.
    std::vector<AutomationStep> steps;
  } kCases[] = {
      {{}, std::nullopt, 30, {}, {}},
      {{"--headless", "http://a.example/", "http://b.example/"},
       true,
       30,
       {"http://a.example/", "http://b.example/"},
       {}},
      {{"--open", "http://a.example/", "--click", "#go", "--wait", ".done",
        "--wait-gone", "#spinner", "--eval", "document.title", "--screenshot",
        "/tmp/x.png"},
       std::nullopt,
       30,
       {},
       {{S::kOpen, "http://a.example/"},
        {S::kClick, "#go"},
        {S::kWait, ".done"},
        {S::kWaitGone, "#spinner"},
        {S::kEval, "document.title"},
        {S::kScreenshot, "/tmp/x.png"}}},
      // A step takes the last --timeout before it; the URLs the last one
      // given. A step's value may start with a dash.
      {{"--timeout", "5", "--eval", "-1", "--timeout", "7", "--wait", "p"},
       std::nullopt,
       7,
       {},
       {{S::kEval, "-1", 5}, {S::kWait, "p", 7}}},
      {{"http://a.example/", "--wait", "body"},
       std::nullopt,
       30,
       {"http://a.example/"},
       {{S::kWait, "body"}}},
      // --window takes the text to look for; --tab takes nothing, so the
      // word after it is the next option or a URL.
      {{"--window", "view.html", "--click", "#ok", "--tab", "--wait", "p",
        "http://a.example/"},
       std::nullopt,
       30,
       {"http://a.example/"},
       {{S::kWindow, "view.html"},
        {S::kClick, "#ok"},
        {S::kTab, ""},
        {S::kWait, "p"}}},
      // --button takes the text of the button (Korean as given).
      {{"--button", "루메노", "--window", "dralo_view"},
       std::nullopt,
       30,
       {},
       {{S::kButton, "루메노"}, {S::kWindow, "dralo_view"}}},
  };
  for (const auto& c : kCases) {
    BrowserArgs args;
    std::string error;
    ASSERT_TRUE(ParseBrowserArgs(c.args, &args, &error)) << error;
    EXPECT_EQ(args.headless, c.headless);
    EXPECT_EQ(args.timeout_seconds, c.timeout);
    EXPECT_EQ(args.urls, c.urls);
    EXPECT_EQ(args.steps, c.steps);
    // No case passes --help or --temp-profile, so both must stay off.
    EXPECT_FALSE(args.help);
    EXPECT_FALSE(args.temp_profile);
  }
}

// Covers a missing value, a zero, a fraction, a five-digit number above 86400 and an unknown
// option.
TEST(BrowserArgsTest, RefusesWithOneLineReasons) {
  static const struct {
    std::vector<std::string> args;
    const char* reason;
  } kCases[] = {
      {{"--click"}, "--click needs a value"},
      {{"--timeout", "0"}, "--timeout takes whole seconds"},
      {{"--timeout", "2.5"}, "--timeout takes whole seconds"},
      {{"--timeout", "99999"}, "--timeout takes whole seconds"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
  };
  for (const auto& c : kCases) {
    BrowserArgs args;
    std::string error;
    EXPECT_FALSE(ParseBrowserArgs(c.args, &args, &error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The reason must be one line, as the header promises, so no newline may appear in it.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Also checks that StepName reads its text from the same table the parser uses.
TEST(BrowserArgsTest, HelpAndStepNames) {
  BrowserArgs args;
  std::string error;
  ASSERT_TRUE(ParseBrowserArgs({"--help"}, &args, &error));
  EXPECT_TRUE(args.help);
  EXPECT_NE(BrowserUsage().find("--wait-gone SELECTOR"), std::string::npos);
  EXPECT_STREQ(StepName(StepKind::kWaitGone), "--wait-gone");
  EXPECT_STREQ(StepName(StepKind::kScreenshot), "--screenshot");
}

}  // namespace
}  // namespace corvane
