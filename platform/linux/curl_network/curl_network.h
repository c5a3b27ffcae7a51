// CurlNetwork: the real Network, on libcurl.
//
// Behaviour that stands in for the platform's defaults:
//  - TLS: the peer's certificate chain and host name are always verified,
//    against the system's CA bundle (or TransferOptions::ca_file).
//  - Time-outs: connecting may take 60 s; a transfer that moves less than
//    1 byte/s for 60 s in a row is abandoned (kTimedOut); no limit on the
//    total time unless the request sets one (HttpRequest::deadline_ms,
//    CURLOPT_TIMEOUT_MS; see curl_transfer.h).
//  - Redirects: followed, at most 10, only to http:// and https://.
//  - Proxy: from the environment (http_proxy, https_proxy, no_proxy), as
//    libcurl reads it.
//  - No cookie store and no local HTTP cache: every request goes to the
//    server and neither sends nor keeps cookies.
//  - The download cache is CacheFolder (cache_folder.h) in the folder given
//    at construction (the settings' cache folder).
//
// Ownership and threads: programs create one and hand it to the logic by
// reference. Every member may be called from any thread at the same time;
// each call uses its own libcurl handle and shares nothing mutable.
#ifndef PLATFORM_LINUX_CURL_NETWORK_CURL_NETWORK_H_
#define PLATFORM_LINUX_CURL_NETWORK_CURL_NETWORK_H_

#include <memory>
#include <string>

#include "platform/api/network.h"
#include "platform/linux/curl_network/cache_folder.h"
#include "platform/linux/curl_network/curl_transfer.h"

namespace corvane {

class CurlNetwork : public Network {
 public:
  explicit CurlNetwork(std::string cache_folder,
                       TransferOptions options = TransferOptions());

  std::unique_ptr<ByteStream> OpenStream(const std::string& url,
                                         NetResult* result) override;
  NetResult DownloadToCache(
      const std::string& url, std::string* cache_path,
      const TransferLimits& limits = TransferLimits()) override;
  std::unique_ptr<CacheFile> OpenCacheFileExclusive(
      const std::string& cache_path, NetResult* result) override;
  NetResult Send(const HttpRequest& request, HttpSink* sink) override;

  const CacheFolder& cache() const { return cache_; }

 private:
  CacheFolder cache_;
  TransferOptions options_;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_CURL_NETWORK_CURL_NETWORK_H_
