// Bstr: the text type of script interfaces. Unlike std::u16string it tells a
// null text (no text at all, which a script sees as null) from an empty one,
// because several script results are null rather than "".
#ifndef BASE_COM_BSTR_H_
#define BASE_COM_BSTR_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

class Bstr {
 public:
  // A null text.
  Bstr() = default;
  Bstr(std::u16string text) : text_(std::move(text)) {}
  Bstr(std::u16string_view text) : text_(std::u16string(text)) {}
  Bstr(const char16_t* text) {
    if (text) text_ = std::u16string(text);
  }
  static Bstr Null() { return Bstr(); }

  bool is_null() const { return !text_.has_value(); }
  // The text; empty for a null text.
  const std::u16string& str() const {
    static const std::u16string kEmpty;
    return text_ ? *text_ : kEmpty;
  }
  std::u16string_view view() const { return str(); }
  size_t length() const { return text_ ? text_->size() : 0; }

  friend bool operator==(const Bstr&, const Bstr&) = default;

 private:
  std::optional<std::u16string> text_;
};

}  // namespace corvane

#endif  // BASE_COM_BSTR_H_
