/*
 * Runs the update's three network exchanges and reports each one by posting to the dialog's
 * window. Each Run checks the address, builds a POST with MakeUpdateRequest and hands an HttpSink
 * to Network::Send, which calls OnHead once and then OnData for each chunk; a sink that returns
 * false ends the transfer. Afterwards Run reads the sink's fields and the NetResult, turns them
 * into a code and a last_error text, and posts one result on each return path. InfoRequest keeps
 * the reply in memory, while DocRequest and DataRequest stream the body into a file inside
 * Files::ReplaceFile. RunValues is the state they share: last_error, reply, reply_size,
 * keep_running and run_ended.
 */
#include "updater/update_requests.h"

#include <algorithm>
#include <string_view>

#include "updater/bundle_entry.h"
#include "updater/keplo_ids.h"

namespace corvane {
namespace {

// Both a failed connection and a failed TLS handshake are reported as code 2.
bool IsConnectFailure(NetError error) {
  return error == NetError::kConnect || error == NetError::kTls;
}

// Falls back to a fixed text when the network gives no message, so a composed last_error never
// ends in a bare underscore.
std::string ErrorMessage(const NetResult& result) {
  return result.message.empty() ? std::string("transfer failed")
                                : result.message;
}

void PostTo(const RequestEnv& env, MessageId message, WPARAM wparam,
            LPARAM lparam) {
  // A message posted after the window is gone is lost, as intended.
  env.windows->PostMessage(env.report_window, message, wparam, lparam);
}

// Keeps the first kReadBlock bytes of a reply and the reply's status.
class ReplyCollector : public HttpSink {
 public:
  // Any status but 200 stops the transfer before the body; the status is kept for Run to report,
  // and it stays 0 if no head arrived.
  bool OnHead(const HttpReplyHead& head) override {
    status = head.status;
    return status == 200;
  }
  bool OnData(const char* data, size_t size) override {
    // text never grows past kReadBlock, so room cannot wrap. With 4000 bytes kept and a 500-byte
    // chunk, room is 96, text reaches 4096 and false stops the transfer, which the network then
    // reports as a cancel.
    size_t room = kReadBlock - text.size();
    text.append(data, std::min(room, size));
    return text.size() < kReadBlock;
  }
  int status = 0;
  std::string text;
};

// Passes the reply body to a file, counting the bytes; stops past limit.
class FileWriter : public HttpSink {
 public:
  FileWriter(ByteSink& file, uint64_t limit) : file_(file), limit_(limit) {}
  bool OnHead(const HttpReplyHead& head) override {
    status = head.status;
    return status == 200;
  }
  bool OnData(const char* data, size_t size) override {
    // Written as a subtraction because total never exceeds limit_, so nothing can overflow; a
    // chunk that would cross the limit is refused whole, and none of it is written.
    if (size > limit_ - total) {
      too_large = true;
      return false;
    }
    if (!file_.Write(std::string_view(data, size))) {
      write_failed = true;
      return false;
    }
    total += size;
    return true;
  }
  int status = 0;
  uint64_t total = 0;
  bool write_failed = false;
  bool too_large = false;

 private:
  ByteSink& file_;
  uint64_t limit_;
};

}  // namespace

bool IsUsableHttpUrl(const std::string& url) {
  std::string_view rest;
  if (url.rfind("http://", 0) == 0) {
    rest = std::string_view(url).substr(7);
  } else if (url.rfind("https://", 0) == 0) {
    rest = std::string_view(url).substr(8);
  } else {
    return false;
  }
  size_t host_end = rest.find_first_of("/?#");
  std::string_view host = rest.substr(0, host_end);
  if (host.empty() || host.front() == ':') return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
  });
}

