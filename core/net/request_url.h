// Turning the add-ons' wide-text addresses into the bytes a request sends.
//
// Pure functions; callable from any thread.
#ifndef CORE_NET_REQUEST_URL_H_
#define CORE_NET_REQUEST_URL_H_

#include <string>
#include <string_view>

namespace corvane {

// Encodes a wide-text address (or path) as UTF-8 and percent-encodes the
// bytes a request line cannot carry: non-ASCII bytes, controls, space and
// DEL ("%E2%82%AC", "%20"). Everything else, '%' included, stays as it is,
// so an already encoded address is unchanged. The text ends at its first
// zero character. False (and *out empty) for empty or invalid UTF-16.
bool EncodeRequestUrl(std::u16string_view wide, std::string* out);

// The absolute address of `path` (encoded bytes, with query) on the host
// `host` ("scheme://host[:port]", a trailing '/' allowed). A path without
// a leading '/' gets one. Empty when `host` is empty.
std::string ServiceUrl(std::string_view host, std::string_view path);

}  // namespace corvane

#endif  // CORE_NET_REQUEST_URL_H_
