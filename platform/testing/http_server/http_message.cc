/*
 * Parses one HTTP/1.x request from the front of a buffer that may still be filling. ParseRequest
 * first looks for the blank line that ends the head, ParseHead splits the request line and header
 * fields, and the body is then either decoded from chunks or read as Content-Length bytes. The
 * status says whether more input is needed, and on success how many bytes the request used, so the
 * caller can drop them and parse the next request. Header names are compared ASCII
 * case-insensitively.
 */
#include "platform/testing/http_server/http_message.h"

#include <charconv>

namespace corvane {
namespace {

// Only A to Z are folded, so any other byte must match exactly.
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

// Strips only spaces and tabs, from both ends.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// Parses the request line and the header fields of `head` (without the
// blank line).
bool ParseHead(std::string_view head, ServerRequest* out) {
  size_t line_end = head.find("\r\n");
  // With no CRLF in head, find gives npos and the whole head becomes the request line.
  std::string_view line = head.substr(0, line_end);
  size_t sp1 = line.find(' ');
  // The request line needs two spaces with text before each: for GET /a?b=1 HTTP/1.1, sp1 is 3 and
  // sp2 is 10, giving target /a?b=1, path /a and query b=1.
  if (sp1 == std::string_view::npos || sp1 == 0) return false;
  size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return false;
  out->method = std::string(line.substr(0, sp1));
  out->target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  out->version = std::string(line.substr(sp2 + 1));
  // The version only has to start with HTTP/; the rest is not checked.
  if (out->version.rfind("HTTP/", 0) != 0) return false;
  size_t q = out->target.find('?');
  out->path = out->target.substr(0, q);
  out->query = q == std::string::npos ? "" : out->target.substr(q + 1);

  out->headers.clear();
  size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string_view::npos) end = head.size();
    std::string_view field = head.substr(pos, end - pos);
    pos = end + 2;
    size_t colon = field.find(':');
    // A line without a colon, or one that starts with a colon, makes the whole head invalid; the
    // value keeps its inner spaces.
    if (colon == std::string_view::npos || colon == 0) return false;
    out->headers.emplace_back(std::string(field.substr(0, colon)),
                              std::string(Trim(field.substr(colon + 1))));
  }
  return true;
}

bool ParseDecimal(std::string_view text, uint64_t* value) {
  if (text.empty()) return false;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), *value, 10);
  // Empty text, overflow and trailing characters are rejected, so 12a fails while 012 gives 12.
  return ec == std::errc() && end == text.data() + text.size();
}

// Decodes a chunked body starting at input[pos]. Returns kComplete with
// *next set past the last chunk's trailer.
ParseStatus DecodeChunked(std::string_view input, size_t pos, std::string* body,
                          size_t* next) {
  body->clear();
  for (;;) {
    size_t line_end = input.find("\r\n", pos);
    if (line_end == std::string_view::npos) return ParseStatus::kNeedMore;
    std::string_view size_text = input.substr(pos, line_end - pos);
    // Chunk extensions after a semicolon are ignored, and the hex size is trimmed.
    size_t ext = size_text.find(';');
    if (ext != std::string_view::npos) size_text = size_text.substr(0, ext);
    size_text = Trim(size_text);
    uint64_t size = 0;
    auto [end, ec] = std::from_chars(
        size_text.data(), size_text.data() + size_text.size(), size, 16);
    if (size_text.empty() || ec != std::errc() ||
        end != size_text.data() + size_text.size()) {
      return ParseStatus::kError;
    }
    // The limit applies to the total decoded body, not to each chunk.
    if (body->size() + size > kMaxRequestBody) return ParseStatus::kError;
    pos = line_end + 2;
    if (size == 0) {
      // Trailer fields until a blank line.
      for (;;) {
        // Trailer lines are skipped, not stored; the request ends after the first empty line.
        size_t t_end = input.find("\r\n", pos);
        if (t_end == std::string_view::npos) return ParseStatus::kNeedMore;
        bool blank = t_end == pos;
        pos = t_end + 2;
        if (blank) {
          *next = pos;
          return ParseStatus::kComplete;
        }
      }
    }
    // Waits until the payload and its CRLF are all there. For 4\r\nWiki\r\n0\r\n\r\n from 0: size
    // 4, payload at 3, pos becomes 9, then the zero chunk and the blank line set *next to 14.
    if (input.size() < pos + size + 2) return ParseStatus::kNeedMore;
    body->append(input.substr(pos, size));
    if (input.substr(pos + size, 2) != "\r\n") return ParseStatus::kError;
    pos += size + 2;
  }
}

}  // namespace

const std::string* ServerRequest::Header(std::string_view name) const {
  // Scanning goes on to the end, so the last matching field wins.
  const std::string* found = nullptr;
  for (const auto& [field, value] : headers) {
    if (SameAsciiNoCase(field, name)) found = &value;
  }
  return found;
}

int ServerRequest::HeaderCount(std::string_view name) const {
  int count = 0;
  for (const auto& field : headers) {
    if (SameAsciiNoCase(field.first, name)) ++count;
  }
  return count;
}

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
  }
  // Codes not listed get the generic phrase Status.
  return "Status";
}

ParseStatus ParseRequest(std::string_view input, ServerRequest* out,
                         size_t* consumed, bool* head_complete) {
  *head_complete = false;
  // Nothing is kept between calls: each one parses from the start of input, so the head is parsed
  // again whenever more bytes arrive.
  size_t head_end = input.find("\r\n\r\n");
  if (head_end == std::string_view::npos) {
    // Without a blank line yet, a buffer already larger than kMaxRequestHead can never become a
    // valid head.
    return input.size() > kMaxRequestHead ? ParseStatus::kError
                                          : ParseStatus::kNeedMore;
  }
  if (head_end > kMaxRequestHead) return ParseStatus::kError;
  if (!ParseHead(input.substr(0, head_end), out)) return ParseStatus::kError;
  *head_complete = true;
  // head_complete is set before the body is looked at, so a caller getting kNeedMore can already
  // act on the headers, such as Expect.
  size_t body_start = head_end + 4;

  const std::string* encoding = out->Header("Transfer-Encoding");
  // Chunked transfer coding takes precedence over Content-Length; *consumed is set only when
  // decoding completes.
  if (encoding != nullptr && SameAsciiNoCase(*encoding, "chunked")) {
    size_t next = 0;
    ParseStatus status = DecodeChunked(input, body_start, &out->body, &next);
    if (status == ParseStatus::kComplete) *consumed = next;
    return status;
  }
  // Any other transfer coding is rejected.
  if (encoding != nullptr) return ParseStatus::kError;

  uint64_t length = 0;
  if (const std::string* text = out->Header("Content-Length")) {
    // Content-Length must appear once, be plain decimal and not exceed kMaxRequestBody; with
    // neither field the body is empty.
    if (out->HeaderCount("Content-Length") != 1 ||
        !ParseDecimal(*text, &length) || length > kMaxRequestBody) {
      return ParseStatus::kError;
    }
  }
  // body_start never exceeds input.size(), because the four-byte terminator lies within input, so
  // the subtraction cannot wrap.
  if (input.size() - body_start < length) return ParseStatus::kNeedMore;
  out->body = std::string(input.substr(body_start, length));
  *consumed = body_start + length;
  return ParseStatus::kComplete;
}

}  // namespace corvane