uint64_t ExpectedBundleSize(const HttpReplyHead& head) {
  const std::string* field = head.Find("Content-Length");
  if (field == nullptr || field->empty() || field->size() > 23) {
    return kUnknownBundleSize;
  }
  // Read as a decimal number: the leading digits, like atoi.
  uint64_t value = 0;
  for (char c : *field) {
    // Stops at the first non-digit: "123 " reads 123, and a field with no leading digit reads 0,
    // not kUnknownBundleSize.
    if (c < '0' || c > '9') break;
    // Once value is above (UINT64_MAX - 9) / 10, one more digit could overflow, so such a number
    // gives the fallback size instead.
    if (value > (UINT64_MAX - 9) / 10) return kUnknownBundleSize;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

uint64_t BundleSizeLimit(const VersionReply& reply) {
  const std::string& text = reply.bundle_size;
  // At most 18 digits stay below 10^18, well inside uint64_t, so the loop needs no overflow check.
  if (text.empty() || text.size() > 18) return kMaxBundleSize;
  uint64_t value = 0;
  for (char c : text) {
    // Unlike ExpectedBundleSize, one stray byte rejects the whole text: "5000 " gives
    // kMaxBundleSize, while "5000" gives 5000.
    if (c < '0' || c > '9') return kMaxBundleSize;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return std::min(value, kMaxBundleSize);
}

HttpRequest MakeUpdateRequest(const std::string& url, const char* agent,
                              const RunValues& values, int64_t deadline_ms) {
  HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.user_agent = agent;
  request.headers.push_back(kFormContentType);
  request.no_cache = true;
  request.no_cookies = true;
  // The transfer is tied to run_ended, which is how the run's end reaches a request already in
  // flight.
  request.cancel = &values.run_ended;
  request.deadline_ms = deadline_ms;
  return request;
}

// --- InfoRequest ---

void InfoRequest::Fail(int code, std::string last_error) {
  if (!last_error.empty()) env_.values->last_error.Set(std::move(last_error));
  PostTo(env_, UM_INFO_RESULT, 0, code);
}

void InfoRequest::Run() {
  if (!IsUsableHttpUrl(url_)) return Fail(1, "info error 01");
  ReplyCollector reply;
  NetResult result =
      env_.network->Send(MakeUpdateRequest(url_, kRequestAgent, *env_.values,
                                           env_.deadlines.info_ms),
                         &reply);
  // ReplyCollector stops itself at kReadBlock bytes, which the network reports as a cancel; with
  // status 200 and the run not ended, that is a full read and counts as success.
  const bool full = result.error == NetError::kCancelled &&
                    reply.status == 200 && reply.text.size() >= kReadBlock &&
                    !env_.values->run_ended.load();
  if (!result.ok() && !full) {
    // Checked in this order: an unusable request, no connection, a non-200 status, and last the
    // network's own error number, which is also the code posted.
    if (result.error == NetError::kBadRequest) return Fail(1, "info error 01");
    if (IsConnectFailure(result.error)) return Fail(2, "info error 02");
    if (reply.status != 0 && reply.status != 200) {
      return Fail(reply.status, "info error 04");
    }
    return Fail(result.platform_code, "Info_download_execption_" +
                                          std::to_string(result.platform_code) +
                                          "_" + ErrorMessage(result));
  }
  // Stored before the empty check so that 0 is recorded too; DataRequest quotes this value in its
  // address errors.
  env_.values->reply_size = static_cast<int>(reply.text.size());
  if (reply.text.empty()) return Fail(1, "can_not_info_read");
  std::string_view text = reply.text;
  // Parsing stops at the first zero byte; when there is none, find gives npos and the whole text
  // is kept.
  text = text.substr(0, text.find('\0'));
  ReadVersionReply(text, &env_.values->reply);
  PostTo(env_, UM_INFO_RESULT, 1, static_cast<LPARAM>(reply.text.size()));
}

// --- DocRequest ---

void DocRequest::Run() {
  auto fail = [this](int code, std::string last_error) {
    if (!last_error.empty()) env_.values->last_error.Set(std::move(last_error));
    PostTo(env_, UM_DOC_RESULT, 0, code);
  };
  if (!IsUsableHttpUrl(url_)) return fail(1, {});
  const std::string path = env_.work_folder + kReleaseNotesFile;
  env_.files->Remove(path);  // a failure to delete is ignored

  bool opened = false;
  NetResult result;
  int status = 0;
  uint64_t total = 0;
  bool write_failed = false;
  bool too_large = false;
  // With no work folder ReplaceFile is not called, opened stays false and the result is code 200,
  // the same as for an unwritable file.
  bool written = !env_.work_folder.empty() &&
                 env_.files->ReplaceFile(path, [&](ByteSink& file) {
                   opened = true;
                   FileWriter writer(file, kMaxReleaseNotes);
                   result = env_.network->Send(
                       MakeUpdateRequest(url_, kRequestAgent, *env_.values,
                                         env_.deadlines.doc_ms),
                       &writer);
                   // The writer lives only inside the callback, so its fields are copied out
                   // before it goes.
                   status = writer.status;
                   total = writer.total;
                   write_failed = writer.write_failed;
                   too_large = writer.too_large;
                   return result.ok() && status == 200;
                 });
  if (!opened) return fail(200, {});
  // Checked before the result because a sink that stops at the limit also leaves the result not
  // ok.
  if (too_large) return fail(0, "Doc_too_large");
  if (!result.ok()) {
    if (result.error == NetError::kBadRequest) return fail(1, {});
    if (IsConnectFailure(result.error)) return fail(2, {});
    // A failed write is told apart from a network break only after the connection checks and
    // before the status check.
    if (write_failed) return fail(200, {});
    if (status != 0 && status != 200) return fail(status, {});
    return fail(result.platform_code,
                "Doc_download_execption_" + ErrorMessage(result));
  }
  if (!written) return fail(200, {});
  if (total == 0) return fail(0, "Doc_read_size_zero");
  PostTo(env_, UM_DOC_RESULT, 1, static_cast<LPARAM>(total));
}

// --- DataRequest ---

void DataRequest::Post(MessageId message, WPARAM wparam, LPARAM lparam) {
  PostTo(env_, message, wparam, lparam);
}

namespace {

// Streams the bundle into its file in blocks of kReadBlock, with the
// keep-running check before each block and one progress message after it.
class BundleWriter : public HttpSink {
 public:
  BundleWriter(ByteSink& file, RunValues& values, uint64_t stated_size,
               uint64_t limit,
               std::function<void(MessageId, WPARAM, LPARAM)> post)
      : file_(file),
        values_(values),
        post_(std::move(post)),
        stated_size_(stated_size),
        limit_(limit) {}

  bool OnHead(const HttpReplyHead& head) override {
    values_.last_error.Set("data step 03");
    status = head.status;
    if (status != 200) return false;
    // The size stated in the version reply wins over Content-Length; with neither, expected_ stays
    // kUnknownBundleSize. It feeds only the progress messages' lparam.
    expected_ = stated_size_ != 0 ? stated_size_ : ExpectedBundleSize(head);
    post_(UM_DATA_STARTED, 0, 0);
    return KeepGoing();
  }

  bool OnData(const char* data, size_t size) override {
    while (size > 0) {
      // A 10000-byte chunk becomes blocks of 4096, 4096 and 1808, each preceded by a keep_running
      // check and followed by one UM_DATA_PROGRESS.
      if (!KeepGoing()) return false;
      size_t n = std::min(size, kReadBlock);
      // received never exceeds limit_, so the subtraction cannot wrap; the block that would cross
      // the limit is not written.
      if (n > limit_ - received) {
        too_large = true;
        return false;
      }
      if (!file_.Write(std::string_view(data, n))) {
        write_failed = true;
        return false;
      }
      received += n;
      post_(UM_DATA_PROGRESS, static_cast<WPARAM>(received),
            static_cast<LPARAM>(expected_));
      data += n;
      size -= n;
    }
    return true;
  }

  int status = 0;
  uint64_t received = 0;
  bool cancelled = false;
  bool write_failed = false;
  bool too_large = false;

 private:
  bool KeepGoing() {
    if (values_.keep_running.load() == 0) cancelled = true;
    return !cancelled;
  }

  ByteSink& file_;
  RunValues& values_;
  std::function<void(MessageId, WPARAM, LPARAM)> post_;
  uint64_t stated_size_;
  uint64_t limit_;
  uint64_t expected_ = kUnknownBundleSize;
};

}  // namespace

void InfoRequest::PostFailure() { PostTo(env_, UM_INFO_RESULT, 0, 0); }

void DocRequest::PostFailure() { PostTo(env_, UM_DOC_RESULT, 0, 0); }

void DataRequest::PostFailure() { Post(UM_DATA_RESULT, 0, 0); }

void DataRequest::Run() {
  RunValues& values = *env_.values;
  auto fail = [this, &values](int code, std::string last_error) {
    values.last_error.Set(std::move(last_error));
    Post(UM_DATA_RESULT, 0, code);
  };
  if (!IsUsableHttpUrl(url_)) {
    return fail(1, "bundle_url_cannot_parsing_size=" +
                       std::to_string(values.reply_size.load()) + "_" + url_);
  }
  // The name comes from the reply: it must not lead out of the work folder.
  if (!IsPlainFileName(bundle_name_) || env_.work_folder.empty()) {
    return fail(200, "data_file_can_not");
  }
  // Step markers show how far a run got: OnHead overwrites this with step 03, and PostFailure
  // leaves the last marker in place when Run throws.
  values.last_error.Set("data step 02");
  const std::string path = env_.work_folder + bundle_name_;
  env_.files->Remove(path);

  bool opened = false;
  NetResult result;
  int status = 0;
  uint64_t received = 0;
  bool cancelled = false;
  bool write_failed = false;
  bool too_large = false;
  bool written = env_.files->ReplaceFile(path, [&](ByteSink& file) {
    opened = true;
    BundleWriter writer(
        file, values, stated_size_, limit_,
        [this](MessageId m, WPARAM w, LPARAM l) { Post(m, w, l); });
    result =
        env_.network->Send(MakeUpdateRequest(url_, kDataRequestAgent, values,
                                             env_.deadlines.data_ms),
                           &writer);
    status = writer.status;
    received = writer.received;
    cancelled = writer.cancelled;
    write_failed = writer.write_failed;
    too_large = writer.too_large;
    // What arrived stays in the work folder, also when cancelled.
    return status == 200 && !write_failed;
  });
  if (!opened) return fail(200, "data_file_can_not");
  // Stopped at a block by keepRunning, or inside the transfer by the run's
  // end after a cancel.
  if (cancelled || (result.error == NetError::kCancelled &&
                    values.keep_running.load() == 0)) {
    return fail(0, "download_canceled_by_user");
  }
  // Checked before the result, since the writer's stop at the limit also fails the transfer.
  if (too_large) {
    return fail(0, "bundle_too_large_" + std::to_string(limit_));
  }
  if (!result.ok()) {
    if (result.error == NetError::kBadRequest) {
      return fail(1, "bundle_url_cannot_parsing_size=" +
                         std::to_string(values.reply_size.load()) + "_" + url_);
    }
    if (IsConnectFailure(result.error)) return fail(2, "bundle_server_is_null");
    if (write_failed) return fail(200, "data_file_can_not");
    if (status != 0 && status != 200) {
      return fail(status,
                  "bundle_http_state_is_not_ok_" + std::to_string(status));
    }
    return fail(result.platform_code, "Data_download_execption__" +
                                          std::to_string(result.platform_code) +
                                          "_" + ErrorMessage(result));
  }
  if (!written) return fail(200, "data_file_can_not");
  // A body cut short (also one without a length, closed early) is a
  // failed try, not a complete download.
  if (stated_size_ != 0 && received != stated_size_) {
    // With a stated size of 5000 and only 4096 bytes in, the text is
    // bundle_download_truncated_4096.
    return fail(0, "bundle_download_truncated_" + std::to_string(received));
  }
  values.last_error.Set("bundle_download_finished_" + std::to_string(received));
  Post(UM_DATA_RESULT, 1, 0);
}

}  // namespace corvane
