// The page script's bulk answers (a page's element rows): one flat JSON
// array of scalars, read by the host's own reader. Where the general reader
// accepts the same text (it refuses lone surrogate escapes, which the
// host's reader turns into U+FFFD), both read the same kinds of values.
#include <cstdlib>

#include "browser/devtools/flat_json.h"
#include "browser/devtools/json_read.h"
#include "fuzz/fuzz_target.h"

CORVANE_FUZZ_TARGET(page_rows) {
  using namespace corvane;
  const std::string_view text = FuzzText(data, size);
  const auto flat = ParseFlatJsonArray(text);
  if (!flat) return 0;
  for (const FlatJsonValue& value : *flat) {
    value.Integer(-2147483647LL, 2147483647LL);
  }
  const std::optional<Json::Value> tree = ParseJsonText(text);
  if (!tree) return 0;
  if (!tree->isArray() || tree->size() != flat->size()) abort();
  for (Json::ArrayIndex i = 0; i < tree->size(); ++i) {
    const Json::Value& expected = (*tree)[i];
    const FlatJsonValue& value = (*flat)[i];
    if (expected.isString() != value.is_text()) abort();
    if (expected.isNull() != value.is_null()) abort();
  }
  return 0;
}
