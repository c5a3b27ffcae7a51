/*
 * Converts between UTF-16 and narrow bytes. The strict DecodeUtf8 and EncodeUtf8 empty their
 * output and fail on any invalid sequence, while DecodeUtf8Replacing uses ClassifyLead's table to
 * emit one U+FFFD per maximal subpart and carry on. Other character sets go through iconv, with
 * UTF-16LE as the wide side. Utf8ToWide, AnsiToWide and WideToAnsi cut their input at the first
 * zero and write into the next slot of a per-thread ring. They return a reference to that slot,
 * using a system code page read once from the locale environment.
 */
#include "core/text/text_convert.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvane {
namespace {

// Next hands out slots 0 to 31 in turn and then starts again at 0, clearing each slot so the
// caller writes into an empty text.
template <class Text>
class Ring {
 public:
  Text& Next() {
    Text& slot = slots_[next_];
    next_ = (next_ + 1) % kConversionRingSize;
    slot.clear();
    return slot;
  }

 private:
  std::array<Text, kConversionRingSize> slots_;
  int next_ = 0;
};

template <class Text>
Ring<Text>& RingFor(int kind) {
  // One pair of rings per result type and thread: u16string kind 0 serves Utf8ToWide, kind 1
  // AnsiToWide, and std::string kind 0 WideToAnsi. The kind must be 0 or 1.
  thread_local std::array<Ring<Text>, 2> rings;
  return rings[kind];
}

std::string_view UpToZero(std::string_view s) {
  size_t z = s.find('\0');
  return z == std::string_view::npos ? s : s.substr(0, z);
}
std::u16string_view UpToZero(std::u16string_view s) {
  size_t z = s.find(u'\0');
  return z == std::u16string_view::npos ? s : s.substr(0, z);
}

bool IsUtf8Name(std::string_view cs) {
  return cs == "UTF-8" || cs == "utf-8" || cs == "UTF8" || cs == "utf8";
}

std::string LocaleCodeset() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return "UTF-8";
  // The name is copied before freelocale because the pointer nl_langinfo_l returns belongs to the
  // locale.
  std::string cs = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  // The C locale reports plain ASCII; treat it as UTF-8, the system's
  // character set in every other respect.
  if (cs.empty() || cs == "ANSI_X3.4-1968" || cs == "ASCII") return "UTF-8";
  return cs;
}

// U+1F600 becomes 0xF600 after the subtraction, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
// 0xDE00.
void AppendCodePoint(char32_t cp, std::u16string* out) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(cp));
  }
}

// Converts with iconv between the system code page and UTF-16LE.
bool IconvConvert(const char* to, const char* from, std::string_view in,
                  std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // The output is 4 bytes per input byte plus 16, filled by a single iconv call. Output that does
  // not fit, invalid input or an incomplete trailing sequence makes iconv return -1 and the
  // conversion false.
  out->assign(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out->data();
  size_t dst_left = out->size();
  size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return false;
  out->resize(out->size() - dst_left);
  return true;
}

}  // namespace

bool DecodeUtf8(std::string_view in, std::u16string* out) {
  out->clear();
  out->reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) {
      out->push_back(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out->clear();
      return false;
    }
    // i + extra indexes the sequence's last byte, so it must lie inside the text: "\xE2\x82" at
    // the end fails here.
    if (i + extra >= in.size()) {
      out->clear();
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) {
        out->clear();
        return false;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // kMin rejects overlong forms; for example, "\xC0\xAF" decodes to 0x2F, which is below 0x80.
    // Leads F5 to F7 pass the mask test but decode past 0x10FFFF, and "\xED\xA0\x80" decodes to
    // the surrogate 0xD800; both fail here.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out->clear();
      return false;
    }
    AppendCodePoint(cp, out);
    i += extra + 1;
  }
  return true;
}

