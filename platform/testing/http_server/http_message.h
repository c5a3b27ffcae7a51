// The request and reply types of the loopback HTTP server, and the parser of
// the requests it receives.
#ifndef PLATFORM_TESTING_HTTP_SERVER_HTTP_MESSAGE_H_
#define PLATFORM_TESTING_HTTP_SERVER_HTTP_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// One request as the server received it.
struct ServerRequest {
  std::string method;
  std::string target;   // as sent: path and query
  std::string path;     // target up to the first '?'
  std::string query;    // after the first '?' (without it); empty when none
  std::string version;  // "HTTP/1.1"
  // Header fields in order, names as the client wrote them.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // decoded (Content-Length or chunked)

  // The value of the last field named `name` (ASCII case-insensitive), or
  // nullptr.
  const std::string* Header(std::string_view name) const;
  // How many fields are named `name`.
  int HeaderCount(std::string_view name) const;
};

// Writes a generated body to the client.
class BodyWriter {
 public:
  virtual ~BodyWriter() = default;
  // False when the client is gone or the server is stopping.
  virtual bool Write(const char* data, size_t size) = 0;
};

// The reply a handler gives.
struct ServerResponse {
  int status = 200;
  std::string reason;  // empty: the usual phrase of `status`
  // Extra header fields. When they hold Content-Length or
  // Transfer-Encoding, the server adds neither itself.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Send `body` chunked ("Transfer-Encoding: chunked"), chunk_size bytes a
  // chunk.
  bool chunked = false;
  size_t chunk_size = 4096;
  // A generated body instead of `body`: called once on the connection's
  // thread. With body_length >= 0 it is sent with that Content-Length and
  // must write exactly that many bytes; otherwise it is sent chunked (each
  // Write one chunk). Returning false closes the connection.
  std::function<bool(BodyWriter&)> body_writer;
  int64_t body_length = -1;
  // Close the connection after this reply.
  bool close_connection = false;
  // Write only this many bytes of the body, then close the connection (a
  // transfer broken in the middle); -1: the whole body.
  int64_t cut_after = -1;
  // When not empty: these exact bytes are the whole reply, then the
  // connection closes (for malformed replies).
  std::string raw;
};

// The usual reason phrase of an HTTP status ("OK", "Not Found", ...).
std::string_view ReasonPhrase(int status);

// Parses one request from the front of `input`.
enum class ParseStatus {
  kNeedMore,  // incomplete; *head_complete tells whether the head is whole
  kComplete,  // *out holds the request; *consumed bytes were used
  kError,     // malformed or too large
};

// Limits of what the server accepts.
inline constexpr size_t kMaxRequestHead = 64 * 1024;
inline constexpr size_t kMaxRequestBody = 64 * 1024 * 1024;

ParseStatus ParseRequest(std::string_view input, ServerRequest* out,
                         size_t* consumed, bool* head_complete);

}  // namespace corvane

#endif  // PLATFORM_TESTING_HTTP_SERVER_HTTP_MESSAGE_H_
