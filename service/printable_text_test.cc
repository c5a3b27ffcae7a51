// Stored text printed by corvane-service: escapes and fakes from clients
// reach the terminal only as visible \x.. text.
#include "service/printable_text.h"

#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/config/settings_test_env.h"
#include "service/service_command.h"
#include "service/service_store.h"

namespace corvane {
namespace {

TEST(PrintableTextTest, ControlsAndBrokenBytesAreEscaped) {
  // Each case pairs raw input with its exact printed form. The C1 literals are split because a \x
  // escape would otherwise swallow the hex digits 3 and 1 that follow it.
  static const struct {
    const char* text;
    const char* printed;
  } kCases[] = {
      {"plain 1.3.8.0", "plain 1.3.8.0"},
      {"\xed\x95\x9c\xea\xb8\x80", "\xed\x95\x9c\xea\xb8\x80"},  // Korean
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},                // OSC title
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                      // clear
      {"ok\nfake line\r", "ok\\x0afake line\\x0d"},
      {"tab\there\x7f", "tab\\x09here\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\u009b31m"},  // C1 CSI as a character
      {"\x9b"
       "31m",
       "\\x9b31m"},                         // and as a lone byte
      {"\xc3", "\\xc3"},                    // cut sequence
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // surrogate
      {"\xc0\xaf", "\\xc0\\xaf"},           // overlong
      {"back\\x1b", "back\\\\x1b"},         // a backslash cannot fake one
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PrintableText(c.text), c.printed) << c.text;
  }
}

// Runs RunServiceCommand against a database in the test's directory, named by a settings file that
// the environment variable points to.
class ServiceListCommandTest : public SettingsEnvTest {
 protected:
  void SetUp() override {
    SettingsEnvTest::SetUp();
    database_ = dir_ + "/service.db";
    const std::string settings =
        Write("corvane.ini", "[service]\ndatabase = " + database_ + "\n");
    // Overwrites any inherited value, so each command run below reads this settings file.
    setenv("CORVANE_SETTINGS", settings.c_str(), 1);
  }

  std::string Run(const std::string& command) {
    std::ostringstream out, err;
    // A failing command fails the test and shows its error text; only standard output is returned.
    EXPECT_EQ(RunServiceCommand({command}, out, err), 0) << err.str();
    return out.str();
  }

  std::string database_;
};

TEST_F(ServiceListCommandTest, ReportsAndStatsPrintStoredTextEscaped) {
  {
    std::string error;
    auto store = ServiceStore::Open(database_, &error);
    ASSERT_NE(store, nullptr) << error;
    ReportRow report;
    report.site_code = "\x1b]0;owned\x07";
    report.uuid = "\x1b[2J";
    report.ver = "1.3.8.0";
    report.result = "0";
    // The newline followed by a plausible row checks that stored text cannot forge a second listed
    // line.
    report.last_error = "no\n1 2024-01-01 00:00:00 siteCode=fake";
    ASSERT_TRUE(store->AddReport(report));
    StatRow stat;
    stat.req_type = "B\x1b[8m";
    stat.channel_code = "ZZ1";
    stat.event_type = "1";
    // A lone 0x9B byte is invalid as UTF-8 and must still come out escaped.
    stat.client_hash = "\x9b";
    ASSERT_TRUE(store->AddStat(stat));
  }
  const std::string reports = Run("reports");
  const std::string stats = Run("stats");
  // No raw ESC, BEL or 0x9B byte may reach either listing, and the only newline must be the one
  // ending the single row.
  for (const std::string& printed : {reports, stats}) {
    EXPECT_EQ(printed.find('\x1b'), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\x07'), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\x9b'), std::string::npos) << printed;
    // One row, one line.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
  }
  // The escaped fields stay readable and adjacent, with the separating space between siteCode and
  // uuid intact.
  EXPECT_NE(reports.find("siteCode=\\x1b]0;owned\\x07 uuid=\\x1b[2J"),
            std::string::npos)
      << reports;
  EXPECT_NE(reports.find("lasterror=no\\x0a1 2024"), std::string::npos)
      << reports;
  EXPECT_NE(stats.find("reqType=B\\x1b[8m"), std::string::npos) << stats;
}

}  // namespace
}  // namespace corvane
