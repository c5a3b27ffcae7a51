/*
 * Runs one of the two address patterns over a text with the chosen engine and copies each captured
 * group into that pattern's match struct. SearchAddress gets the regex object for the engine and
 * pattern, and Cut turns each group's offsets back into a string. The public functions keep no
 * state between calls.
 */
#include "core/address/address_match.h"

#include "core/address/address_patterns.h"

namespace corvane {
namespace {

// Searches text; on a match, *spans holds the groups.
bool SearchAddress(std::u16string_view text, AddressEngine engine,
                   AddressPattern pattern, AddressSpans* spans) {
  // Any outcome other than kMatch counts as no match, including the engine giving up, so callers
  // get nullopt in both cases.
  return GetAddressRegex(engine, pattern).Search(text, spans) ==
         SearchOutcome::kMatch;
}

std::u16string Cut(std::u16string_view text, const GroupSpan& span) {
  if (!span.matched) return std::u16string();
  return std::u16string(text.substr(span.begin, span.end - span.begin));
}

}  // namespace

std::optional<KyxAddressMatch> MatchKyxAddress(std::u16string_view text,
                                               AddressEngine engine) {
  AddressSpans g;
  if (!SearchAddress(text, engine, AddressPattern::kKyx, &g)) {
    return std::nullopt;
  }
  KyxAddressMatch m;
  m.position = g[0].begin;
  m.address = Cut(text, g[kKyxSchemeHostPath]);
  m.host_path = Cut(text, g[kKyxHostPath]);
  m.host = Cut(text, g[kKyxHost]);
  m.label = Cut(text, g[kKyxLabel]);
  m.domain = Cut(text, g[kKyxDomain]);
  m.ending = Cut(text, g[kKyxEnding]);
  m.query = Cut(text, g[kKyxQuery]);
  return m;
}

std::optional<VeyAddressMatch> MatchVeyAddress(std::u16string_view text,
                                               AddressEngine engine) {
  AddressSpans g;
  if (!SearchAddress(text, engine, AddressPattern::kVey, &g)) {
    return std::nullopt;
  }
  VeyAddressMatch m;
  m.position = g[0].begin;
  m.host_port_path = Cut(text, g[kVeyHostPortPath]);
  m.host_port = Cut(text, g[kVeyHostPort]);
  m.label = Cut(text, g[kVeyLabel]);
  m.domain = Cut(text, g[kVeyDomain]);
  m.ending = Cut(text, g[kVeyEnding]);
  m.colon_port = Cut(text, g[kVeyColonPort]);
  m.port = Cut(text, g[kVeyPort]);
  m.query = Cut(text, g[kVeyQuery]);
  return m;
}

}  // namespace corvane
