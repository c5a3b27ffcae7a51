// Network: HTTP and HTTPS transfers for the logic. It stands in for the
// platform's URL stream ("open a blocking stream for an address"), its URL
// download cache ("download an address into the cache, give me the file")
// and its internet request functions (verb, headers, agent, body, flags).
//
// Thread contract: every member function of Network may be called from any
// thread, at the same time from several threads. Each call is one request of
// its own; calls share no transfer state. A returned ByteStream or CacheFile
// belongs to the caller and is used by one thread at a time.
//
// Addresses are absolute http:// or https:// URLs given as the bytes that go
// on the wire (already percent-encoded where needed). Other schemes are
// refused (kBadRequest).
//
// Time-outs, redirects, TLS and proxies are the implementation's; the real
// one documents its values in platform/linux/curl_network/curl_network.h.
// A caller may add a total deadline of its own (HttpRequest::deadline_ms,
// TransferLimits).
#ifndef PLATFORM_API_NETWORK_H_
#define PLATFORM_API_NETWORK_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// Why a transfer or a cache operation failed.
enum class NetError {
  kNone,
  kBadRequest,  // malformed address, unsupported scheme, bad method/header
  kConnect,     // name not resolved, connection refused or not made in time
  kTls,         // TLS handshake failed or the peer could not be verified
  kHttpStatus,  // the final reply's status is not 2xx (calls that need 2xx)
  kTimedOut,    // the transfer stalled longer than the implementation allows
  kTransfer,    // the connection broke, the reply was malformed, ...
  kCancelled,   // the caller's sink or cancel flag stopped the transfer
  kFile,        // a cache file could not be created, written or read
  kNotFound,    // the cache file does not exist
  kLocked,      // another holder has the cache file locked
};

// The outcome of one call.
struct NetResult {
  NetError error = NetError::kNone;
  // Status of the final reply when its head arrived, else 0.
  int http_status = 0;
  // The implementation's own error number (the HTTP library's code, errno),
  // 0 when there is none; for diagnostics.
  int platform_code = 0;
  // A short text for diagnostics. Holds no request body or header values.
  std::string message;

  bool ok() const { return error == NetError::kNone; }
};

// The status and header lines of the final reply (after redirects).
struct HttpReplyHead {
  int status = 0;
  // Header fields in the order received, names as the server wrote them.
  std::vector<std::pair<std::string, std::string>> headers;
  // The Content-Length value, or -1 when absent or not one decimal number.
  int64_t content_length = -1;

  // The value of the last field named `name` (ASCII case-insensitive), or
  // nullptr.
  const std::string* Find(std::string_view name) const {
    const std::string* found = nullptr;
    for (const auto& [field, value] : headers) {
      if (field.size() != name.size()) continue;
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i) {
        char a = field[i], b = name[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        same = a == b;
      }
      if (same) found = &value;
    }
    return found;
  }
};

// One general HTTP request.
struct HttpRequest {
  std::string method = "GET";  // a token: GET, POST, HEAD, ...
  std::string url;
  // Whole header lines "Name: value" (no CR or LF), sent as given and in
  // this order after the implementation's own.
  std::vector<std::string> headers;
  std::string user_agent;  // empty: no User-Agent field
  std::string body;        // sent as is; a POST without body sends length 0
  // Ask caches on the way for a fresh reply ("Cache-Control: no-cache",
  // "Pragma: no-cache"). Nothing is ever stored locally by Send.
  bool no_cache = false;
  // Send no cookies and keep none the reply sets.
  bool no_cookies = false;
  // When not null: the transfer stops (kCancelled) soon after the flag
  // becomes true: before the next piece of the body is delivered, and within
  // about a second while the transfer waits for the peer. The flag must
  // outlive the call.
  const std::atomic<bool>* cancel = nullptr;
  // When above 0: the whole exchange (connecting, redirects and the body
  // included) must end within this many milliseconds, else it stops with
  // kTimedOut, however steadily bytes arrive (a peer that trickles).
  int64_t deadline_ms = 0;
};

