/*
 * Turns one framed DevTools text into a DevToolsIncoming: ParseJsonText reads it, and the message
 * is sorted by its members into a reply (it has "id"), an event (it has "method"), nothing, or
 * unusable. Each member's JSON type is checked before any as* accessor reads it. ReadReply builds
 * the reply from "error" or "result". Text that cannot be parsed but still begins with a numeric
 * id becomes a failed reply, so the command it names fails. ReadAttachedTarget and
 * DetachedSessionId check the params of the two target events in the same way.
 */
#include "browser/devtools/devtools_message.h"

#include <cstring>
#include <memory>
#include <utility>

#include "browser/devtools/json_read.h"

namespace corvane {
namespace {

// The member `key` of `object` (an object), or null when it is absent.
const Json::Value* Member(const Json::Value& object, const char* key) {
  // The range form of find returns a pointer and does not insert the key; callers pass only
  // objects.
  return object.find(key, key + std::strlen(key));
}

// Member `key` as text: absent or null leaves *out; another type is false.
bool OptionalText(const Json::Value& object, const char* key,
                  std::string* out) {
  // Example: {"sessionId":null} returns true and leaves *out as it was, while {"sessionId":5}
  // returns false without writing *out.
  const Json::Value* value = Member(object, key);
  if (!value || value->isNull()) return true;
  if (!value->isString()) return false;
  *out = value->asString();
  return true;
}

// The id of a reply jsoncpp could not read ({"id":12,...), or -1.
int64_t LeadingId(const std::string& text) {
  static const std::string kPrefix = "{\"id\":";
  // This matches only the exact prefix with no whitespace, so {"id": 12 or { "id":12 gives -1.
  if (text.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
  int64_t id = 0;
  size_t i = kPrefix.size();
  // A leading '-' or any other non-digit gives -1; "{\"id\":0" passes here and yields 0, which the
  // caller rejects with its id > 0 test.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
  // Digits stop being read once id reaches 2^50, so id * 10 + 9 always fits in int64_t. Example:
  // "{\"id\":12,\"result\":..." stops at the comma and returns 12.
  for (;
       i < text.size() && text[i] >= '0' && text[i] <= '9' && id < (1LL << 50);
       ++i) {
    id = id * 10 + (text[i] - '0');
  }
  return id;
}

DevToolsIncoming Unusable(int64_t id, std::string problem) {
  DevToolsIncoming out;
  out.kind = DevToolsIncoming::Kind::kUnusable;
  out.id = id;
  // The reply is filled as well as the problem, so the connection can fail command `id` with a
  // kProtocol error whose message starts with "unusable reply: ", which the connection test looks
  // for.
  out.reply = DevToolsReply::Failed(
      {DevToolsError::Kind::kProtocol, 0, "unusable reply: " + problem});
  out.problem = std::move(problem);
  return out;
}

DevToolsIncoming ReadReply(int64_t id, Json::Value& message) {
  DevToolsIncoming out;
  out.kind = DevToolsIncoming::Kind::kReply;
  out.id = id;
  // "error" wins whenever it is present, even next to a "result".
  if (const Json::Value* error = Member(message, "error")) {
    if (!error->isObject()) return Unusable(id, "\"error\" is not an object");
    std::string text;
    if (!OptionalText(*error, "message", &text)) {
      return Unusable(id, "\"error.message\" is not a text");
    }
    const Json::Value* code = Member(*error, "code");
    // A missing or null code becomes 0; a value such as 1e40 or "x" is not isInt and makes the
    // reply unusable.
    if (code && !code->isNull() && !code->isInt()) {
      return Unusable(id, "\"error.code\" is not an integer");
    }
    // "data" is free-form; only a text is shown.
    const Json::Value* data = Member(*error, "data");
    // Example: message "m" with data "d" gives the text "m (d)". A non-text data is dropped
    // without failing the reply.
    if (data && data->isString()) text += " (" + data->asString() + ")";
    out.reply = DevToolsReply::Failed(
        {DevToolsError::Kind::kProtocol,
         code && code->isInt() ? code->asInt() : 0, text});
    return out;
  }
  const Json::Value* result = Member(message, "result");
  if (!result || result->isNull()) {
    out.reply = DevToolsReply::Ok(Json::Value(Json::objectValue));
  } else if (result->isObject()) {
    // message is taken by non-const reference so the result can be moved out instead of copied.
    out.reply = DevToolsReply::Ok(std::move(message["result"]));
  } else {
    return Unusable(id, "\"result\" is not an object");
  }
  return out;
}

}  // namespace

DevToolsIncoming ReadDevToolsMessage(const std::string& text) {
  DevToolsIncoming out;
  // The empty text returns the default kNone.
  if (text.empty()) return out;
  // Never throws: text nested past the reader's limit is not JSON either.
  std::optional<Json::Value> parsed = ParseJsonText(text);
  if (!parsed) {
    // An id of 0 or no leading id at all falls through to a plain kUnusable with no id, so no
    // command is failed.
    const int64_t id = LeadingId(text);
    if (id > 0) {
      out.kind = DevToolsIncoming::Kind::kReply;
      out.id = id;
      out.reply = DevToolsReply::Failed(
          {DevToolsError::Kind::kProtocol, 0, "unreadable reply: not JSON"});
      return out;
    }
    out.kind = DevToolsIncoming::Kind::kUnusable;
    out.problem = "not JSON";
    return out;
  }
  Json::Value& message = *parsed;
  if (!message.isObject()) {
    out.kind = DevToolsIncoming::Kind::kUnusable;
    out.problem = "not a JSON object";
    return out;
  }
  if (const Json::Value* id = Member(message, "id")) {
    // 1.5, "7" and 18446744073709551615 all fail isInt64, and -3 fails the sign test. Any of these
    // leaves out.id at 0, so no waiting command is touched.
    if (!id->isInt64() || id->asInt64() <= 0) {
      out.kind = DevToolsIncoming::Kind::kUnusable;
      out.problem = "\"id\" is not a positive integer";
      return out;
    }
    return ReadReply(id->asInt64(), message);
  }
  const Json::Value* method = Member(message, "method");
  // An object with neither "id" nor "method", such as {"params":{}}, is kNone and is not counted
  // as unusable.
  if (!method) return out;
  if (!method->isString()) {
    out.kind = DevToolsIncoming::Kind::kUnusable;
    out.problem = "\"method\" is not a text";
    return out;
  }
  DevToolsEvent event;
  event.method = method->asString();
  if (!OptionalText(message, "sessionId", &event.session_id)) {
    out.kind = DevToolsIncoming::Kind::kUnusable;
    out.problem = "\"sessionId\" of " + event.method + " is not a text";
    return out;
  }
  const Json::Value* params = Member(message, "params");
  if (params && !params->isNull() && !params->isObject()) {
    out.kind = DevToolsIncoming::Kind::kUnusable;
    out.problem = "\"params\" of " + event.method + " is not an object";
    return out;
  }
  // Absent or null params become the empty object, which keeps the kEvent rule that params are
  // always an object.
  event.params = params && params->isObject() ? std::move(message["params"])
                                              : Json::Value(Json::objectValue);
  out.kind = DevToolsIncoming::Kind::kEvent;
  out.event = std::move(event);
  return out;
}

bool ReadAttachedTarget(const Json::Value& params, AttachedTarget* out,
                        std::string* problem) {
  *out = AttachedTarget{};
  if (!params.isObject()) {
    *problem = "params are not an object";
    return false;
  }
  if (!OptionalText(params, "sessionId", &out->session_id) ||
      out->session_id.empty()) {
    *problem = "no sessionId text";
    return false;
  }
  if (const Json::Value* info = Member(params, "targetInfo")) {
    if (!info->isNull() && !info->isObject()) {
      *problem = "\"targetInfo\" is not an object";
      return false;
    }
    if (info->isObject()) out->target_info = *info;
  }
  // When targetInfo is absent or null, target_info stays the empty object, both lookups succeed,
  // and targetId and type stay empty.
  if (!OptionalText(out->target_info, "targetId", &out->target_id) ||
      !OptionalText(out->target_info, "type", &out->type)) {
    *problem = "\"targetId\" or \"type\" is not a text";
    return false;
  }
  if (const Json::Value* waiting = Member(params, "waitingForDebugger")) {
    if (!waiting->isNull() && !waiting->isBool()) {
      *problem = "\"waitingForDebugger\" is not true or false";
      return false;
    }
    // An absent or null waitingForDebugger leaves the field false.
    out->waiting_for_debugger = waiting->isBool() && waiting->asBool();
  }
  return true;
}

std::string DetachedSessionId(const Json::Value& params) {
  std::string id;
  // The false result of OptionalText is ignored: for a non-text sessionId, id is never written and
  // stays empty.
  if (params.isObject()) OptionalText(params, "sessionId", &id);
  return id;
}

}  // namespace corvane
