/*
 * Turns the header lines libcurl hands over, one per call, into the final reply's HttpReplyHead. A
 * status line starts a new head and discards any earlier one. Name/value lines are then collected
 * until the blank line. At that point 1xx heads are dropped, as are 3xx heads with Location when
 * redirects are followed, and the parser waits for the next reply. AddLine returns true once, when
 * the final head completes, and ignores every line after.
 */
#include "platform/linux/curl_network/reply_head_parser.h"

#include <charconv>
#include <string>

namespace corvane {
namespace {

// Strips spaces and tabs at the front, and also CR and LF at the back, where libcurl's lines end.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' ||
                        s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// "HTTP/1.1 200 OK" or "HTTP/2 200" -> 200; 0 when not a status line.
int ParseStatusLine(std::string_view line) {
  if (line.substr(0, 5) != "HTTP/") return 0;
  size_t space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  // The three characters after the first space must all be digits: "HTTP/1.1 200 OK" gives 200,
  // "HTTP/1.1 20" gives 0.
  std::string_view code = line.substr(space + 1, 3);
  int status = 0;
  auto [end, ec] =
      std::from_chars(code.data(), code.data() + code.size(), status);
  if (ec != std::errc() || end != code.data() + code.size() || status < 100 ||
      status > 999) {
    return 0;
  }
  return status;
}

int64_t ContentLength(const HttpReplyHead& head) {
  // A malformed value or a repeated Content-Length gives -1: "12" alone gives 12, "12" twice gives
  // -1, "+5" or "" gives -1.
  int64_t value = -1;
  int count = 0;
  for (const auto& [name, text] : head.headers) {
    // 14 is the length of "content-length", so other names skip the lowering.
    if (name.size() != 14) continue;
    std::string lower;
    for (char c : name) {
      lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                           : c);
    }
    if (lower != "content-length") continue;
    ++count;
    int64_t parsed = 0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), parsed);
    value = (ec == std::errc() && end == text.data() + text.size() &&
             !text.empty() && parsed >= 0)
                ? parsed
                : -1;
  }
  return count == 1 ? value : -1;
}

}  // namespace

bool ReplyHeadParser::AddLine(std::string_view line) {
  if (complete_) return false;
  std::string_view text = Trim(line);
  if (!in_head_) {
    int status = ParseStatusLine(text);
    if (status == 0) return false;  // not a reply's first line: ignored
    head_ = HttpReplyHead();
    head_.status = status;
    in_head_ = true;
    return false;
  }
  if (!text.empty()) {
    size_t colon = text.find(':');
    // Non-blank lines without a colon are dropped.
    if (colon == std::string_view::npos) return false;
    head_.headers.emplace_back(std::string(Trim(text.substr(0, colon))),
                               std::string(Trim(text.substr(colon + 1))));
    return false;
  }
  // The blank line ends this reply's head.
  in_head_ = false;
  if (head_.status < 200) return false;  // informational: another follows
  if (follows_redirects_ && head_.status >= 300 && head_.status < 400 &&
      head_.Find("Location") != nullptr) {
    return false;  // the transfer follows it
  }
  head_.content_length = ContentLength(head_);
  complete_ = true;
  return true;
}

}  // namespace corvane
