/*
 * Implements the libcurl-backed Network. Send builds one easy handle per call and sets method,
 * body and header fields. It routes libcurl's header, write and progress callbacks through a
 * SendState, which parses the reply head and hands it to the caller's sink once. SendState also
 * turns the cancel flag or a refusing sink into an aborted transfer. DownloadToCache wraps Send
 * with a CacheFileSink that writes into a temporary file from CacheFolder, maps the sink's reasons
 * for stopping to errors, and commits the file only on success.
 */
#include "platform/linux/curl_network/curl_network.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/linux/curl_network/curl_stream.h"
#include "platform/linux/curl_network/reply_head_parser.h"

namespace corvane {
namespace {

// Folds only the ASCII letters A to Z; every other byte must match exactly.
bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Compares the text before the first colon without trimming, so a line "Accept : x" does not count
// as Accept; lines without a colon are skipped.
bool HasField(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    size_t colon = line.find(':');
    if (colon != std::string::npos &&
        SameAsciiNoCase(std::string_view(line).substr(0, colon), name)) {
      return true;
    }
  }
  return false;
}

class HeaderList {
 public:
  ~HeaderList() { curl_slist_free_all(list_); }
  // On failure the old list pointer is kept, so the destructor still frees the entries added so
  // far.
  bool Add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list_, line.c_str());
    if (grown == nullptr) return false;
    list_ = grown;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// The state of one Send while libcurl runs it.
struct SendState {
  HttpSink* sink;
  const std::atomic<bool>* cancel;
  ReplyHeadParser head_parser{true};
  bool head_delivered = false;
  bool cancelled = false;

  bool CancelRequested() const { return cancel != nullptr && cancel->load(); }

  // Hands the head to the sink once; false when the sink stops.
  bool DeliverHead() {
    // head_delivered is set before the sink is called, so a sink that refuses is never offered the
    // head twice.
    if (head_delivered) return true;
    head_delivered = true;
    if (!sink->OnHead(head_parser.head())) cancelled = true;
    return !cancelled;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* state = static_cast<SendState*>(self);
    size_t bytes = size * count;
    // libcurl calls this once per head line. When AddLine reports a finished head, the cancel flag
    // is checked and the head goes to the sink. Returning a count other than `bytes` makes libcurl
    // abort the transfer.
    if (state->head_parser.AddLine(std::string_view(data, bytes))) {
      if (state->CancelRequested()) state->cancelled = true;
      if (state->cancelled || !state->DeliverHead()) return 0;
    }
    return bytes;
  }

  static size_t OnWrite(char* data, size_t size, size_t count, void* self) {
    auto* state = static_cast<SendState*>(self);
    size_t bytes = size * count;
    // Checked before each piece, so a flag set while one piece is handled stops the transfer
    // before the next piece reaches the sink.
    if (state->CancelRequested()) state->cancelled = true;
    // DeliverHead returns true at once when the head already went out, so the head always comes
    // before the first data.
    if (state->cancelled || !state->DeliverHead()) return 0;
    if (!state->sink->OnData(data, bytes)) {
      state->cancelled = true;
      return 0;
    }
    return bytes;
  }

  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t,
                        curl_off_t) {
    auto* state = static_cast<SendState*>(self);
    // libcurl calls this periodically even while no bytes arrive, so a cancel flag set during a
    // stalled transfer still ends it; a non-zero return aborts.
    if (state->CancelRequested()) state->cancelled = true;
    return state->cancelled ? 1 : 0;
  }
};

// Writes a download into its temporary cache file; refuses a non-2xx
// reply before any byte is written.
class CacheFileSink : public HttpSink {
 public:
  CacheFileSink(int fd, uint64_t max_bytes) : fd_(fd), max_bytes_(max_bytes) {}

  bool OnHead(const HttpReplyHead& head) override {
    status_ = head.status;
    // Refusing the head makes Send abort before OnData runs, so no byte of an error page reaches
    // the file.
    return status_ >= 200 && status_ <= 299;
  }

  bool OnData(const char* data, size_t size) override {
    // The count grows before the check, and a max_bytes_ of 0 means no limit. With max_bytes_ 10,
    // pieces of 6 and 6 give 12 > 10, so the second piece is refused after the first 6 bytes were
    // already written to the temporary file.
    received_ += size;
    if (max_bytes_ != 0 && received_ > max_bytes_) {
      too_large_ = true;
      return false;
    }
    // Loops because write may take fewer bytes than asked; EINTR retries the same remainder.
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        write_error_ = errno;
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  int status() const { return status_; }
  int write_error() const { return write_error_; }
  bool too_large() const { return too_large_; }

 private:
  int fd_;
  uint64_t max_bytes_;
  uint64_t received_ = 0;
  bool too_large_ = false;
  int status_ = 0;
  int write_error_ = 0;
};

}  // namespace

CurlNetwork::CurlNetwork(std::string cache_folder, TransferOptions options)
    : cache_(std::move(cache_folder)), options_(std::move(options)) {
  EnsureCurlInitialized();
}

std::unique_ptr<ByteStream> CurlNetwork::OpenStream(const std::string& url,
                                                    NetResult* result) {
  return CurlStream::Open(url, options_, result);
}

