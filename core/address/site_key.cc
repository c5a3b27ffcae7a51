#include "core/address/site_key.h"

#include <utility>

#include "core/text/text_case.h"

namespace corvane {

std::optional<std::u16string> FindKyxSiteKey(std::u16string_view address,
                                             AddressEngine engine) {
  std::optional<KyxAddressMatch> match =
      MatchKyxAddress(AsciiLower(address), engine);
  if (!match) return std::nullopt;
  return std::move(match->address);
}

std::u16string LowerVeyAddress(std::u16string_view address) {
  return UnicodeLower(address);
}

std::optional<VeySiteKeys> FindVeySiteKeysLowered(std::u16string_view lowered,
                                                  AddressEngine engine) {
  std::optional<VeyAddressMatch> match = MatchVeyAddress(lowered, engine);
  if (!match) return std::nullopt;
  VeySiteKeys keys;
  keys.lookup = {match->host_port_path, match->host_port, match->domain};
  keys.groups = std::move(*match);
  return keys;
}

std::optional<VeySiteKeys> FindVeySiteKeys(std::u16string_view address,
                                           AddressEngine engine) {
  return FindVeySiteKeysLowered(LowerVeyAddress(address), engine);
}

}  // namespace corvane
