/*
 * Serves canned replies from memory in place of a real network. Each of the four Network calls
 * first records itself, then looks up the reply for the exact URL under mutex_, and either fails
 * early or hands the body over. OpenStream wraps a copy of the reply in a MemoryStream that feeds
 * it out piece by piece; Send pushes the same pieces into the caller's sink; DownloadToCache
 * copies the body into cache_files_ under a path hashed from the URL. OpenCacheFileExclusive adds
 * a hold to holds_, and the returned MemoryCacheFile drops that hold in its destructor, so the
 * file must not outlive its MemoryNetwork.
 */
#include "platform/memory/network/memory_network.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace corvane {
namespace {

// Builds a failed result; the status stays 0 unless the caller passes the HTTP status of a reply
// that got as far as its head.
NetResult Failure(NetError error, std::string message, int status = 0) {
  NetResult result;
  result.error = error;
  result.http_status = status;
  result.message = std::move(message);
  return result;
}

bool IsHttpUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

bool Is2xx(int status) { return status >= 200 && status <= 299; }

// content_length is the size of the whole canned body, even when a failure cuts delivery short.
HttpReplyHead HeadOf(const CannedReply& reply) {
  HttpReplyHead head;
  head.status = reply.status;
  head.headers = reply.headers;
  head.content_length = static_cast<int64_t>(reply.body.size());
  return head;
}

// The body bytes that arrive before the reply's failure (all without one).
size_t DeliveredBytes(const CannedReply& reply) {
  // A fail_after_bytes beyond the body is clamped: body "abc" with fail_after_bytes 10 delivers 3
  // bytes and then fails.
  return reply.failure == NetError::kNone
             ? reply.body.size()
             : std::min(reply.fail_after_bytes, reply.body.size());
}

}  // namespace

// Reads from a private copy of the reply, from offset_ up to end_ (the count DeliveredBytes
// allows), then reports kEnd or, for a failing reply, kError.
class MemoryNetwork::MemoryStream : public ByteStream {
 public:
  explicit MemoryStream(CannedReply reply) : reply_(std::move(reply)) {
    end_ = DeliveredBytes(reply_);
  }

  StreamRead Read(char* buffer, size_t capacity) override {
    StreamRead read;
    // Takes the least of the caller's capacity, the piece size (0 is treated as 1) and what is
    // left. With body "abcdefg", piece_size 3 and room for 16, reads give 3, 3 and 1 bytes; the
    // third already reports kEnd, and any later read gives 0 bytes and kEnd again.
    size_t n = std::min(
        {capacity, std::max<size_t>(1, reply_.piece_size), end_ - offset_});
    std::memcpy(buffer, reply_.body.data() + offset_, n);
    offset_ += n;
    read.bytes = n;
    if (offset_ == end_) {
      // With a failure after 4 bytes of "abcdefg" and piece_size 3, reads give 3 bytes, then 1
      // byte with the status left unset, then 0 bytes with kError.
      if (reply_.failure != NetError::kNone) {
        if (n > 0) return read;  // the bytes first, the failure next time
        read.status = StreamStatus::kError;
      } else {
        read.status = StreamStatus::kEnd;
      }
    }
    return read;
  }

  // Reports the canned failure only once every deliverable byte has been read; before that, and
  // for a reply without a failure, it gives a default result.
  NetResult error() const override {
    return offset_ == end_ && reply_.failure != NetError::kNone
               ? Failure(reply_.failure, "canned failure", reply_.status)
               : NetResult();
  }

 private:
  CannedReply reply_;
  size_t offset_ = 0;
  size_t end_ = 0;
};

// Holds a copy of the content taken when the file was opened, so later downloads to the same path
// do not change what ReadAll returns.
class MemoryNetwork::MemoryCacheFile : public CacheFile {
 public:
  MemoryCacheFile(MemoryNetwork* network, std::string path, std::string content)
      : network_(network),
        path_(std::move(path)),
        content_(std::move(content)) {}
  // Drops the hold that OpenCacheFileExclusive added, so the path can be opened again and
  // rewritten by DownloadToCache.
  ~MemoryCacheFile() override { network_->Release(path_); }

  int64_t Size() override { return static_cast<int64_t>(content_.size()); }

  // Only the fail flag is read under the network's lock; content_ belongs to this object and is
  // copied after the lock is released.
  bool ReadAll(std::string* out) override {
    {
      MutexLock lock(network_->mutex_);
      if (network_->fail_cache_reads_) return false;
    }
    *out = content_;
    return true;
  }

 private:
  MemoryNetwork* network_;
  std::string path_;
  std::string content_;
};

MemoryNetwork::MemoryNetwork(std::string cache_folder)
    : folder_(std::move(cache_folder)) {}

