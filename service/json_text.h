// Writing JSON values as the service's replies and fixture files carry
// them: compact (no indentation, no spaces after separators) and UTF-8
// kept as it is, not escaped. Free function; any thread may call.
#ifndef SERVICE_JSON_TEXT_H_
#define SERVICE_JSON_TEXT_H_

#include <json/json.h>

#include <string>

namespace corvane {

std::string ServiceJsonText(const Json::Value& value);

}  // namespace corvane

#endif  // SERVICE_JSON_TEXT_H_
