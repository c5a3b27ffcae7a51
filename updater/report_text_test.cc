/*
 * Checks PrepareReportText against fixed cases, its 84-character cut and its repeated use across
 * retries, and checks BuildReportQuery's exact output with and without characters that need
 * encoding.
 */
#include "updater/report_text.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(ReportTextTest, PreparesTheDiagnosticText) {
  static const struct {
    const char* error;
    const char* event;
    int tries_before;
    const char* want_error;
    const char* want_event;
  } kCases[] = {
      {"already updated", "", 0, "already_updated", ""},
      {"bundle_download_finished_1234", "_KillExit", 0,
       "bundle_download_finished_1234_KillExit", "_KillExit"},
      // 40 characters of the error stay before the event.
      {"0123456789012345678901234567890123456789TAIL", "_KillExit", 0,
       "0123456789012345678901234567890123456789_KillExit", "_KillExit"},
      // Second attempt: the event becomes _LTry_2.
      {"info error 04", "", 1, "info_error_04_LTry_2", "_LTry_2"},
  };
  for (const auto& c : kCases) {
    int tries = c.tries_before;
    std::string event = c.event, error = c.error;
    PrepareReportText(&tries, &event, &error);
    EXPECT_EQ(error, c.want_error);
    EXPECT_EQ(event, c.want_event);
    EXPECT_EQ(tries, c.tries_before + 1);
  }
}

TEST(ReportTextTest, LongTextIsCutTo84) {
  int tries = 0;
  std::string event = std::string(60, 'e');
  std::string error = std::string(50, 'x');
  PrepareReportText(&tries, &event, &error);
  // The 40 kept characters plus the 60-character event make 100, which is cut to 84: 40 'x' and
  // then 44 'e'.
  EXPECT_EQ(error, std::string(40, 'x') + std::string(44, 'e'));
}

TEST(ReportTextTest, SixthAttemptCarriesLTry6AndRetriesBuildOnThePreparedText) {
  int tries = 0;
  std::string event, error = "Result request execption timed out";
  // Trace: attempt 1 only turns spaces into underscores (34 characters). Attempt 2 appends
  // "_LTry_2" (41). From attempt 3 on, the first 40 characters end in "_LTry_" with the digit cut
  // off, so each attempt appends its own event to the same 40.
  for (int i = 0; i < 6; ++i) PrepareReportText(&tries, &event, &error);
  EXPECT_EQ(event, "_LTry_6");
  // The first 40 characters of the fifth attempt's text, then the code.
  EXPECT_EQ(error, "Result_request_execption_timed_out_LTry__LTry_6");
}

TEST(ReportTextTest, QueryEncodesWhatWouldChangeItsMeaning) {
  ReportValues v;
  v.site_code = "ZR";
  v.client_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  v.server_version = "1.3.9.0";
  v.installed_version = "1.3.8.0";
  v.result_code = 3;
  v.keep_running = 1;
  v.last_error = "already_updated";
  EXPECT_EQ(BuildReportQuery(v),
            "?siteCode=ZR&uuid=0f8fad5b-d9cb-469f-a165-70867728950e&ver=1.3.9.0"
            "&oldver=1.3.8.0&result=3&lasterror=13__1_already_updated");
  v.keep_running = 0;
  // Each reserved character and each of the four control and non-ASCII bytes becomes %XX;
  // keep_running 0 also changes the "13__0_" prefix.
  v.last_error = "a&b=c#d%e+f?g\x01\xED\x95\x9C";
  v.site_code = "Z&R";
  EXPECT_EQ(
      BuildReportQuery(v),
      "?siteCode=Z%26R&uuid=0f8fad5b-d9cb-469f-a165-70867728950e&ver=1.3.9.0"
      "&oldver=1.3.8.0&result=3&lasterror=13__0_a%26b%3Dc%23d%25e%2Bf%3Fg%01%"
      "ED%95%9C");
}

}  // namespace
}  // namespace corvane
