// Reading one message of the DevTools pipe into what the connection acts on:
// a command's reply or an event. Chromium is a trusted peer, yet one message
// it should never send must cost that message only: every member is
// type-checked here, and a message whose members the connection cannot use
// comes back as kUnusable with the reason, so that no jsoncpp exception can
// reach the reader thread.
//
// Free functions, no state; any thread.
#ifndef BROWSER_DEVTOOLS_DEVTOOLS_MESSAGE_H_
#define BROWSER_DEVTOOLS_DEVTOOLS_MESSAGE_H_

#include <json/json.h>

#include <cstdint>
#include <string>

#include "browser/devtools/devtools_session.h"

namespace corvane {

struct DevToolsIncoming {
  enum class Kind {
    kNone,      // nothing to act on: the empty message, an event without a
                // method
    kReply,     // id and reply are set
    kEvent,     // event is set (its params always an object)
    kUnusable,  // problem says what is wrong; id is set (> 0) when the
                // message named the command it answers, which then fails
  };
  Kind kind = Kind::kNone;
  int64_t id = 0;
  DevToolsReply reply;
  DevToolsEvent event;
  std::string problem;
};

// One message as the framer cut it (JSON text without its NUL).
//   - A reply ("id", an integer) is kReply: an "error" object gives a
//     failed reply (kProtocol, its "code" and "message", " (data)" added),
//     else "result" (an object, or absent: the empty object) an ok one. A
//     reply whose members have other types fails its command as unusable.
//   - Text jsoncpp cannot read but that starts like a reply ({"id":12,...)
//     fails that command.
//   - An event has a "method" text, an optional "sessionId" text and
//     optional "params" (an object).
DevToolsIncoming ReadDevToolsMessage(const std::string& text);

// The members of Target.attachedToTarget's params the connection uses.
struct AttachedTarget {
  std::string session_id;
  std::string target_id;
  std::string type;
  bool waiting_for_debugger = false;
  Json::Value target_info{Json::objectValue};  // always an object
};

// False (with *problem) when a member has another type than the protocol's
// or the sessionId is missing.
bool ReadAttachedTarget(const Json::Value& params, AttachedTarget* out,
                        std::string* problem);

// The sessionId of Target.detachedFromTarget's params; empty when it is
// missing or not a text.
std::string DetachedSessionId(const Json::Value& params);

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_DEVTOOLS_MESSAGE_H_
