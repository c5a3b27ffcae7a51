#include "browser/devtools/flat_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/text/text_convert.h"

namespace corvane {
namespace {

class FlatReader {
 public:
  explicit FlatReader(std::string_view text) : text_(text) {}

  // Accepts "[]" or "[v, v, ...]" with white space around tokens; a trailing comma fails because a
  // scalar must follow it.
  std::optional<std::vector<FlatJsonValue>> Read() {
    std::vector<FlatJsonValue> values;
    SkipSpace();
    if (!Take('[')) return std::nullopt;
    SkipSpace();
    if (!Take(']')) {
      while (true) {
        FlatJsonValue value;
        if (!ReadScalar(&value)) return std::nullopt;
        values.push_back(std::move(value));
        SkipSpace();
        if (Take(']')) break;
        if (!Take(',')) return std::nullopt;
        SkipSpace();
      }
    }
    SkipSpace();
    // Anything after the closing bracket refuses the whole text.
    if (at_ != text_.size()) return std::nullopt;
    return values;
  }

 private:
  bool AtEnd() const { return at_ >= text_.size(); }
  // The end reads as '\0', which no scalar starts with, so a cut-off array fails.
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  bool Take(char c) {
    if (AtEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool TakeWord(std::string_view word) {
    // substr stops at the end of the text, so a truncated "nul" does not compare equal.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  void SkipSpace() {
    while (!AtEnd() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                        text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool ReadScalar(FlatJsonValue* value) {
    const char c = Peek();
    if (c == '"') {
      value->kind = FlatJsonValue::Kind::kText;
      return ReadText(&value->text);
    }
    // null leaves the default kind kNull.
    if (c == 'n') return TakeWord("null");
    if (c == 't' || c == 'f') {
      value->kind = FlatJsonValue::Kind::kBool;
      value->number = c == 't' ? 1 : 0;
      return TakeWord(c == 't' ? "true" : "false");
    }
    // Every other first character goes to the number reader, which refuses it unless it starts a
    // number; so a nested '[' or '{' fails the array.
    value->kind = FlatJsonValue::Kind::kNumber;
    return ReadNumber(&value->number);
  }

  bool Digits() {
    const size_t start = at_;
    while (!AtEnd() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  // JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool ReadNumber(double* number) {
    const size_t start = at_;
    Take('-');
    // A leading zero may not be followed by a digit: "0.5" is read, "01" is refused.
    if (Take('0')) {
      if (!AtEnd() && text_[at_] >= '0' && text_[at_] <= '9') return false;
    } else if (!Digits()) {
      return false;
    }
    // A dot needs digits after it, so "1." is refused.
    if (Take('.') && !Digits()) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + at_;
    // from_chars parses only the span already checked against the grammar and must use all of it;
    // isfinite also refuses any non-finite result.
    const auto [end, error] = std::from_chars(first, last, *number);
    return error == std::errc() && end == last && std::isfinite(*number);
  }

  bool Hex4(uint32_t* unit) {
    // Fewer than four characters left refuse the escape.
    if (text_.size() - at_ < 4) return false;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    *unit = value;
    return true;
  }

  // A \u escape (after the "\u"), with the low half of a surrogate pair
  // when one follows.
  bool ReadUnicodeEscape(std::string* out) {
    uint32_t unit = 0;
    if (!Hex4(&unit)) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF &&
        text_.substr(at_, 2) == std::string_view("\\u")) {
      const size_t mark = at_;
      at_ += 2;
      uint32_t low = 0;
      if (!Hex4(&low)) return false;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For example D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
        return true;
      }
      // The second escape is not a low half, so the cursor rewinds; the high half becomes U+FFFD
      // and the next escape is read on its own.
      at_ = mark;  // the next escape stands on its own
    }
    // Any surrogate left alone becomes U+FFFD.
    AppendUtf8(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit, out);
    return true;
  }

  bool ReadText(std::string* out) {
    Take('"');
    while (true) {
      // Copy the run up to the next quote or escape at once.
      const size_t run = text_.find_first_of("\"\\", at_);
      if (run == std::string_view::npos) return false;
      for (size_t i = at_; i < run; ++i) {
        // Raw control characters below 0x20 are refused inside a text; they must come escaped.
        if (static_cast<unsigned char>(text_[i]) < 0x20) return false;
      }
      out->append(text_.substr(at_, run - at_));
      at_ = run;
      if (Take('"')) return true;
      ++at_;  // the backslash
      if (AtEnd()) return false;
      const char c = text_[at_++];
      switch (c) {
        case '"':
        case '\\':
        case '/':
          out->push_back(c);
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u':
          if (!ReadUnicodeEscape(out)) return false;
          break;
        // An unknown escape such as \x refuses the text.
        default:
          return false;
      }
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<long long> FlatJsonValue::Integer(long long min,
                                                long long max) const {
  // Refuses non-numbers, fractions and magnitudes of 9e18 or more; the bound keeps the cast below
  // within long long.
  if (kind != Kind::kNumber || std::trunc(number) != number ||
      std::fabs(number) >= 9.0e18) {
    return std::nullopt;
  }
  // For example 3.0 within [0, 10] gives 3, while 2.5 or 11.0 gives nullopt.
  if (number < static_cast<double>(min) || number > static_cast<double>(max)) {
    return std::nullopt;
  }
  return static_cast<long long>(number);
}

std::optional<std::vector<FlatJsonValue>> ParseFlatJsonArray(
    std::string_view text) {
  return FlatReader(text).Read();
}

}  // namespace corvane
