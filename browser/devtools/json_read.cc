/*
 * Implements the type-checked readers: jsoncpp parsing of outside text into an optional, member
 * and element lookups that fall back to one shared null value, and conversions that test the type
 * before calling any as*() function. CompactJson and ParseJsonText each build their jsoncpp
 * builder once and reuse it. NoteMalformedOnce keeps a process-wide set of reported kinds under a
 * mutex.
 */
#include "browser/devtools/json_read.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include "base/mutex.h"

namespace corvane {
namespace {

// A single static null value gives JsonField and JsonItem something to return by reference that
// stays valid for the whole program.
const Json::Value& Null() {
  static const Json::Value kNull;
  return kNull;
}

}  // namespace

std::string CompactJson(const Json::Value& value) {
  // Read only once built, so shared by every thread.
  static const Json::StreamWriterBuilder* const kBuilder = [] {
    // The builder is allocated and never freed, so it stays valid until the process ends.
    auto* builder = new Json::StreamWriterBuilder();
    (*builder)["indentation"] = "";
    (*builder)["emitUTF8"] = true;
    return builder;
  }();
  return Json::writeString(*kBuilder, value);
}

std::optional<Json::Value> ParseJsonText(std::string_view text) {
  static const Json::CharReaderBuilder kBuilder;
  // Each thread creates its own CharReader on its first call and reuses it for every later parse;
  // the shared builder is only read.
  thread_local std::unique_ptr<Json::CharReader> reader(
      kBuilder.newCharReader());
  Json::Value value;
  std::string errors;
  // A parse error and a thrown Json::Exception both end up as nullopt.
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &value,
                       &errors)) {
      return std::nullopt;
    }
  } catch (const Json::Exception&) {
    return std::nullopt;
  }
  return value;
}

const Json::Value& JsonField(const Json::Value& object, const char* name) {
  if (!object.isObject()) return Null();
  // find with an explicit end pointer only looks the member up; it never inserts one.
  const Json::Value* found = object.find(name, name + std::strlen(name));
  return found ? *found : Null();
}

const Json::Value& JsonItem(const Json::Value& array, Json::ArrayIndex index) {
  // The size check comes before operator[]: index 1 on [1] returns the null value instead.
  if (!array.isArray() || index >= array.size()) return Null();
  return array[index];
}

std::optional<std::string> JsonString(const Json::Value& value) {
  if (!value.isString()) return std::nullopt;
  return value.asString();
}

std::string JsonStringField(const Json::Value& object, const char* name) {
  const Json::Value& value = JsonField(object, name);
  return value.isString() ? value.asString() : std::string();
}

std::optional<bool> JsonBool(const Json::Value& value) {
  if (!value.isBool()) return std::nullopt;
  return value.asBool();
}

std::optional<int32_t> JsonInt(const Json::Value& value) {
  // isInt also accepts a double that holds an integral value within int32, which is why 7.0 reads
  // as 7.
  if (!value.isInt()) return std::nullopt;
  return value.asInt();
}

std::optional<int64_t> JsonInt64(const Json::Value& value) {
  if (!value.isInt64()) return std::nullopt;
  return value.asInt64();
}

std::optional<double> JsonNumber(const Json::Value& value) {
  if (!value.isNumeric()) return std::nullopt;
  return value.asDouble();
}

std::optional<int32_t> JsonIntTruncated(const Json::Value& value) {
  // Values that are not doubles and not int32 integers stop here as nullopt.
  if (value.isInt()) return value.asInt();
  if (!value.isDouble()) return std::nullopt;
  // With -7.9 the truncation gives -7. With 2147483648 or 1e300 the range check below fails, and
  // isfinite rejects infinities before the comparisons.
  const double number = std::trunc(value.asDouble());
  if (!std::isfinite(number) || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(number);
}

bool NoteMalformedOnce(std::string_view kind, std::ostream& log) {
  static Mutex mutex;
  // std::less<> lets lookups use string_view keys. The set gains one entry per distinct kind and
  // lasts for the process.
  static std::set<std::string, std::less<>> seen;
  {
    MutexLock lock(mutex);
    // second is false when the kind was already present, so only the first call for each kind
    // writes. The lock is released before the write to the stream.
    if (!seen.emplace(kind).second) return false;
  }
  log << "warning: ignored a malformed " << kind
      << " (later ones are not reported)\n"
      << std::flush;
  return true;
}

}  // namespace corvane
