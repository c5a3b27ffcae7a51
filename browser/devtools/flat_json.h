// A reader for one JSON array of scalars (numbers, texts, true, false,
// null), the shape of the page script's bulk answers: a whole page's
// element rows are tens of thousands of such values, and a general JSON
// tree (jsoncpp keeps an array as an ordered map) costs the host several
// milliseconds of CPU per read where this reader takes a fraction of one.
//
// The text comes from a page's world, so it is read as hostile: anything
// but exactly one array of scalars (nesting, trailing text, a bad escape, a
// number out of the double range) is refused as a whole, never thrown.
//
// Thread: any; no state.
#ifndef BROWSER_DEVTOOLS_FLAT_JSON_H_
#define BROWSER_DEVTOOLS_FLAT_JSON_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct FlatJsonValue {
  enum class Kind { kNull, kBool, kNumber, kText };
  Kind kind = Kind::kNull;
  // kNumber: the value; kBool: 1 or 0.
  double number = 0;
  // kText: the text in UTF-8 (escapes decoded; a lone surrogate escape
  // becomes U+FFFD).
  std::string text;

  bool is_null() const { return kind == Kind::kNull; }
  bool is_text() const { return kind == Kind::kText; }
  // The number when it is integral and within [min, max].
  std::optional<long long> Integer(long long min, long long max) const;
};

// The values of `text`, which must be one JSON array of scalars with
// nothing but white space around it; nullopt otherwise.
std::optional<std::vector<FlatJsonValue>> ParseFlatJsonArray(
    std::string_view text);

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_FLAT_JSON_H_
