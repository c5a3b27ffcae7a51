/*
 * Checks the text of single setting values by kind and resolves path values. The local helpers
 * compare characters as ASCII ranges, so results do not depend on the locale. SplitHostPort splits
 * host[:port] and validates the host with IsHostName or IsBracketedIpv6, while ParsePort bounds
 * the port. CheckHostValue and CheckListenValue both build on that split and differ in what must
 * surround it and in the lowest port they accept.
 */
#include "platform/config/setting_values.h"

#include <charconv>
#include <cmath>

namespace corvane {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A host name or IPv4 address: dot-separated non-empty labels of letters,
// digits and '-'.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  size_t label = 0;
  for (char c : host) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (IsAlnum(c) || c == '-') {
      ++label;
    } else {
      return false;
    }
  }
  return label != 0;
}

bool IsBracketedIpv6(std::string_view host) {
  // "[::]" is the shortest accepted form. Requiring a ':' rejects bracketed dots and digits alone,
  // such as "[1.2]".
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') {
    return false;
  }
  for (char c : host.substr(1, host.size() - 2)) {
    if (!IsHexDigit(c) && c != ':' && c != '.') return false;
  }
  return host.find(':') != std::string_view::npos;
}

// Parses a decimal port of at most five digits into [min_port, 65535].
bool ParsePort(std::string_view text, int min_port) {
  // At most five digits keeps the int far from overflow, since 99999 is the largest value
  // computed. "65536" fails the range, and "0" passes only when min_port is 0.
  if (text.empty() || text.size() > 5) return false;
  int port = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    port = port * 10 + (c - '0');
  }
  return port >= min_port && port <= 65535;
}

// Splits "host[:port]" with a bracketed IPv6 host allowed. *has_port tells
// whether a ':' followed the host.
bool SplitHostPort(std::string_view text, std::string_view* host,
                   std::string_view* port, bool* has_port) {
  size_t host_end;
  // A bracketed host ends just after ']', so the colons inside IPv6 are not taken as the
  // separator. Otherwise the first ':' splits, and "a:b:c" leaves port "b:c" for ParsePort to
  // reject.
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host_end = close + 1;
  } else {
    host_end = text.find(':');
    if (host_end == std::string_view::npos) host_end = text.size();
  }
  *host = text.substr(0, host_end);
  std::string_view rest = text.substr(host_end);
  *has_port = !rest.empty();
  if (*has_port) {
    // Text after ']' must start with ':', so "[::1]x" fails.
    if (rest.front() != ':') return false;
    *port = rest.substr(1);
  } else {
    *port = {};
  }
  // Only the host is validated here; each caller checks the port.
  return IsHostName(*host) || IsBracketedIpv6(*host);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool CheckHostValue(std::string_view value, std::string* normalized,
                    std::string* why) {
  const std::string_view kShape =
      "is not scheme://host[:port] (http or https, no path)";
  size_t sep = value.find("://");
  if (sep == std::string_view::npos) {
    *why = std::string(kShape);
    return false;
  }
  std::string scheme = Lower(value.substr(0, sep));
  if (scheme != "http" && scheme != "https") {
    *why = "scheme must be http or https";
    return false;
  }
  std::string_view authority = value.substr(sep + 3);
  if (authority.find_first_of("/?#") != std::string_view::npos) {
    *why = "must not have a path, query or trailing '/'";
    return false;
  }
  if (authority.find('@') != std::string_view::npos) {
    *why = "must not have a user part";
    return false;
  }
  std::string_view host, port;
  bool has_port = false;
  if (!SplitHostPort(authority, &host, &port, &has_port)) {
    *why = std::string(kShape);
    return false;
  }
  if (has_port && !ParsePort(port, 1)) {
    *why = "port must be a number from 1 to 65535";
    return false;
  }
  *normalized = scheme + "://" + std::string(authority);
  return true;
}

bool CheckListenValue(std::string_view value, std::string* why) {
  std::string_view host, port;
  bool has_port = false;
  // Unlike a host value, a listen value needs a port, and 0 is accepted.
  if (!SplitHostPort(value, &host, &port, &has_port) || !has_port) {
    *why = "is not host:port";
    return false;
  }
  if (!ParsePort(port, 0)) {
    *why = "port must be a number from 0 to 65535";
    return false;
  }
  return true;
}

bool CheckNumberValue(std::string_view value, std::string* why) {
  double number = 0;
  const char* end = value.data() + value.size();
  // Fixed format rejects exponents. from_chars skips no leading spaces and takes no '+', so " 1"
  // and "+1" fail. ptr must reach the end, so "1x" fails, and isfinite rejects "inf" and "nan".
  auto [ptr, ec] =
      std::from_chars(value.data(), end, number, std::chars_format::fixed);
  if (value.empty() || ec != std::errc() || ptr != end ||
      !std::isfinite(number) || number <= 0) {
    *why = "must be a number greater than zero";
    return false;
  }
  return true;
}

std::string ResolvePathValue(std::string_view value,
                             std::string_view base_folder,
                             std::string_view home) {
  // With home "/home/u", "~" gives "/home/u" and "~/k" gives "/home/u/k". "~user" is not special
  // and falls through to the relative branch.
  if (value == "~" || value.starts_with("~/")) {
    return std::string(home) + std::string(value.substr(1));
  }
  if (value.starts_with('/') || base_folder.empty()) return std::string(value);
  // With base "/etc/app", "keys/a.der" gives "/etc/app/keys/a.der"; a base that already ends in
  // '/' gets no second slash.
  std::string out(base_folder);
  if (!out.ends_with('/')) out += '/';
  out += value;
  return out;
}

}  // namespace corvane
