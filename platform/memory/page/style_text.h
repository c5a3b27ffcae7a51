// The declarations of an inline style attribute ("top: 5px; display:
// none"), read and rewritten one property at a time.
#ifndef PLATFORM_MEMORY_PAGE_STYLE_TEXT_H_
#define PLATFORM_MEMORY_PAGE_STYLE_TEXT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

class StyleText {
 public:
  // Parses declarations; names are lowered, values trimmed. Declarations
  // without a colon are dropped.
  explicit StyleText(std::u16string_view text);

  // "" when the property is not set.
  std::u16string Get(std::u16string_view name) const;
  // Sets (or, with an empty value, removes) a property; a new property is
  // added at the end.
  void Set(std::u16string_view name, std::u16string_view value);
  // "name: value; name: value;" ("" without declarations).
  std::u16string ToText() const;

 private:
  std::vector<std::pair<std::u16string, std::u16string>> declarations_;
};

// "12px" for 12, "12.5px" for 12.5.
std::u16string PixelText(double pixels);
// The number of a pixel length ("12px", "12"); nullopt-like false when the
// text is not one.
bool ParsePixels(std::u16string_view text, double* pixels);

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_STYLE_TEXT_H_
