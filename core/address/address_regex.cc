#include "core/address/address_regex.h"

#include "core/address/address_patterns.h"
#include "core/address/address_regex_engines.h"

namespace corvane {

const AddressRegex& GetAddressRegex(AddressEngine engine,
                                    AddressPattern pattern) {
  switch (engine) {
    case AddressEngine::kStd:
      return StdAddressRegex(pattern);
    case AddressEngine::kBoost:
      return BoostAddressRegex(pattern);
  }
  return BoostAddressRegex(pattern);
}

std::string_view AddressEngineName(AddressEngine engine) {
  switch (engine) {
    case AddressEngine::kStd:
      return "std::wregex";
    case AddressEngine::kBoost:
      return "boost::wregex";
  }
  return "";
}

std::wstring WidePatternText(AddressPattern pattern) {
  std::string_view text;
  switch (pattern) {
    case AddressPattern::kKyx:
      text = kKyxAddressPattern;
      break;
    case AddressPattern::kVey:
      text = kVeyAddressPattern;
      break;
  }
  return std::wstring(text.begin(), text.end());  // the patterns are ASCII
}

void WidenCodeUnits(std::u16string_view text, std::wstring* out) {
  out->assign(text.begin(), text.end());
}

}  // namespace corvane
