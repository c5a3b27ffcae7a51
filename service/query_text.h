// Reading the query of a request target as the clients send it.
//
// The clients write some values without percent-encoding and some with
// it; a "+" is always a plus sign here (no client sends form-encoded
// spaces). Free functions; any thread may call.
#ifndef SERVICE_QUERY_TEXT_H_
#define SERVICE_QUERY_TEXT_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// Decodes %XX escapes (either case). nullopt when a "%" is not followed by
// two hex digits.
std::optional<std::string> PercentDecode(std::string_view text);

// Decoded key/value pairs of a query or form body, in their order.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Splits a raw query (without the "?") into decoded key/value pairs, in
// order; a part without "=" has the empty value, empty parts are skipped.
// nullopt when a key or value has a malformed escape.
std::optional<QueryPairs> ParseQuery(std::string_view query);

// The value of the first pair named key, or nullopt.
std::optional<std::string> QueryValue(const QueryPairs& pairs,
                                      std::string_view key);

// Percent-encodes every byte but A-Z a-z 0-9 - . _ ~ (for addresses the
// service writes).
std::string PercentEncode(std::string_view text);

}  // namespace corvane

#endif  // SERVICE_QUERY_TEXT_H_
