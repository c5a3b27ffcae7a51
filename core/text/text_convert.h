// Text conversions between the add-ons' wide text (UTF-16) and narrow bytes.
//
// Each conversion kind has a ring of 32 result buffers. A call takes the next
// slot of its ring, overwrites it and returns a reference to it, so a result
// stays valid only until the same kind has been called 32 more times on the
// same thread: callers copy the result at once. The rings are per thread
// (one set per thread, freed when the thread ends), so tabs on different
// threads never overwrite each other's results.
//
// Utf8ToWide is the conversion of page and service text: each invalid
// sequence becomes one U+FFFD and the rest of the text is kept (see
// DecodeUtf8Replacing). AnsiToWide and WideToAnsi yield the empty text for
// invalid input, as for empty input. The "system
// code page" of AnsiToWide/WideToAnsi is the character set of the process's
// locale environment (LC_ALL / LC_CTYPE / LANG); UTF-8 when that is unset,
// "C" or "POSIX".
#ifndef CORE_TEXT_TEXT_CONVERT_H_
#define CORE_TEXT_TEXT_CONVERT_H_

#include <string>
#include <string_view>

namespace corvane {

inline constexpr int kConversionRingSize = 32;

// Text up to its first zero character is converted (the inputs are
// zero-terminated texts in their original form).
const std::u16string& Utf8ToWide(std::string_view utf8);
const std::u16string& AnsiToWide(std::string_view ansi);
const std::string& WideToAnsi(std::u16string_view wide);

inline constexpr char16_t kReplacementCharacter = u'\xFFFD';

// Decodes UTF-8 for text from pages and the service: every invalid
// sequence is replaced by one U+FFFD and decoding goes on after it. One
// replacement stands for each maximal subpart of an ill-formed sequence
// (the longest start of a valid sequence, or one byte that starts none),
// so "\xE2\x82A" gives U+FFFD "A" and an overlong "\xC0\xAF" gives two.
void DecodeUtf8Replacing(std::string_view utf8, std::u16string* out);

// Strict non-ring conversions for code that owns its results and must
// refuse invalid text (the crypto channel, registry scripts, arguments).
// Return false (and leave *out empty) on invalid input.
bool DecodeUtf8(std::string_view utf8, std::u16string* out);
bool EncodeUtf8(std::u16string_view wide, std::string* out);
// Appends the UTF-8 bytes of one code point (at most U+10FFFF; surrogates
// are the caller's to avoid).
void AppendUtf8(char32_t code_point, std::string* out);

// Convenience forms of the above; invalid input gives "".
std::u16string ToWide(std::string_view utf8);
std::string ToUtf8(std::u16string_view wide);

// Decodes bytes in the named character set ("CP949", "CP1252", "UTF-8"...)
// into *out. False (and *out empty) when the set is unknown or the bytes
// are not valid in it.
bool DecodeCharset(std::string_view bytes, const char* charset,
                   std::u16string* out);

// The character set AnsiToWide/WideToAnsi use, e.g. "UTF-8" or "EUC-KR".
const std::string& SystemCodePage();

}  // namespace corvane

#endif  // CORE_TEXT_TEXT_CONVERT_H_
