// std::wregex under the address seam. Kept for comparison with the
// production engine (see kProductionAddressEngine).

#include <exception>
#include <regex>

#include "core/address/address_regex_engines.h"

namespace corvane {
namespace {

// libstdc++'s matcher recurses once per character it consumes, so the stack
// it needs grows with the text: measured on this pattern, a text of about
// 4,000 characters overflows a 1 MiB thread stack. Longer texts are refused
// instead of risking the thread.
constexpr size_t kMaxSearchLength = 2048;

class StdAddressRegexImpl final : public AddressRegex {
 public:
  explicit StdAddressRegexImpl(AddressPattern pattern) {
    try {
      regex_.assign(WidePatternText(pattern), std::regex_constants::ECMAScript);
      compiled_ = true;
    } catch (const std::exception&) {
      compiled_ = false;
    }
  }

  SearchOutcome Search(std::u16string_view text,
                       AddressSpans* spans) const override {
    *spans = AddressSpans{};
    if (!compiled_ || text.size() > kMaxSearchLength) {
      return SearchOutcome::kEngineFailure;
    }
    try {
      std::wstring wide;
      WidenCodeUnits(text, &wide);
      const wchar_t* begin = wide.data();
      std::wcmatch match;
      if (!std::regex_search(begin, begin + wide.size(), match, regex_)) {
        return SearchOutcome::kNoMatch;
      }
      CopySpans(match, begin, spans);
      return SearchOutcome::kMatch;
    } catch (const std::exception&) {
      *spans = AddressSpans{};
      return SearchOutcome::kEngineFailure;
    }
  }

 private:
  std::wregex regex_;
  bool compiled_ = false;
};

}  // namespace

const AddressRegex& StdAddressRegex(AddressPattern pattern) {
  switch (pattern) {
    case AddressPattern::kKyx: {
      static const StdAddressRegexImpl kKyx(AddressPattern::kKyx);
      return kKyx;
    }
    case AddressPattern::kVey: {
      static const StdAddressRegexImpl kVey(AddressPattern::kVey);
      return kVey;
    }
  }
  return StdAddressRegex(AddressPattern::kKyx);
}

}  // namespace corvane
