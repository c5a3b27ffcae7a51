/*
 * Percent-decodes and splits query strings, and percent-encodes text. ParseQuery cuts the query at
 * each "&" and splits each part at its first "=". It runs both halves through PercentDecode, and
 * the first bad escape fails the whole query. QueryValue then scans the resulting pairs in order.
 */
#include "service/query_text.h"

namespace corvane {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two characters must follow the "%". For "bad%2", i is 3 and the size is 5, so decoding
    // fails.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = HexValue(text[i + 1]);
    int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::optional<QueryPairs> ParseQuery(std::string_view query) {
  QueryPairs pairs;
  size_t start = 0;
  // The <= lets the empty part after a trailing "&" be reached and skipped. An empty query gives
  // no pairs.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view part = query.substr(start, end - start);
    if (!part.empty()) {
      size_t eq = part.find('=');
      // With no "=", substr(0, npos) takes the whole part as the key.
      std::optional<std::string> key = PercentDecode(part.substr(0, eq));
      std::optional<std::string> value =
          PercentDecode(eq == std::string_view::npos ? std::string_view()
                                                     : part.substr(eq + 1));
      if (!key || !value) return std::nullopt;
      pairs.emplace_back(std::move(*key), std::move(*value));
    }
    start = end + 1;
  }
  return pairs;
}

std::optional<std::string> QueryValue(const QueryPairs& pairs,
                                      std::string_view key) {
  for (const auto& [k, v] : pairs) {
    // With repeated keys, the first occurrence wins.
    if (k == key) return v;
  }
  return std::nullopt;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                 c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // c is unsigned, so both indexes fall in 0 to 15.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace corvane
