/*
 * Lowers UTF-16 text in two ways: AsciiLower touches only A to Z, while UnicodeLower decodes
 * surrogate pairs into code points, lowers each one through towlower_l under a lazily opened
 * C.UTF-8 locale and encodes the result back. EqualsIgnoreCase compares the two UnicodeLower
 * results. When neither locale name can be opened, non-ASCII code points come back unchanged.
 */
#include "core/text/text_case.h"

#include <locale.h>
#include <wctype.h>

namespace corvane {
namespace {

// glibc's C.UTF-8 locale carries the full Unicode case tables, whatever the
// process's own locale is.
locale_t UnicodeLocale() {
  // Opened once, on first use, and kept for the process. "C.utf8" is tried when "C.UTF-8" is
  // missing, and a zero locale_t means neither exists.
  static const locale_t kLocale = [] {
    locale_t loc =
        newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) {
      loc = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
    }
    return loc;
  }();
  return kLocale;
}

char32_t LowerCodePoint(char32_t cp) {
  // ASCII skips the locale: 'A' (0x41) + 32 is 'a' (0x61).
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  locale_t loc = UnicodeLocale();
  if (loc == static_cast<locale_t>(0)) return cp;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
}

}  // namespace

std::u16string AsciiLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
  }
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::u16string UnicodeLower(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    bool pair = cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() &&
                text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    // U+10400 arrives as D801 DC00: 0x10000 + (1 << 10) + 0 = 0x10400. Its lower form 0x10428 is
    // split back into D801 DC28.
    if (pair) cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    // A lone surrogate, one that forms no pair, is copied as it is.
    char32_t lower = (cp >= 0xD800 && cp <= 0xDFFF) ? cp : LowerCodePoint(cp);
    if (lower >= 0x10000) {
      lower -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (lower >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (lower & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(lower));
    }
    if (pair) ++i;
  }
  return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  return UnicodeLower(a) == UnicodeLower(b);
}

}  // namespace corvane
