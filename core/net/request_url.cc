/*
 * Turns wide-text addresses into request bytes. EncodeRequestUrl cuts the text at its first zero
 * character, converts it to UTF-8 and percent-encodes bytes outside 0x21..0x7E. ServiceUrl joins a
 * host and an already encoded path with one slash between them.
 */
#include "core/net/request_url.h"

#include "core/text/text_convert.h"

namespace corvane {

bool EncodeRequestUrl(std::u16string_view wide, std::string* out) {
  out->clear();
  size_t zero = wide.find(u'\0');
  if (zero != std::u16string_view::npos) wide = wide.substr(0, zero);
  std::string utf8;
  if (wide.empty() || !EncodeUtf8(wide, &utf8)) return false;
  static constexpr char kHex[] = "0123456789ABCDEF";
  out->reserve(utf8.size());
  for (char c : utf8) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Each byte of a multi-byte UTF-8 sequence is at least 0x80, so "é" (C3 A9) becomes "%C3%A9",
    // and space becomes "%20".
    if (byte <= 0x20 || byte >= 0x7f) {
      out->push_back('%');
      out->push_back(kHex[byte >> 4]);
      out->push_back(kHex[byte & 15]);
    } else {
      out->push_back(c);
    }
  }
  return true;
}

std::string ServiceUrl(std::string_view host, std::string_view path) {
  while (!host.empty() && host.back() == '/') host.remove_suffix(1);
  if (host.empty()) return std::string();
  std::string url(host);
  if (path.empty() || path.front() != '/') url.push_back('/');
  url.append(path);
  return url;
}

}  // namespace corvane
