/*
 * Formats a DevTools error by its kind and builds command replies; Ok keeps the given result only
 * when it is a JSON object, so anything else leaves the default empty object.
 */
#include "browser/devtools/devtools_session.h"

#include <utility>

namespace corvane {

std::string DevToolsError::ToString() const {
  switch (kind) {
    case Kind::kProtocol:
      return "protocol error " + std::to_string(code) + ": " + message;
    case Kind::kTimeout:
      return "timeout: " + message;
    case Kind::kClosed:
      return "closed: " + message;
    case Kind::kWrongThread:
      return "wrong thread: " + message;
  }
  // Reached only for a kind value outside the enum.
  return message;
}

DevToolsReply DevToolsReply::Ok(Json::Value result) {
  DevToolsReply reply;
  reply.ok_ = true;
  if (result.isObject()) reply.result_ = std::move(result);
  return reply;
}

DevToolsReply DevToolsReply::Failed(DevToolsError error) {
  DevToolsReply reply;
  reply.ok_ = false;
  reply.error_ = std::move(error);
  return reply;
}

}  // namespace corvane
