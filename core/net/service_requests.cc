/*
 * Runs the add-ons' service requests over a Network the caller gives, and each one first encodes
 * its wide address with EncodeRequestUrl, giving up if that fails. FetchUrlText pulls a blocking
 * stream in fixed-size reads into the caller's string. FetchUrlTextCached downloads into the cache
 * and reads the file back, falling back to FetchUrlText only when the file cannot be opened.
 * SendServiceGet builds one GET whose reply a sink discards.
 */
#include "core/net/service_requests.h"

#include <cstring>

#include "core/net/request_url.h"

namespace corvane {
namespace {

// Throws the reply away as it arrives.
class DiscardSink : public HttpSink {
 public:
  bool OnData(const char*, size_t) override { return true; }
};

}  // namespace

bool FetchUrlText(Network& network, std::u16string_view url, std::string* out) {
  std::string address;
  if (out == nullptr || !EncodeRequestUrl(url, &address)) return false;
  NetResult result;
  std::unique_ptr<ByteStream> stream = network.OpenStream(address, &result);
  if (stream == nullptr) return false;
  char buffer[kFetchReadSize];
  for (;;) {
    StreamRead read = stream->Read(buffer, sizeof buffer);
    if (read.bytes > 0) {
      // The search runs per read, but returning at the first zero ends the whole reply: with
      // 4-byte reads of "ab\0cdefgh" the first read finds the zero at offset 2, and "ab" is
      // appended.
      const void* zero = std::memchr(buffer, '\0', read.bytes);
      if (zero != nullptr) {
        // The text ends here; the rest of the reply is not needed.
        out->append(buffer, static_cast<const char*>(zero) - buffer);
        return true;
      }
      out->append(buffer, read.bytes);
    }
    // The bytes of this read are appended before the status is checked, so data arriving together
    // with kEnd or kError stays in *out.
    switch (read.status) {
      case StreamStatus::kMore:
        break;
      case StreamStatus::kEnd:
        return true;
      case StreamStatus::kError:
        return false;
    }
  }
}

std::string FetchUrlTextCached(Network& network, std::u16string_view url) {
  std::string address;
  if (!EncodeRequestUrl(url, &address)) return std::string();
  std::string cache_path;
  if (!network.DownloadToCache(address, &cache_path).ok()) {
    return std::string();
  }
  NetResult result;
  std::unique_ptr<CacheFile> file =
      network.OpenCacheFileExclusive(cache_path, &result);
  if (file == nullptr) {
    std::string text;
    return FetchUrlText(network, url, &text) ? text : std::string();
  }
  std::string text;
  if (!file->ReadAll(&text)) return std::string();
  text.resize(std::strlen(text.c_str()));  // up to the first zero byte
  return text;
}

void SendServiceGet(Network& network, std::string_view service_host,
                    std::u16string_view path) {
  std::string encoded_path;
  if (!EncodeRequestUrl(path, &encoded_path)) return;
  HttpRequest request;
  request.method = "GET";
  request.url = ServiceUrl(service_host, encoded_path);
  if (request.url.empty()) return;
  request.headers = {"Content-Type: text/html"};
  request.user_agent = kServiceAgent;
  request.no_cache = true;
  request.no_cookies = true;
  DiscardSink sink;
  network.Send(request, &sink);
}

}  // namespace corvane
