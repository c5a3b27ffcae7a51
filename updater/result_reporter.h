// ResultReporter: the result report that ends every update run.
//
// ReportResult prepares the diagnostic text (report_text.h), reads the site
// code and the client id (making and storing an id when there is none) and
// sends the ResultRequest exchange: GET of the service host's
// "/client/update/log.json" with the encoded query, agent "KYX Renovo
// agent" and the form Content-Type header. Status 200 or 404 counts as
// sent.
//
// Owned by the run. PrepareReport runs on the dialog thread; the exchange
// (SendResultRequest) runs on a worker thread, so the dialog never waits
// on the network.
#ifndef UPDATER_RESULT_REPORTER_H_
#define UPDATER_RESULT_REPORTER_H_

#include <string>

#include "platform/api/network.h"
#include "platform/api/settings_store.h"
#include "platform/api/uuid_source.h"
#include "updater/install_view.h"
#include "updater/run_values.h"

namespace corvane {

// One ResultRequest exchange with url, within deadline_ms, its reply read
// up to kMaxReportReply bytes. True when the service answered 200 or 404.
// A transfer that breaks sets *last_error to
// "Result_request_execption_<message>".
bool SendResultRequest(Network& network, const std::string& url,
                       const RunValues& values, int64_t deadline_ms,
                       SharedText* last_error);

class ResultReporter {
 public:
  ResultReporter(Network& network, SettingsStore& store, UuidSource& uuids,
                 std::string service_host)
      : network_(network),
        store_(store),
        uuids_(uuids),
        service_host_(std::move(service_host)) {}

  // Counts the attempt in *tries, prepares lastError and lastEvent in place
  // and returns the report's address with record->result_code and the
  // shared values. (Dialog thread.)
  std::string PrepareReport(RunValues& values, RunRecord* record, int* tries);
  // Sends a prepared report (any thread; a worker's). True when sent.
  bool Send(const std::string& url, RunValues& values, int64_t deadline_ms) {
    return SendResultRequest(network_, url, values, deadline_ms,
                             &values.last_error);
  }

 private:
  Network& network_;
  SettingsStore& store_;
  UuidSource& uuids_;
  std::string service_host_;
};

}  // namespace corvane

#endif  // UPDATER_RESULT_REPORTER_H_
