// CurlStream: the blocking byte stream of Network::OpenStream on libcurl.
//
// The transfer runs on the caller's thread through a libcurl multi handle:
// Read drives it only while no received bytes are waiting, and the
// transfer is paused while more than kMaxBuffered bytes wait, so memory
// stays small whatever the reply's size.
//
// Owned by the caller of OpenStream; used by one thread at a time.
#ifndef PLATFORM_LINUX_CURL_NETWORK_CURL_STREAM_H_
#define PLATFORM_LINUX_CURL_NETWORK_CURL_STREAM_H_

#include <curl/curl.h>

#include <memory>
#include <string>

#include "platform/api/network.h"
#include "platform/linux/curl_network/curl_transfer.h"
#include "platform/linux/curl_network/reply_head_parser.h"

namespace corvane {

class CurlStream : public ByteStream {
 public:
  static constexpr size_t kMaxBuffered = 256 * 1024;

  // Starts a GET of `url` and waits for the final reply's head. Null (and
  // *result filled) on failure or a non-2xx status.
  static std::unique_ptr<CurlStream> Open(const std::string& url,
                                          const TransferOptions& options,
                                          NetResult* result);
  ~CurlStream() override;

  StreamRead Read(char* buffer, size_t capacity) override;
  NetResult error() const override { return error_; }

 private:
  CurlStream();
  // Lets libcurl work once, waiting for the socket when nothing is ready.
  void Pump();
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnWrite(char* data, size_t size, size_t count, void* self);

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE];
  ReplyHeadParser head_parser_{true};
  std::string buffer_;  // received bytes not read yet, from offset_ on
  size_t offset_ = 0;
  bool paused_ = false;
  bool done_ = false;
  NetResult error_;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_CURL_NETWORK_CURL_STREAM_H_