NetResult CurlNetwork::DownloadToCache(const std::string& url,
                                       std::string* cache_path,
                                       const TransferLimits& limits) {
  NetResult result;
  // The URL is checked and the folder created before any temporary file exists, so these failures
  // leave nothing to clean up.
  if (!CheckUrl(url, &result) || !cache_.Ensure(&result)) return result;
  const std::string target = cache_.FileFor(url);
  std::string temp_path;
  int fd = cache_.CreateTemporary(target, &temp_path, &result);
  if (fd < 0) return result;

  HttpRequest request;
  request.url = url;
  request.deadline_ms = limits.deadline_ms;
  request.cancel = limits.cancel;
  CacheFileSink sink(fd, limits.max_bytes);
  result = Send(request, &sink);
  // The sink's own reasons replace Send's error, which is kCancelled whenever the sink refused.
  // They are checked in order: size, then a failed write, then a non-2xx status. A status of 0
  // means no head reached the sink, so Send's error stands.
  if (sink.too_large()) {
    result.error = NetError::kTransfer;
    result.message = "the reply is larger than allowed";
  } else if (sink.write_error() != 0) {
    result.error = NetError::kFile;
    result.platform_code = sink.write_error();
    result.message = std::string("cannot write the cache file: ") +
                     std::strerror(sink.write_error());
  } else if (sink.status() != 0 &&
             (sink.status() < 200 || sink.status() > 299)) {
    result.error = NetError::kHttpStatus;
    result.message = "HTTP status " + std::to_string(sink.status());
  }
  // Failure closes and removes the temporary file and leaves *cache_path untouched, so a copy
  // stored earlier stays as it was.
  if (!result.ok()) {
    ::close(fd);
    ::unlink(temp_path.c_str());
    return result;
  }
  // Commit returns a fresh NetResult, so the HTTP status is carried over by hand.
  const int status = result.http_status;
  result = cache_.Commit(fd, temp_path, target);
  result.http_status = status;
  // Commit's success includes the case where a held file kept its old content; the path is
  // reported either way.
  if (result.ok()) *cache_path = target;
  return result;
}

std::unique_ptr<CacheFile> CurlNetwork::OpenCacheFileExclusive(
    const std::string& cache_path, NetResult* result) {
  return cache_.OpenExclusive(cache_path, result);
}

NetResult CurlNetwork::Send(const HttpRequest& request, HttpSink* sink) {
  NetResult result;
  if (!CheckRequest(request, &result)) return result;

  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    result.error = NetError::kTransfer;
    result.message = "cannot set up the transfer";
    return result;
  }
  char error_buffer[CURL_ERROR_SIZE];
  SendState state{sink, request.cancel};
  HeaderList headers;
  bool ok = ConfigureTransfer(easy, request.url, options_, error_buffer);
  // Each setopt result is folded into `ok`, so setup goes on after a failure but the transfer
  // never starts with a partial setup.
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };

  // A body forces the POST branch: a GET with a body is set up as a POST whose verb CUSTOMREQUEST
  // replaces, and "PUT" with "xyz" gets POSTFIELDSIZE 3 and the verb PUT. POSTFIELDS keeps a
  // pointer to request.body, which outlives curl_easy_perform below.
  if (request.method == "GET" && request.body.empty()) {
    set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
  } else if (request.method == "HEAD") {
    set(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
  } else {
    set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
    set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data()));
    set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size())));
    if (request.method != "POST") {
      set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST,
                           request.method.c_str()));
    }
  }
  if (!request.user_agent.empty()) {
    set(curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str()));
  }
  // Only the fields the caller asked for: libcurl's own Accept and its
  // form Content-Type for POST are dropped, and no 100-continue wait.
  ok = ok && headers.Add("Expect:");
  if (!HasField(request.headers, "Accept")) ok = ok && headers.Add("Accept:");
  if (!HasField(request.headers, "Content-Type")) {
    ok = ok && headers.Add("Content-Type:");
  }
  if (request.no_cache) {
    ok = ok && headers.Add("Cache-Control: no-cache") &&
         headers.Add("Pragma: no-cache");
  }
  // The caller's lines go in unchanged after the fixed ones. The list stays owned by `headers`,
  // which lives until after curl_easy_cleanup.
  for (const std::string& line : request.headers) {
    ok = ok && headers.Add(line);
  }
  set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get()));
  // No cookie engine is ever started, so no_cookies needs nothing more.
  set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &SendState::OnHeader));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &SendState::OnWrite));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state));
  set(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
  set(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &SendState::OnProgress));
  set(curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &state));
  // A deadline of 0 or less sets no total time limit.
  if (request.deadline_ms > 0) {
    set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(request.deadline_ms)));
  }
  if (!ok) {
    curl_easy_cleanup(easy);
    result.error = NetError::kBadRequest;
    result.message = "cannot set up the transfer";
    return result;
  }

  CURLcode code = curl_easy_perform(easy);
  // A transfer that ended without the callbacks handing over a complete head still gets it here,
  // once, unless it was cancelled.
  if (code == CURLE_OK && !state.head_delivered && !state.cancelled &&
      state.head_parser.complete()) {
    state.DeliverHead();
  }
  curl_easy_cleanup(easy);

  // 0 when no complete head was parsed, as for a refused connection.
  const int status =
      state.head_parser.complete() ? state.head_parser.head().status : 0;
  // Cancel is checked before the libcurl code, because the callbacks' aborts also surface as
  // libcurl errors; this reports them as kCancelled with the status seen.
  if (state.cancelled) {
    result.error = NetError::kCancelled;
    result.http_status = status;
    result.message = "stopped by the caller";
    return result;
  }
  return ResultFromCurl(code, error_buffer, status);
}

}  // namespace corvane
