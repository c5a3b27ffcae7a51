/*
 * Runs one HTTP GET on the caller's thread through a libcurl multi handle and hands the body out
 * through blocking Read calls. Open sets up the easy handle and registers OnHeader and OnWrite
 * with the stream as their user pointer. It then pumps until ReplyHeadParser holds a complete
 * final head or libcurl ends the transfer. Read drains buffer_ from offset_ and calls Pump only
 * when nothing is left. OnWrite appends libcurl's pieces and pauses the transfer once kMaxBuffered
 * unread bytes wait; Read resumes it when the buffer runs dry, and Pump records done_ and error_
 * when libcurl reports the end.
 */
#include "platform/linux/curl_network/curl_stream.h"

#include <algorithm>
#include <cstring>

namespace corvane {

CurlStream::CurlStream() { error_buffer_[0] = '\0'; }

// The destructor never pumps, so a stream destroyed mid-transfer fetches none of the remaining
// body; the easy handle leaves the multi handle before either is cleaned up.
CurlStream::~CurlStream() {
  if (multi_ != nullptr && easy_ != nullptr) {
    curl_multi_remove_handle(multi_, easy_);
  }
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
}

std::unique_ptr<CurlStream> CurlStream::Open(const std::string& url,
                                             const TransferOptions& options,
                                             NetResult* result) {
  *result = NetResult();
  // The address is checked before libcurl is touched, so a bad one fails with kBadRequest and no
  // handles exist.
  if (!CheckUrl(url, result)) return nullptr;
  EnsureCurlInitialized();
  // The stream lives on the heap and its address is given to libcurl as callback data, so the
  // object must not move while the handles exist.
  std::unique_ptr<CurlStream> stream(new CurlStream());
  stream->easy_ = curl_easy_init();
  stream->multi_ = curl_multi_init();
  // On any failure nullptr is returned and the unique_ptr releases whichever handles were created.
  if (stream->easy_ == nullptr || stream->multi_ == nullptr ||
      !ConfigureTransfer(stream->easy_, url, options, stream->error_buffer_) ||
      curl_easy_setopt(stream->easy_, CURLOPT_HTTPGET, 1L) != CURLE_OK ||
      curl_easy_setopt(stream->easy_, CURLOPT_HEADERFUNCTION, &OnHeader) !=
          CURLE_OK ||
      curl_easy_setopt(stream->easy_, CURLOPT_HEADERDATA, stream.get()) !=
          CURLE_OK ||
      curl_easy_setopt(stream->easy_, CURLOPT_WRITEFUNCTION, &OnWrite) !=
          CURLE_OK ||
      curl_easy_setopt(stream->easy_, CURLOPT_WRITEDATA, stream.get()) !=
          CURLE_OK ||
      curl_multi_add_handle(stream->multi_, stream->easy_) != CURLM_OK) {
    result->error = NetError::kTransfer;
    result->message = "cannot set up the transfer";
    return nullptr;
  }
  while (!stream->head_parser_.complete() && !stream->done_) stream->Pump();
  // The transfer ended without a final head: libcurl's error if it gave one, else a
  // weird-server-reply result.
  if (!stream->head_parser_.complete()) {
    *result = stream->error_.ok()
                  ? ResultFromCurl(CURLE_WEIRD_SERVER_REPLY, nullptr, 0)
                  : stream->error_;
    return nullptr;
  }
  const int status = stream->head_parser_.head().status;
  result->http_status = status;
  // A non-2xx final status discards the stream and its body, e.g. 404 gives kHttpStatus with
  // http_status 404.
  if (status < 200 || status > 299) {
    result->error = NetError::kHttpStatus;
    result->message = "HTTP status " + std::to_string(status);
    return nullptr;
  }
  return stream;
}

void CurlStream::Pump() {
  // Waits for socket activity or libcurl's own next timer (at most 1 s, so
  // libcurl's time-outs are checked), then lets libcurl work.
  curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  int running = 0;
  CURLMcode code = curl_multi_perform(multi_, &running);
  int queued = 0;
  // The queue is drained in full; the status of the head seen so far is recorded with libcurl's
  // result.
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
      done_ = true;
      error_ = ResultFromCurl(message->data.result, error_buffer_,
                              head_parser_.head().status);
    }
  }
  // A multi-handle failure also ends the stream, so Read cannot loop forever waiting for data.
  if (code != CURLM_OK && !done_) {
    done_ = true;
    error_.error = NetError::kTransfer;
    error_.message = curl_multi_strerror(code);
  }
}

StreamRead CurlStream::Read(char* buffer, size_t capacity) {
  StreamRead read;
  // Until unread bytes exist: first resume a paused transfer, since resuming may call OnWrite at
  // once, then report end or error, else pump.
  while (offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
    if (paused_) {
      paused_ = false;
      curl_easy_pause(easy_, CURLPAUSE_CONT);  // may deliver data at once
      continue;
    }
    if (done_) {
      read.status = error_.ok() ? StreamStatus::kEnd : StreamStatus::kError;
      return read;
    }
    Pump();
  }
  read.bytes = std::min(capacity, buffer_.size() - offset_);
  std::memcpy(buffer, buffer_.data() + offset_, read.bytes);
  offset_ += read.bytes;
  // kEnd comes with the last bytes only when nothing more can arrive; otherwise read keeps its
  // default status.
  if (offset_ == buffer_.size() && done_ && !paused_ && error_.ok()) {
    read.status = StreamStatus::kEnd;
  }
  return read;
}

// Header lines of every reply, interim and redirect ones included, go to the parser, which picks
// out the final head.
size_t CurlStream::OnHeader(char* data, size_t size, size_t count, void* self) {
  static_cast<CurlStream*>(self)->head_parser_.AddLine(
      std::string_view(data, size * count));
  return size * count;
}

size_t CurlStream::OnWrite(char* data, size_t size, size_t count, void* self) {
  auto* stream = static_cast<CurlStream*>(self);
  size_t bytes = size * count;
  // The check counts bytes already waiting, so buffer_ can exceed kMaxBuffered by one piece; a
  // paused piece is delivered again after resuming.
  if (stream->buffer_.size() - stream->offset_ >= kMaxBuffered) {
    stream->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  stream->buffer_.append(data, bytes);
  return bytes;
}

}  // namespace corvane
