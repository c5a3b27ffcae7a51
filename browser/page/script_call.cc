/*
 * Carries a page's call to a published script object across the binding and keeps a record of the
 * caller for the current thread. ReadScriptCall vets the raw message, DecodeScriptArgs turns its
 * arguments into Variants, EncodeScriptResult turns the member's result back into JSON, and
 * HresultText formats a failure code. ScopedScriptCaller installs a caller in a thread-local
 * pointer for its lifetime, which is what CurrentScriptCaller returns while the member runs.
 */
#include "browser/page/script_call.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "browser/devtools/json_read.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// One pointer per thread, null whenever no scope is open on that thread.
thread_local const ScriptCaller* current_caller = nullptr;

// The largest integer a page's number holds exactly.
constexpr int64_t kMaxSafeInteger = (int64_t{1} << 53) - 1;

}  // namespace

const ScriptCaller* CurrentScriptCaller() { return current_caller; }

// Saves the caller already current so the destructor restores it: scopes nest as a stack and must
// end in reverse order.
ScopedScriptCaller::ScopedScriptCaller(const ScriptCaller* caller)
    : previous_(current_caller) {
  current_caller = caller;
}

ScopedScriptCaller::~ScopedScriptCaller() { current_caller = previous_; }

std::optional<ScriptCallMessage> ReadScriptCall(const Json::Value& message) {
  // A k of any other value or type drops the message without an answer.
  if (JsonString(JsonField(message, "k")) != "call") return std::nullopt;
  const std::optional<int64_t> id = JsonInt64(JsonField(message, "id"));
  // Accepts ids from 1 to 9007199254740991; 0, -1, 1.5, a text id and 9007199254740992 are all
  // dropped.
  if (!id || *id < 1 || *id > kMaxSafeInteger) return std::nullopt;
  ScriptCallMessage call;
  call.id = *id;
  const std::optional<std::string> object =
      JsonString(JsonField(message, "object"));
  const std::optional<std::string> member =
      JsonString(JsonField(message, "member"));
  const std::optional<std::string> origin =
      JsonString(JsonField(message, "origin"));
  const Json::Value& args = JsonField(message, "args");
  // The id is valid by now, so a call with a wrongly typed member is still returned, with
  // well_formed false, to be refused rather than dropped; args may be absent or an array.
  if (!object || !member || !origin || !(args.isNull() || args.isArray())) {
    return call;
  }
  call.well_formed = true;
  call.object = *object;
  call.member = *member;
  call.origin = *origin;
  call.args = args;
  return call;
}

bool DecodeScriptArgs(const Json::Value& args,
                      const ComPtr<IDispatch>& caller_document,
                      std::vector<Variant>* out) {
  // Cleared first; on a false return out may still hold the arguments decoded before the failing
  // one.
  out->clear();
  if (args.isNull()) return true;
  if (!args.isArray()) return false;
  for (const Json::Value& arg : args) {
    if (arg.isString()) {
      std::u16string text;
      // Text that fails UTF-8 decoding refuses the whole call.
      if (!DecodeUtf8(arg.asString(), &text)) return false;
      out->emplace_back(std::move(text));
    } else if (arg.isBool()) {
      out->emplace_back(arg.asBool());
    } else if (arg.isNumeric()) {
      // Truncated before the range check: 12.9 gives 12, -2147483648 passes, and 4294967296 or
      // -2147483649 refuse the call.
      const double number = std::trunc(arg.asDouble());
      if (!std::isfinite(number) ||
          number < std::numeric_limits<int32_t>::min() ||
          number > std::numeric_limits<int32_t>::max()) {
        return false;
      }
      out->emplace_back(static_cast<int32_t>(number));
    } else if (JsonBool(JsonField(arg, "doc")) == true) {
      out->emplace_back(caller_document);
    } else {
      out->push_back(Variant::MakeNull());
    }
  }
  return true;
}

Json::Value EncodeScriptResult(const Variant& result) {
  // A null BSTR becomes JSON null but an empty one an empty string; dispatch objects never reach
  // the page and become null, and an IntPtr widens to a 64-bit integer.
  switch (result.type()) {
    case VarType::kBool:
      return Json::Value(*result.AsBool());
    case VarType::kI4:
      return Json::Value(*result.AsI4());
    case VarType::kIntPtr:
      return Json::Value(static_cast<Json::Int64>(*result.AsIntPtr()));
    case VarType::kBstr:
      if (result.AsBstr()->is_null()) return Json::Value();
      return Json::Value(ToUtf8(result.AsBstr()->view()));
    case VarType::kEmpty:
    case VarType::kNull:
    case VarType::kDispatch:
      return Json::Value();
  }
  // Reached only for a type outside those listed.
  return Json::Value();
}

std::string HresultText(HRESULT hr) {
  char text[16];
  // Printed unsigned in eight upper-case hex digits, so DISP_E_UNKNOWNNAME reads "0x80020006"; the
  // ten characters and terminator fit in 16 bytes.
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(hr));
  return text;
}

}  // namespace corvane