MemoryNetwork::~MemoryNetwork() = default;

void MemoryNetwork::SetReply(const std::string& url, CannedReply reply) {
  MutexLock lock(mutex_);
  replies_[url] = std::move(reply);
}

void MemoryNetwork::SetBody(const std::string& url, std::string body) {
  CannedReply reply;
  reply.body = std::move(body);
  SetReply(url, std::move(reply));
}

void MemoryNetwork::RemoveReply(const std::string& url) {
  MutexLock lock(mutex_);
  replies_.erase(url);
}

// Hashes the URL bytes and writes the 64-bit hash as lower-case hex under folder_, so the same URL
// always maps to the same path.
std::string MemoryNetwork::CachePathFor(const std::string& url) const {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : url) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  // shift runs 60, 56, and so on down to 0, taking one 4-bit digit per step, most significant
  // first. The name therefore always has 16 characters, with leading zeros kept.
  for (int shift = 60; shift >= 0; shift -= 4) {
    name.push_back(kHex[(hash >> shift) & 15]);
  }
  return folder_ + "/" + name;
}

bool MemoryNetwork::CacheContent(const std::string& path,
                                 std::string* content) const {
  MutexLock lock(mutex_);
  auto it = cache_files_.find(path);
  if (it == cache_files_.end()) return false;
  *content = it->second;
  return true;
}

void MemoryNetwork::PutCacheFile(const std::string& path, std::string content) {
  MutexLock lock(mutex_);
  cache_files_[path] = std::move(content);
}

void MemoryNetwork::HoldCacheFile(const std::string& path) {
  MutexLock lock(mutex_);
  holds_.insert(path);
}

void MemoryNetwork::ReleaseCacheFile(const std::string& path) { Release(path); }

// holds_ is a multiset, so erasing through one iterator removes a single hold. A path held twice
// needs two releases before OpenCacheFileExclusive accepts it; releasing a path that is not held
// does nothing.
void MemoryNetwork::Release(const std::string& path) {
  MutexLock lock(mutex_);
  auto it = holds_.find(path);
  if (it != holds_.end()) holds_.erase(it);
}

void MemoryNetwork::FailCacheReads(bool fail) {
  MutexLock lock(mutex_);
  fail_cache_reads_ = fail;
}

std::vector<NetworkCall> MemoryNetwork::Calls() const {
  MutexLock lock(mutex_);
  return calls_;
}

size_t MemoryNetwork::CallCount(NetworkCall::Kind kind) const {
  MutexLock lock(mutex_);
  return static_cast<size_t>(
      std::count_if(calls_.begin(), calls_.end(),
                    [kind](const NetworkCall& c) { return c.kind == kind; }));
}

void MemoryNetwork::ClearCalls() {
  MutexLock lock(mutex_);
  calls_.clear();
}

// Copies the reply out so callers can use it after the lock is released.
bool MemoryNetwork::FindReply(const std::string& url,
                              CannedReply* reply) const {
  MutexLock lock(mutex_);
  auto it = replies_.find(url);
  if (it == replies_.end()) return false;
  *reply = it->second;
  return true;
}

void MemoryNetwork::Record(NetworkCall::Kind kind, const HttpRequest& request) {
  MutexLock lock(mutex_);
  calls_.push_back(NetworkCall{kind, request});
}

std::unique_ptr<ByteStream> MemoryNetwork::OpenStream(const std::string& url,
                                                      NetResult* result) {
  HttpRequest request;
  request.url = url;
  // The call is recorded before any check, so failed calls also appear in Calls.
  Record(NetworkCall::Kind::kOpenStream, request);
  CannedReply reply;
  // Checks run in this order: bad scheme, no reply, failure before the head (fail_after_bytes 0),
  // then a non-2xx status. A reply set to fail after some bytes still opens, and its failure
  // surfaces later through the stream.
  if (!IsHttpUrl(url)) {
    *result = Failure(NetError::kBadRequest, "not an http address");
  } else if (!FindReply(url, &reply)) {
    *result = Failure(NetError::kConnect, "nothing listens there");
  } else if (reply.failure != NetError::kNone && reply.fail_after_bytes == 0) {
    *result = Failure(reply.failure, "canned failure");
  } else if (!Is2xx(reply.status)) {
    *result = Failure(NetError::kHttpStatus, "HTTP status", reply.status);
  } else {
    *result = NetResult();
    result->http_status = reply.status;
    // The stream owns its copy of the reply, so a later SetReply or RemoveReply does not affect
    // it.
    return std::make_unique<MemoryStream>(std::move(reply));
  }
  return nullptr;
}

