#include "updater/result_reporter.h"

#include "core/identity/updater_identity.h"
#include "core/text/text_convert.h"
#include "updater/keplo_ids.h"
#include "updater/report_text.h"
#include "updater/update_requests.h"

namespace corvane {
namespace {

class Discard : public HttpSink {
 public:
  bool OnHead(const HttpReplyHead& head) override {
    status = head.status;
    return true;
  }
  bool OnData(const char*, size_t) override { return true; }
  int status = 0;
};

}  // namespace

bool SendResultRequest(Network& network, const std::string& url,
                       const RunValues& values, SharedText* last_error) {
  if (!IsUsableHttpUrl(url)) return false;
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.user_agent = kRequestAgent;
  request.headers.push_back(kFormContentType);
  request.no_cache = true;
  request.no_cookies = true;
  request.cancel = &values.shutting_down;
  Discard reply;
  NetResult result = network.Send(request, &reply);
  if (result.ok()) return reply.status == 200 || reply.status == 404;
  switch (result.error) {
    case NetError::kBadRequest:
    case NetError::kConnect:
    case NetError::kTls:
    case NetError::kCancelled:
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

bool ResultReporter::ReportResult(RunValues& values, RunRecord* record,
                                  int* tries) {
  std::string last_error = values.last_error.Get();
  PrepareReportText(tries, &record->last_event, &last_error);
  values.last_error.Set(last_error);

  ReportValues report;
  report.site_code = ToUtf8(ReadUpdaterSiteCode(store_));
  report.client_id = ToUtf8(ReadOrMakeUpdaterClientId(store_, uuids_));
  report.server_version = values.reply.server_version;
  report.installed_version = values.installed_version;
  report.result_code = record->result_code;
  report.keep_running = values.keep_running.load();
  report.last_error = last_error;
  const std::string url =
      service_host_ + kReportPath + BuildReportQuery(report);
  return SendResultRequest(network_, url, values, &values.last_error);
}

}  // namespace corvane
