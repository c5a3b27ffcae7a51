// Letter case of wide texts.
#ifndef CORE_TEXT_TEXT_CASE_H_
#define CORE_TEXT_TEXT_CASE_H_

#include <string>
#include <string_view>

namespace corvane {

// Lowers A to Z only; every other character stays as it is.
std::u16string AsciiLower(std::u16string_view text);
std::string AsciiLower(std::string_view text);

// Lowers every letter by the Unicode simple case mapping (one character to
// one character, as the platform's lower-casing of a text does).
std::u16string UnicodeLower(std::u16string_view text);

// Case-insensitive equality under UnicodeLower.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace corvane

#endif  // CORE_TEXT_TEXT_CASE_H_
