// Type-checked reads of JSON that came from outside the process: the
// DevTools stream, and above all whatever a page sends (binding payloads,
// values its scripts return). jsoncpp's own as*() throw Json::LogicError on
// a value of another type, and so does operator[] on anything but an object
// or null; these never throw. A value that is missing or not of the type
// asked for reads as nullopt (or the null value), so the caller can refuse
// or drop what it cannot use.
//
// Thread: any; the functions keep no state but the set of kinds already
// reported by NoteMalformedOnce (guarded).
#ifndef BROWSER_DEVTOOLS_JSON_READ_H_
#define BROWSER_DEVTOOLS_JSON_READ_H_

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace corvane {

// The value of JSON text from outside; nullopt when it is not JSON, or
// nests deeper than the reader's limit (where jsoncpp's reader throws).
std::optional<Json::Value> ParseJsonText(std::string_view text);

// The member `name` of `object`; the null value when `object` is not an
// object or has no such member. The reference lives as long as `object`
// (or the program, for the null value).
const Json::Value& JsonField(const Json::Value& object, const char* name);

// Element `index` of `array`; the null value when `array` is not an array
// or is shorter.
const Json::Value& JsonItem(const Json::Value& array, Json::ArrayIndex index);

std::optional<std::string> JsonString(const Json::Value& value);
// The text member `name` of `object`; "" when it is missing or not a text.
std::string JsonStringField(const Json::Value& object, const char* name);
std::optional<bool> JsonBool(const Json::Value& value);
// Integral numbers within range only (5 and 5.0, not 5.5 or 2^31).
std::optional<int32_t> JsonInt(const Json::Value& value);
std::optional<int64_t> JsonInt64(const Json::Value& value);
std::optional<double> JsonNumber(const Json::Value& value);
// Any finite number truncated toward zero, when the result fits (a page's
// coordinates may have fractions).
std::optional<int32_t> JsonIntTruncated(const Json::Value& value);

// JSON text of `value` in one line, UTF-8 as it is (what the DevTools pipe
// carries and what the programs print).
std::string CompactJson(const Json::Value& value);

// Writes one line to `log` the first time a kind of malformed input is seen
// in this process ("script call", "page message"), so a hostile page cannot
// flood the log. Answers whether it wrote.
bool NoteMalformedOnce(std::string_view kind, std::ostream& log);

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_JSON_READ_H_
