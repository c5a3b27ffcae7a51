// The add-ons' service requests: whole text replies, plain and through the
// download cache, and the one-way GET notification of the sign-in add-on.
//
// Every function takes the Network it uses (the program's real one, a fake
// in tests) and keeps no state of its own. Thread contract: callable from
// any thread, as Network is; each call blocks its thread until the reply is
// complete (the logic adds no time-out to the network's own).
//
// Reply text: the bytes of the reply up to its first zero byte; everything
// from the first zero byte of the whole reply on is dropped.
//
// Failures are not told apart: a request that cannot be made, a reply with
// a non-2xx status (its body is an error page, not the document asked
// for) and a broken transfer all give false / the empty text.
#ifndef CORE_NET_SERVICE_REQUESTS_H_
#define CORE_NET_SERVICE_REQUESTS_H_

#include <string>
#include <string_view>

#include "platform/api/network.h"

namespace corvane {

// Bytes asked for per read of a reply stream.
inline constexpr size_t kFetchReadSize = 4095;
// The agent text of SendServiceGet.
inline constexpr char kServiceAgent[] = "Mozilla/4.0 (compatible)";

// Reads the reply of a GET of the absolute address `url` through a
// blocking stream and appends its text to *out. True when the reply was
// read to its end (or to its first zero byte). On false, *out may hold
// the bytes that arrived before the failure.
bool FetchUrlText(Network& network, std::u16string_view url, std::string* out);

// Downloads `url` into the download cache and returns the cache file's
// text. When the cache file cannot be opened (another process holds it),
// returns what FetchUrlText reads for `url` instead. The empty text on any
// failure.
std::string FetchUrlTextCached(Network& network, std::u16string_view url);

// Sends GET `path` (with its query) to the service host `service_host`
// ("scheme://host[:port]"; https for TLS) with the agent kServiceAgent,
// the one header "Content-Type: text/html", no cookies and no cached
// reply; reads the reply and discards it. Nothing is reported.
void SendServiceGet(Network& network, std::string_view service_host,
                    std::u16string_view path);

}  // namespace corvane

#endif  // CORE_NET_SERVICE_REQUESTS_H_
