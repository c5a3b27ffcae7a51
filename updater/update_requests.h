// The update run's three threaded requests: InfoRequest (version query),
// DocRequest (release notes) and DataRequest (bundle).
//
// Each is made on the dialog thread with everything it needs, runs once on
// a worker thread (Run), sends one POST exchange with the agent text and
// the form Content-Type header, writes lastError as it goes, and posts
// exactly one result message to the dialog (DataRequest also posts
// UM_DATA_STARTED and one UM_DATA_PROGRESS per block of 4096 bytes).
// Failure codes in lparam: 1 address not usable (and an empty version
// reply), 2 no connection, the HTTP status for a status other than 200 or
// an output file that cannot be written, the network's error number for a
// broken transfer, 0 otherwise.
//
// Files are written through Files::ReplaceFile, block by block as they
// arrive, so memory stays flat whatever the size.
#ifndef UPDATER_UPDATE_REQUESTS_H_
#define UPDATER_UPDATE_REQUESTS_H_

#include <cstdint>
#include <string>

#include "platform/api/files.h"
#include "platform/api/network.h"
#include "platform/api/window/window_manager.h"
#include "updater/run_values.h"

namespace corvane {

inline constexpr char kRequestAgent[] = "KYX Renovo agent";
// The bundle download's agent text is spelled this way on purpose.
inline constexpr char kDataRequestAgent[] = "KYX Renvo agent";
inline constexpr char kFormContentType[] =
    "Content-Type: application/x-www-form-urlencoded";
inline constexpr size_t kReadBlock = 4096;
// Expected bundle size when the reply names none usable.
inline constexpr uint64_t kUnknownBundleSize = 4000000;
// Release notes larger than this are not shown (the display's cap), and
// their download stops there.
inline constexpr uint64_t kMaxReleaseNotes = 8 * 1024 * 1024;
// The largest bundle taken when the reply states no usable size (the
// extraction's own cap).
inline constexpr uint64_t kMaxBundleSize = uint64_t{2} << 30;
// The report's reply is read up to this many bytes.
inline constexpr uint64_t kMaxReportReply = 4096;
// The start-up pre-fetch stores the form-fill add-on's site list and
// channel list; a larger reply is dropped.
inline constexpr uint64_t kMaxPrefetchReply = 256 * 1024;

// The total time each kind of request may take, connecting included; a
// peer that stalls or trickles is dropped when it is over. Settings can
// shorten them (tests do).
struct TransferDeadlines {
  int64_t prefetch_ms = 60 * 1000;
  int64_t info_ms = 60 * 1000;
  int64_t doc_ms = 2 * 60 * 1000;
  int64_t data_ms = 30 * 60 * 1000;
  int64_t report_ms = 60 * 1000;
};

// What every request needs; copied into each request.
struct RequestEnv {
  Network* network = nullptr;
  Files* files = nullptr;
  RunValues* values = nullptr;
  WindowManager* windows = nullptr;  // PostMessage only (any thread)
  Hwnd report_window;
  std::string work_folder;  // WorkFolder(), ending with '/'
  TransferDeadlines deadlines;
};

// True for an absolute http:// or https:// address with a host.
bool IsUsableHttpUrl(const std::string& url);

// The expected total from the Content-Length field: its value read as a
// decimal number when the field's text is 1 to 23 bytes long, else
// kUnknownBundleSize.
uint64_t ExpectedBundleSize(const HttpReplyHead& head);

// The base request: POST, agent, form Content-Type, no body, no caching,
// no cookies, the given total deadline; cancelled when the run ends.
HttpRequest MakeUpdateRequest(const std::string& url, const char* agent,
                              const RunValues& values, int64_t deadline_ms);

// The most bytes the bundle download takes: the size the reply states
// (its signature is checked once the bundle is in), at most kMaxBundleSize;
// kMaxBundleSize when it states none usable.
uint64_t BundleSizeLimit(const VersionReply& reply);

class InfoRequest {
 public:
  InfoRequest(RequestEnv env, std::string url)
      : env_(std::move(env)), url_(std::move(url)) {}
  // Reads at most 4096 bytes of the reply into values->reply; posts
  // UM_INFO_RESULT (1, bytes read) or (0, code).
  void Run();
  // Posts UM_INFO_RESULT (0, 0): what the worker posts when Run threw.
  void PostFailure();

 private:
  void Fail(int code, std::string last_error);
  RequestEnv env_;
  std::string url_;
};

class DocRequest {
 public:
  DocRequest(RequestEnv env, std::string url)
      : env_(std::move(env)), url_(std::move(url)) {}
  // Writes WorkFolder + "info.rtf" (at most kMaxReleaseNotes bytes; a
  // longer body is a failed try); posts UM_DOC_RESULT (1, bytes written)
  // or (0, code).
  void Run();
  // Posts UM_DOC_RESULT (0, 0): what the worker posts when Run threw.
  void PostFailure();

 private:
  RequestEnv env_;
  std::string url_;
};

class DataRequest {
 public:
  // bundle_name: the file name under WorkFolder (UTF-8); it must be one
  // plain file name. stated_size: the size the reply states, 0 when none
  // (see BundleSizeLimit for limit).
  DataRequest(RequestEnv env, std::string url, std::string bundle_name,
              uint64_t stated_size, uint64_t limit)
      : env_(std::move(env)),
        url_(std::move(url)),
        bundle_name_(std::move(bundle_name)),
        stated_size_(stated_size),
        limit_(limit) {}
  // Streams the bundle to WorkFolder + bundle_name; stops at the next block
  // once keep_running is 0 ("download_canceled_by_user"). More than limit
  // bytes ("bundle_too_large_<bytes>") or, with a stated size, fewer than
  // stated ("bundle_download_truncated_<bytes>", also when the peer closed
  // early without a length) is a failed try. Posts UM_DATA_RESULT (1, 0)
  // after "bundle_download_finished_<bytes>", or (0, code).
  void Run();
  // Posts UM_DATA_RESULT (0, 0): what the worker posts when Run threw.
  void PostFailure();

 private:
  void Post(MessageId message, WPARAM wparam, LPARAM lparam);
  RequestEnv env_;
  std::string url_;
  std::string bundle_name_;
  uint64_t stated_size_;
  uint64_t limit_;
};

}  // namespace corvane

#endif  // UPDATER_UPDATE_REQUESTS_H_