bool EncodeUtf8(std::u16string_view in, std::string* out) {
  out->clear();
  // Three bytes per unit suffice: a BMP unit needs at most three, and a surrogate pair, which is
  // two units, needs four.
  out->reserve(in.size() * 3);
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) {
        out->clear();
        return false;
      }
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[++i] - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      out->clear();
      return false;
    }
    AppendUtf8(cp, out);
  }
  return true;
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+D64D gives 0xED, 0x80 | 0x19 = 0x99 and 0x80 | 0x0D = 0x8D.
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {

// The lead byte's sequence length (0 for a byte that begins none) and the
// range its first continuation byte must fall in; later continuation bytes
// are 0x80..0xBF. The narrowed first ranges rule out overlong forms,
// surrogates and code points past U+10FFFF.
struct LeadByte {
  int length;
  unsigned char low;
  unsigned char high;
};

// C0, C1, F5 to FF and the continuation bytes 80 to BF get length 0. E0 needs A0..BF, ED needs
// 80..9F, F0 needs 90..BF and F4 needs 80..8F: below or above these lie overlong forms, surrogates
// or values past U+10FFFF.
LeadByte ClassifyLead(unsigned char c) {
  if (c < 0x80) return {1, 0, 0};
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  if (c == 0xE0) return {3, 0xA0, 0xBF};
  if (c == 0xED) return {3, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
  if (c == 0xF0) return {4, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
  if (c == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

void DecodeUtf8Replacing(std::string_view in, std::u16string* out) {
  out->clear();
  out->reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    const LeadByte lead = ClassifyLead(c);
    if (lead.length == 1) {
      out->push_back(c);
      ++i;
      continue;
    }
    // The lead is consumed in every case, so a byte that begins nothing yields exactly one
    // replacement.
    ++i;
    if (lead.length == 0) {
      out->push_back(kReplacementCharacter);
      continue;
    }
    // Take continuation bytes while they fit; the bytes taken before one
    // that does not fit (the maximal subpart) become one replacement, and
    // the byte that did not fit starts the next sequence.
    char32_t cp = c & (0xFF >> (lead.length + 1));
    int taken = 1;
    while (taken < lead.length && i < in.size()) {
      const unsigned char cc = static_cast<unsigned char>(in[i]);
      const unsigned char low = taken == 1 ? lead.low : 0x80;
      const unsigned char high = taken == 1 ? lead.high : 0xBF;
      // i stays on a byte that does not fit, so that byte is read again as the start of the next
      // sequence; for example, "\xE2\x82A" gives one U+FFFD, then "A".
      if (cc < low || cc > high) break;
      cp = (cp << 6) | (cc & 0x3F);
      ++taken;
      ++i;
    }
    // A complete sequence needs no range check here, because the first continuation's narrowed
    // range already excluded every invalid value.
    if (taken == lead.length) {
      AppendCodePoint(cp, out);
    } else {
      out->push_back(kReplacementCharacter);
    }
  }
}

std::u16string ToWide(std::string_view utf8) {
  std::u16string out;
  DecodeUtf8(utf8, &out);
  return out;
}

std::string ToUtf8(std::u16string_view wide) {
  std::string out;
  EncodeUtf8(wide, &out);
  return out;
}

const std::string& SystemCodePage() {
  // Read on the first call only; later changes to the locale environment are not seen.
  static const std::string kCodePage = LocaleCodeset();
  return kCodePage;
}

const std::u16string& Utf8ToWide(std::string_view utf8) {
  std::u16string& slot = RingFor<std::u16string>(0).Next();
  DecodeUtf8Replacing(UpToZero(utf8), &slot);
  return slot;
}

bool DecodeCharset(std::string_view bytes, const char* charset,
                   std::u16string* out) {
  out->clear();
  if (IsUtf8Name(charset)) return DecodeUtf8(bytes, out);
  std::string le;
  if (!IconvConvert("UTF-16LE", charset, bytes, &le)) return false;
  // Each UTF-16LE unit is a low byte and then a high byte, so bytes 00 AC give 0xAC00.
  out->resize(le.size() / 2);
  for (size_t i = 0; i < out->size(); ++i) {
    (*out)[i] =
        static_cast<char16_t>(static_cast<unsigned char>(le[2 * i]) |
                              (static_cast<unsigned char>(le[2 * i + 1]) << 8));
  }
  return true;
}

const std::u16string& AnsiToWide(std::string_view ansi) {
  std::u16string& slot = RingFor<std::u16string>(1).Next();
  if (!DecodeCharset(UpToZero(ansi), SystemCodePage().c_str(), &slot)) {
    slot.clear();
  }
  return slot;
}

const std::string& WideToAnsi(std::u16string_view wide) {
  std::string& slot = RingFor<std::string>(0).Next();
  wide = UpToZero(wide);
  // A UTF-8 code page uses the strict encoder, so a lone surrogate yields the empty text.
  if (IsUtf8Name(SystemCodePage())) {
    if (!EncodeUtf8(wide, &slot)) slot.clear();
    return slot;
  }
  std::string le;
  le.reserve(wide.size() * 2);
  for (char16_t c : wide) {
    le.push_back(static_cast<char>(c & 0xFF));
    le.push_back(static_cast<char>(c >> 8));
  }
  if (!IconvConvert(SystemCodePage().c_str(), "UTF-16LE", le, &slot)) {
    slot.clear();
  }
  return slot;
}

}  // namespace corvane