// Bounds of a DownloadToCache call.
struct TransferLimits {
  int64_t deadline_ms = 0;  // as HttpRequest::deadline_ms; 0: none
  uint64_t max_bytes = 0;   // a longer body fails (kTransfer); 0: no cap
  const std::atomic<bool>* cancel = nullptr;  // as HttpRequest::cancel
};

// Receives the reply of Network::Send. Called on the thread that called
// Send, never after Send returned.
class HttpSink {
 public:
  virtual ~HttpSink() = default;
  // Once, with the final reply's head, before any OnData. Returning false
  // stops the transfer (kCancelled).
  virtual bool OnHead(const HttpReplyHead& head) { return true; }
  // The body in pieces, in order; `data` is valid only during the call (it
  // points into the transfer's own buffer: nothing is copied on the way).
  // Returning false stops the transfer (kCancelled).
  virtual bool OnData(const char* data, size_t size) = 0;
};

// Outcome of one ByteStream::Read.
enum class StreamStatus {
  kMore,   // `bytes` > 0 bytes were copied; more may follow
  kEnd,    // the reply is complete; `bytes` (possibly 0) are its last bytes
  kError,  // the transfer failed; no bytes were copied
};

struct StreamRead {
  size_t bytes = 0;
  StreamStatus status = StreamStatus::kMore;
};

// A blocking byte stream over the body of one GET reply. Destroying it
// before the end aborts the transfer.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Blocks until at least one byte is available, or the reply ended or
  // failed; then copies up to `capacity` (> 0) bytes into `buffer`. Bytes
  // that arrived before a failure are delivered (kMore) before the kError.
  // After kEnd or kError every further Read returns the same with 0 bytes.
  virtual StreamRead Read(char* buffer, size_t capacity) = 0;
  // Why the stream ended in kError (kNone otherwise).
  virtual NetResult error() const = 0;
};

// A cache file opened for reading with an exclusive hold: while it is open
// no other holder (this or another process) can open it through
// OpenCacheFileExclusive, and DownloadToCache leaves it in place.
class CacheFile {
 public:
  virtual ~CacheFile() = default;  // releases the hold
  // The file's size as the file system reports it now; -1 on failure.
  virtual int64_t Size() = 0;
  // Replaces *out with the file's whole content (Size() bytes). False when
  // a read fails.
  virtual bool ReadAll(std::string* out) = 0;
};

class Network {
 public:
  virtual ~Network() = default;

  // Starts a GET of `url` and blocks until the final reply's head arrived.
  // Fails (null, *result filled) when the request cannot be made, or when
  // the final status is not 2xx (kHttpStatus), as a URL binding fails on an
  // HTTP error status.
  virtual std::unique_ptr<ByteStream> OpenStream(const std::string& url,
                                                 NetResult* result) = 0;

  // Downloads `url` (GET) into the cache folder and stores the cache file's
  // path in *cache_path. One file per address; a reader never sees half a
  // file. A non-2xx final status fails (kHttpStatus) and writes nothing.
  // When another holder has the address's cache file open through
  // OpenCacheFileExclusive, that file is left as it is (the fresh copy is
  // dropped) and the call still succeeds: the caller's own exclusive open
  // then fails with kLocked.
  // limits bound the transfer; nothing is stored when they stop it.
  virtual NetResult DownloadToCache(
      const std::string& url, std::string* cache_path,
      const TransferLimits& limits = TransferLimits()) = 0;

  // Opens a file of the cache folder (a path DownloadToCache gave) for
  // reading, exclusively and without waiting: kLocked when another holder
  // has it, kNotFound when it does not exist (nothing is created),
  // kBadRequest for a path outside the cache folder.
  virtual std::unique_ptr<CacheFile> OpenCacheFileExclusive(
      const std::string& cache_path, NetResult* result) = 0;

  // Sends one request and delivers the reply to `sink` (head, then the body
  // in pieces) while it arrives, so a large body never sits in memory.
  // Any status is delivered; the result tells only whether the exchange
  // completed. result.http_status is the final status when a head arrived.
  virtual NetResult Send(const HttpRequest& request, HttpSink* sink) = 0;
};

}  // namespace corvane

#endif  // PLATFORM_API_NETWORK_H_