NetResult MemoryNetwork::DownloadToCache(const std::string& url,
                                         std::string* cache_path,
                                         const TransferLimits&) {
  HttpRequest request;
  request.url = url;
  Record(NetworkCall::Kind::kDownloadToCache, request);
  CannedReply reply;
  if (!IsHttpUrl(url)) {
    return Failure(NetError::kBadRequest, "not an http address");
  }
  if (!FindReply(url, &reply)) {
    return Failure(NetError::kConnect, "nothing listens there");
  }
  // Unlike OpenStream, any canned failure fails the whole download, even one set to come after
  // some bytes. The status is reported only in that case, since with fail_after_bytes 0 no head
  // ever arrived.
  if (reply.failure != NetError::kNone) {
    return Failure(reply.failure, "canned failure",
                   reply.fail_after_bytes > 0 ? reply.status : 0);
  }
  if (!Is2xx(reply.status)) {
    return Failure(NetError::kHttpStatus, "HTTP status", reply.status);
  }
  const std::string path = CachePathFor(url);
  {
    MutexLock lock(mutex_);
    // A held path keeps its old content, yet the call still succeeds and returns the path.
    if (holds_.count(path) == 0) cache_files_[path] = reply.body;
  }
  *cache_path = path;
  NetResult result;
  result.http_status = reply.status;
  return result;
}

std::unique_ptr<CacheFile> MemoryNetwork::OpenCacheFileExclusive(
    const std::string& cache_path, NetResult* result) {
  HttpRequest request;
  request.url = cache_path;
  // Record takes mutex_ itself, so the call is logged before the lock below is taken.
  Record(NetworkCall::Kind::kOpenCacheFile, request);
  MutexLock lock(mutex_);
  const std::string prefix = folder_ + "/";
  // Accepts only direct children of the folder. With folder "/c": "/c/x" passes; "/c/" fails for
  // its empty name, "/c/a/b" for the second slash, and "/elsewhere/x" for the prefix.
  if (cache_path.rfind(prefix, 0) != 0 ||
      cache_path.find('/', prefix.size()) != std::string::npos ||
      cache_path.size() == prefix.size()) {
    *result = Failure(NetError::kBadRequest, "not a file of the cache folder");
    return nullptr;
  }
  auto it = cache_files_.find(cache_path);
  if (it == cache_files_.end()) {
    *result = Failure(NetError::kNotFound, "no such cache file");
    return nullptr;
  }
  // Any hold refuses the open, whether it came from HoldCacheFile or from another open file.
  if (holds_.count(cache_path) != 0) {
    *result = Failure(NetError::kLocked, "cache file is held");
    return nullptr;
  }
  // The hold ends when the returned file is destroyed, because its destructor calls Release.
  holds_.insert(cache_path);
  *result = NetResult();
  return std::make_unique<MemoryCacheFile>(this, cache_path, it->second);
}

// Unlike OpenStream, this delivers a non-2xx status like any other. The sink sees the head first
// and then the body in pieces; a false return from either callback, or a raised cancel flag, ends
// the call with kCancelled.
NetResult MemoryNetwork::Send(const HttpRequest& request, HttpSink* sink) {
  Record(NetworkCall::Kind::kSend, request);
  auto cancelled = [&request] {
    return request.cancel != nullptr && request.cancel->load();
  };
  CannedReply reply;
  if (!IsHttpUrl(request.url)) {
    return Failure(NetError::kBadRequest, "not an http address");
  }
  if (!FindReply(request.url, &reply)) {
    return Failure(NetError::kConnect, "nothing listens there");
  }
  if (reply.failure != NetError::kNone && reply.fail_after_bytes == 0) {
    return Failure(reply.failure, "canned failure");
  }
  // The cancel flag is checked before the head and again before each piece, so a flag raised
  // inside OnData takes effect before the next piece, not during the current one.
  if (cancelled() || !sink->OnHead(HeadOf(reply))) {
    return Failure(NetError::kCancelled, "stopped by the caller", reply.status);
  }
  // A HEAD request gets the head but no body bytes. With 10 body bytes and piece_size 4, OnData
  // sees 4, 4, then 2 bytes.
  const size_t end = request.method == "HEAD" ? 0 : DeliveredBytes(reply);
  const size_t step = std::max<size_t>(1, reply.piece_size);
  for (size_t pos = 0; pos < end; pos += step) {
    if (cancelled() ||
        !sink->OnData(reply.body.data() + pos, std::min(step, end - pos))) {
      return Failure(NetError::kCancelled, "stopped by the caller",
                     reply.status);
    }
  }
  // Reached only after every byte up to fail_after_bytes has been delivered.
  if (reply.failure != NetError::kNone) {
    return Failure(reply.failure, "canned failure", reply.status);
  }
  NetResult result;
  result.http_status = reply.status;
  return result;
}

}  // namespace corvane
