// ReplyHeadParser: follows the header lines of one transfer, as libcurl
// hands them over (every reply: informational 1xx, redirects, the final
// one), and tells when the final reply's head is complete.
//
// Owned by one transfer; used on the transfer's thread only.
#ifndef PLATFORM_LINUX_CURL_NETWORK_REPLY_HEAD_PARSER_H_
#define PLATFORM_LINUX_CURL_NETWORK_REPLY_HEAD_PARSER_H_

#include <string_view>

#include "platform/api/network.h"

namespace corvane {

class ReplyHeadParser {
 public:
  // `follows_redirects`: a 3xx reply with a Location field is followed by
  // the transfer, so its head is not the final one.
  explicit ReplyHeadParser(bool follows_redirects)
      : follows_redirects_(follows_redirects) {}

  // Takes one header line (with or without its CRLF). Returns true exactly
  // when this line (the blank line) completed the final reply's head.
  bool AddLine(std::string_view line);

  bool complete() const { return complete_; }
  const HttpReplyHead& head() const { return head_; }

 private:
  bool follows_redirects_;
  bool complete_ = false;
  bool in_head_ = false;
  HttpReplyHead head_;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_CURL_NETWORK_REPLY_HEAD_PARSER_H_
