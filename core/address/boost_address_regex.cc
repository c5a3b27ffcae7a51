// boost::wregex under the address seam: the production engine.

#include <boost/regex.hpp>
#include <exception>

#include "core/address/address_regex_engines.h"

namespace corvane {
namespace {

// ECMAScript's "." stops at LF, CR, U+2028 and U+2029. Boost's (with
// no_mod_s) also stops at form feed and U+0085. Neither address pattern
// names those two characters, so they are ordinary characters to it; the
// search runs on a copy in which both become U+FFFF, another character the
// patterns do not name, and Boost then matches exactly as ECMAScript does.
// Offsets are unchanged by the swap, so groups are cut from the original.
constexpr wchar_t kNeutral = 0xFFFF;

void WidenForBoost(std::u16string_view text, std::wstring* out) {
  WidenCodeUnits(text, out);
  for (wchar_t& c : *out) {
    if (c == 0x0C || c == 0x85) c = kNeutral;
  }
}

class BoostAddressRegexImpl final : public AddressRegex {
 public:
  explicit BoostAddressRegexImpl(AddressPattern pattern) {
    try {
      regex_.assign(WidePatternText(pattern),
                    boost::regex_constants::ECMAScript |
                        boost::regex_constants::no_mod_s);
      compiled_ = true;
    } catch (const std::exception&) {
      compiled_ = false;
    }
  }

  SearchOutcome Search(std::u16string_view text,
                       AddressSpans* spans) const override {
    *spans = AddressSpans{};
    if (!compiled_) return SearchOutcome::kEngineFailure;
    try {
      std::wstring wide;
      WidenForBoost(text, &wide);
      const wchar_t* begin = wide.data();
      boost::wcmatch match;
      if (!boost::regex_search(begin, begin + wide.size(), match, regex_,
                               boost::match_default)) {
        return SearchOutcome::kNoMatch;
      }
      CopySpans(match, begin, spans);
      return SearchOutcome::kMatch;
    } catch (const std::exception&) {
      // Boost gives up with an exception when a search exceeds its memory
      // or complexity limits.
      *spans = AddressSpans{};
      return SearchOutcome::kEngineFailure;
    }
  }

 private:
  boost::wregex regex_;
  bool compiled_ = false;
};

}  // namespace

const AddressRegex& BoostAddressRegex(AddressPattern pattern) {
  switch (pattern) {
    case AddressPattern::kKyx: {
      static const BoostAddressRegexImpl kKyx(AddressPattern::kKyx);
      return kKyx;
    }
    case AddressPattern::kVey: {
      static const BoostAddressRegexImpl kVey(AddressPattern::kVey);
      return kVey;
    }
  }
  return BoostAddressRegex(AddressPattern::kKyx);
}

}  // namespace corvane
