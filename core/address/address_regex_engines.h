// The engines behind GetAddressRegex. Internal to core/address.
#ifndef CORE_ADDRESS_ADDRESS_REGEX_ENGINES_H_
#define CORE_ADDRESS_ADDRESS_REGEX_ENGINES_H_

#include <string>
#include <string_view>

#include "core/address/address_regex.h"

namespace corvane {

// The compiled pattern of each engine; function-local statics, compiled on
// first call.
const AddressRegex& StdAddressRegex(AddressPattern pattern);
const AddressRegex& BoostAddressRegex(AddressPattern pattern);

// The pattern text of an add-on, as wide characters.
std::wstring WidePatternText(AddressPattern pattern);

// Copies text into wide characters, one per UTF-16 code unit.
void WidenCodeUnits(std::u16string_view text, std::wstring* out);

// Copies the engine's groups into *spans as offsets from `base`.
template <typename MatchResults>
void CopySpans(const MatchResults& match, const wchar_t* base,
               AddressSpans* spans) {
  *spans = AddressSpans{};
  size_t count = match.size() < spans->size() ? match.size() : spans->size();
  for (size_t i = 0; i < count; ++i) {
    if (!match[i].matched) continue;
    (*spans)[i] = GroupSpan{true, static_cast<size_t>(match[i].first - base),
                            static_cast<size_t>(match[i].second - base)};
  }
}

}  // namespace corvane

#endif  // CORE_ADDRESS_ADDRESS_REGEX_ENGINES_H_
