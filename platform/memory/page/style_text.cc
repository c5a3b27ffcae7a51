/*
 * Parses an inline style attribute into an ordered list of lower-cased names with trimmed values,
 * changes one property at a time, and writes the list back as text; it also converts numbers to
 * and from pixel lengths. The constructor passes every parsed declaration through Set, so parsing
 * and later writes follow the same rules: an empty value removes a property, and a repeated name
 * replaces the value where it stands.
 */
#include "platform/memory/page/style_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/text/text_case.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Strips ASCII space, tab, newline, carriage return and form feed from both ends; other whitespace
// stays.
std::u16string_view Trim(std::u16string_view text) {
  auto is_space = [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
  };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

StyleText::StyleText(std::u16string_view text) {
  while (!text.empty()) {
    // Splits on each semicolon, and the last item needs no terminating semicolon.
    size_t end = text.find(u';');
    std::u16string_view item = text.substr(0, end);
    text = end == std::u16string_view::npos ? std::u16string_view()
                                            : text.substr(end + 1);
    // Only the first colon separates name from value, so "background: url(a:b)" keeps "url(a:b)"
    // as its value.
    size_t colon = item.find(u':');
    if (colon == std::u16string_view::npos) continue;
    std::u16string name = AsciiLower(Trim(item.substr(0, colon)));
    if (name.empty()) continue;
    // For example, "Top : 5px; top: 6px; color:; x" ends with the single declaration top: 6px,
    // because the repeat replaces the value, the empty value is skipped and x has no colon.
    Set(name, Trim(item.substr(colon + 1)));
  }
}

std::u16string StyleText::Get(std::u16string_view name) const {
  // The name is lower-cased but not trimmed, so a name with surrounding spaces finds nothing.
  const std::u16string lower = AsciiLower(name);
  for (const auto& d : declarations_) {
    if (d.first == lower) return d.second;
  }
  return u"";
}

void StyleText::Set(std::u16string_view name, std::u16string_view value) {
  const std::u16string lower = AsciiLower(Trim(name));
  auto it = std::find_if(declarations_.begin(), declarations_.end(),
                         [&](const auto& d) { return d.first == lower; });
  const std::u16string_view trimmed = Trim(value);
  // A value that is empty after trimming means removal; removing an absent name does nothing.
  if (trimmed.empty()) {
    if (it != declarations_.end()) declarations_.erase(it);
    return;
  }
  // An existing property keeps its position when its value changes.
  if (it != declarations_.end()) {
    it->second = std::u16string(trimmed);
  } else {
    declarations_.emplace_back(lower, std::u16string(trimmed));
  }
}

std::u16string StyleText::ToText() const {
  std::u16string out;
  for (const auto& d : declarations_) {
    if (!out.empty()) out.push_back(u' ');
    // Produces "top: 7px; display: none;", with one space between declarations and a semicolon
    // after each.
    out.append(d.first).append(u": ").append(d.second).push_back(u';');
  }
  return out;
}

std::u16string PixelText(double pixels) {
  char buffer[64];
  // %.10g drops trailing zeros: 100 gives "100px" and 12.5 gives "12.5px".
  std::snprintf(buffer, sizeof(buffer), "%.10g", pixels);
  return ToWide(buffer) + u"px";
}

bool ParsePixels(std::u16string_view text, double* pixels) {
  std::string narrow = ToUtf8(Trim(text));
  // The suffix is removed only when something precedes it, so "px" on its own is left as text and
  // fails.
  if (narrow.size() > 2 && narrow.compare(narrow.size() - 2, 2, "px") == 0) {
    narrow.resize(narrow.size() - 2);
  }
  if (narrow.empty()) return false;
  char* end = nullptr;
  double value = std::strtod(narrow.c_str(), &end);
  // The whole remaining text must be the number: "12px" gives 12, while "12 px" and "12PX" fail
  // because strtod stops early. On failure pixels is left untouched.
  if (end != narrow.c_str() + narrow.size()) return false;
  *pixels = value;
  return true;
}

}  // namespace corvane
