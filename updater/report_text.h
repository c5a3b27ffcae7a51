// The result report's diagnostic text and query.
//
// Every update run ends by telling the service how far it got: the query
// carries the identity, both versions, the result code, the keep-running
// flag and the diagnostic text made of lastError and lastEvent.
#ifndef UPDATER_REPORT_TEXT_H_
#define UPDATER_REPORT_TEXT_H_

#include <string>
#include <string_view>

namespace corvane {

inline constexpr size_t kReportErrorHead =
    40;  // lastError kept before the event
inline constexpr size_t kReportErrorMax = 84;  // the whole text at most

// Prepares a report attempt in place: counts the attempt (*tries += 1), sets
// *last_event to "_LTry_<n>" from the second attempt on, then makes
// *last_error its first 40 characters followed by the event (when there is
// one), turns spaces into underscores and cuts the text to 84 characters.
// A retry therefore starts from the previous attempt's prepared text.
void PrepareReportText(int* tries, std::string* last_event,
                       std::string* last_error);

struct ReportValues {
  std::string site_code;
  std::string client_id;
  std::string server_version;
  std::string installed_version;
  int result_code = 0;
  int keep_running = 1;
  std::string last_error;  // as prepared by PrepareReportText
};

// "?siteCode=..&uuid=..&ver=..&oldver=..&result=..&lasterror=13__<k>_<text>".
// Text values are percent-encoded where they would change the query's
// meaning: & # % + = ? and control and non-ASCII bytes (the underscores of
// the prepared text stay as they are).
std::string BuildReportQuery(const ReportValues& values);

// Percent-encodes the bytes of text that BuildReportQuery encodes.
std::string EncodeQueryValue(std::string_view text);

}  // namespace corvane

#endif  // UPDATER_REPORT_TEXT_H_
