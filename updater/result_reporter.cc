/*
 * Sends the run's result report. PrepareReport turns the shared lastError and the record's
 * lastEvent into the report text and builds the full URL from the stored identity and the run's
 * values. SendResultRequest then performs one GET to that URL through a sink that keeps only the
 * reply status.
 */
#include "updater/result_reporter.h"

#include "core/identity/updater_identity.h"
#include "core/text/text_convert.h"
#include "updater/keplo_ids.h"
#include "updater/report_text.h"
#include "updater/update_requests.h"

namespace corvane {
namespace {

// Keeps the status; a reply longer than kMaxReportReply is stopped there
// (its status is known by then).
class Discard : public HttpSink {
 public:
  bool OnHead(const HttpReplyHead& head) override {
    status = head.status;
    return true;
  }
  // Returning false once more than kMaxReportReply bytes have arrived stops the transfer.
  bool OnData(const char*, size_t size) override {
    received += size;
    if (received > kMaxReportReply) too_long = true;
    return !too_long;
  }
  int status = 0;
  uint64_t received = 0;
  bool too_long = false;
};

}  // namespace

bool SendResultRequest(Network& network, const std::string& url,
                       const RunValues& values, int64_t deadline_ms,
                       SharedText* last_error) {
  // An unusable URL fails without touching *last_error.
  if (!IsUsableHttpUrl(url)) return false;
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.user_agent = kRequestAgent;
  request.headers.push_back(kFormContentType);
  request.no_cache = true;
  request.no_cookies = true;
  request.cancel = &values.shutting_down;
  request.deadline_ms = deadline_ms;
  Discard reply;
  NetResult result = network.Send(request, &reply);
  // A reply the sink cut short still counts when its status was 200 or 404.
  if (result.ok() || reply.too_long) {
    return reply.status == 200 || reply.status == 404;
  }
  switch (result.error) {
    case NetError::kBadRequest:
    case NetError::kConnect:
    case NetError::kTls:
    case NetError::kCancelled:
      // These failures return false without a diagnostic text; the others record one below.
      return false;
    case NetError::kNone:
    case NetError::kHttpStatus:
    case NetError::kTimedOut:
    case NetError::kTransfer:
    case NetError::kFile:
    case NetError::kNotFound:
    case NetError::kLocked:
      break;
  }
  last_error->Set("Result_request_execption_" +
                  (result.message.empty() ? std::string("transfer_failed")
                                          : result.message));
  return false;
}

std::string ResultReporter::PrepareReport(RunValues& values, RunRecord* record,
                                          int* tries) {
  std::string last_error = values.last_error.Get();
  // The prepared text is written back to the shared value, so the next attempt starts from it.
  PrepareReportText(tries, &record->last_event, &last_error);
  values.last_error.Set(last_error);

  ReportValues report;
  report.site_code = ToUtf8(ReadUpdaterSiteCode(store_));
  report.client_id = ToUtf8(ReadOrMakeUpdaterClientId(store_, uuids_));
  report.server_version = values.reply.server_version;
  report.installed_version = values.installed_version;
  report.result_code = record->result_code;
  // keep_running is read once from the shared atomic.
  report.keep_running = values.keep_running.load();
  report.last_error = last_error;
  return service_host_ + kReportPath + BuildReportQuery(report);
}

}  // namespace corvane
