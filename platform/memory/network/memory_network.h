// MemoryNetwork: an in-memory Network for logic tests.
//
// Replies are canned per address (exact URL bytes); an address without one
// fails as if nothing listened there (kConnect). A reply can fail before
// its head or after some body bytes, and is handed over in pieces of a
// chosen size. The download cache is a map from path to content in a
// pretend folder; a test can hold a cache file as another process would.
// Every call is recorded.
//
// It keeps the contract of platform/api/network.h: OpenStream and
// Time limits of a request are not modelled (replies are instant).
// DownloadToCache fail on a non-2xx status, DownloadToCache leaves a held
// file alone, OpenCacheFileExclusive refuses held, missing and outside
// files, Send delivers any status and honours the sink and the cancel flag.
//
// Ownership and threads: the test owns it; it must outlive the streams and
// cache files it returns. Every member may be called from any thread.
#ifndef PLATFORM_MEMORY_NETWORK_MEMORY_NETWORK_H_
#define PLATFORM_MEMORY_NETWORK_MEMORY_NETWORK_H_

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "platform/api/network.h"

namespace corvane {

struct CannedReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The body is handed over in pieces of at most this many bytes.
  size_t piece_size = 4096;
  // When not kNone the transfer fails with this error: before the head
  // when fail_after_bytes is 0, otherwise after that many body bytes.
  NetError failure = NetError::kNone;
  size_t fail_after_bytes = 0;
};

// One call made on the network.
struct NetworkCall {
  enum class Kind { kOpenStream, kDownloadToCache, kOpenCacheFile, kSend };
  Kind kind = Kind::kSend;
  // For kSend the whole request; otherwise url (or the cache path for
  // kOpenCacheFile) with method "GET".
  HttpRequest request;
};

class MemoryNetwork : public Network {
 public:
  explicit MemoryNetwork(std::string cache_folder = "/memory/cache");
  ~MemoryNetwork() override;

  // Replies for `url` from now on.
  void SetReply(const std::string& url, CannedReply reply);
  // Shorthand: status 200 with `body`.
  void SetBody(const std::string& url, std::string body);
  void RemoveReply(const std::string& url);

  // The cache path DownloadToCache gives for `url`.
  std::string CachePathFor(const std::string& url) const;
  // Content of a cache file; false when it does not exist.
  bool CacheContent(const std::string& path, std::string* content) const;
  // Puts a file into the cache as an earlier download would have.
  void PutCacheFile(const std::string& path, std::string content);
  // Holds / releases a cache file as another process would.
  void HoldCacheFile(const std::string& path);
  void ReleaseCacheFile(const std::string& path);
  // Makes every CacheFile::ReadAll fail (a read error of the disk).
  void FailCacheReads(bool fail);

  std::vector<NetworkCall> Calls() const;
  size_t CallCount(NetworkCall::Kind kind) const;
  void ClearCalls();

  // Network:
  std::unique_ptr<ByteStream> OpenStream(const std::string& url,
                                         NetResult* result) override;
  NetResult DownloadToCache(
      const std::string& url, std::string* cache_path,
      const TransferLimits& limits = TransferLimits()) override;
  std::unique_ptr<CacheFile> OpenCacheFileExclusive(
      const std::string& cache_path, NetResult* result) override;
  NetResult Send(const HttpRequest& request, HttpSink* sink) override;

 private:
  class MemoryStream;
  class MemoryCacheFile;

  // The reply for `url` and whether one exists; records nothing.
  bool FindReply(const std::string& url, CannedReply* reply) const;
  void Record(NetworkCall::Kind kind, const HttpRequest& request);
  void Release(const std::string& path);  // a MemoryCacheFile ends its hold

  const std::string folder_;
  mutable Mutex mutex_;
  std::map<std::string, CannedReply> replies_ GUARDED_BY(mutex_);
  std::map<std::string, std::string> cache_files_ GUARDED_BY(mutex_);
  std::multiset<std::string> holds_ GUARDED_BY(mutex_);
  bool fail_cache_reads_ GUARDED_BY(mutex_) = false;
  std::vector<NetworkCall> calls_ GUARDED_BY(mutex_);
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_NETWORK_MEMORY_NETWORK_H_
