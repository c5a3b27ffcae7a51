/*
 * Serializes a JSON value with jsoncpp's StreamWriterBuilder: no indentation, and UTF-8 emitted as
 * it is.
 */
#include "service/json_text.h"

namespace corvane {

std::string ServiceJsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

}  // namespace corvane
