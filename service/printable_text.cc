/*
 * Escapes text for a terminal by walking it one UTF-8 sequence at a time. Utf8Length checks the
 * sequence at each position and decodes its code point. PrintableText then escapes C0, DEL, C1 and
 * the backslash, and copies every other valid sequence byte for byte.
 */
#include "service/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace corvane {
namespace {

void AppendHex(const char* format, unsigned value, std::string* out) {
  char text[8];
  std::snprintf(text, sizeof(text), format, value);
  *out += text;
}

// The length of the valid UTF-8 sequence at text[i] (1 to 4), or 0.
size_t Utf8Length(std::string_view text, size_t i, uint32_t* code) {
  const auto byte = [&](size_t k) {
    return static_cast<unsigned char>(text[i + k]);
  };
  const unsigned char lead = byte(0);
  size_t length = 0;
  uint32_t min = 0;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, *code = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, *code = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, *code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and only after this check are bytes past
  // i read.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    *code = (*code << 6) | (byte(k) & 0x3F);
  }
  // Rejects overlong forms (C0 AF decodes to 0x2F, under the minimum 0x80), code points above
  // U+10FFFF, and UTF-16 surrogates.
  if (*code < min || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    const size_t length = Utf8Length(text, i, &code);
    if (length == 0) {
      // Only one byte is consumed, so the bytes after a bad lead byte are checked again; ED A0 80
      // gives three escapes.
      AppendHex("\\x%02x", static_cast<unsigned char>(text[i]), &out);
      ++i;
      continue;
    }
    if (code < 0x20 || code == 0x7F) {
      AppendHex("\\x%02x", code, &out);
    } else if (code >= 0x80 && code <= 0x9F) {
      AppendHex("\\u%04x", code, &out);
    } else if (code == '\\') {
      out += "\\\\";
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace corvane
