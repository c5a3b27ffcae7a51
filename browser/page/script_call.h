// The values of a call from page script to a published script object, as
// they cross the binding: JSON arguments to Variants and a Variant result
// back to JSON, and the record of who is calling (the frame's origin and
// document, as the browser reports them), which the called object may
// consult while it runs.
//
// Tab thread only.
#ifndef BROWSER_PAGE_SCRIPT_CALL_H_
#define BROWSER_PAGE_SCRIPT_CALL_H_

#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

#include "base/com/unknown.h"
#include "base/com/variant.h"
#include "platform/api/page/html_document.h"

namespace corvane {

struct ScriptCaller {
  // The origin of the calling frame ("http://top.test:8080").
  std::string origin;
  ComPtr<IHtmlDocument> document;
};

// The caller of the script-object member running now on this thread, or
// null outside such a call.
const ScriptCaller* CurrentScriptCaller();

// Makes `caller` current for its lifetime (nested calls stack).
class ScopedScriptCaller {
 public:
  explicit ScopedScriptCaller(const ScriptCaller* caller);
  ~ScopedScriptCaller();
  ScopedScriptCaller(const ScopedScriptCaller&) = delete;
  ScopedScriptCaller& operator=(const ScopedScriptCaller&) = delete;

 private:
  const ScriptCaller* previous_;
};

// A call message from the page-side bridge, its members' types checked:
// {"k": "call", "id": n, "object": text, "member": text, "origin": text,
//  "args": [...] or absent}. Whatever a page's script did to the bridge's
// serialisation, the message is read as hostile.
struct ScriptCallMessage {
  int64_t id = 0;  // the page's number for the call, settled with the answer
  // False when a member has another type: the call is refused.
  bool well_formed = false;
  std::string object;
  std::string member;
  std::string origin;
  Json::Value args;  // an array, or null for none
};

// Nullopt when the message is no call with a usable id (an integer the
// page's number type holds exactly): there is nothing to answer, and it is
// dropped.
std::optional<ScriptCallMessage> ReadScriptCall(const Json::Value& message);

// Arguments in call order: strings are texts, integral numbers 32-bit
// integers (other numbers are truncated toward zero, out-of-range ones
// refused), booleans, null / undefined a null variant, {"doc": true} the
// caller's document (as its dispatch object), any other object a null
// variant. False when an argument cannot be converted.
bool DecodeScriptArgs(const Json::Value& args,
                      const ComPtr<IDispatch>& caller_document,
                      std::vector<Variant>* out);

// The JSON value a page receives for a member's result: texts (a null
// text is null), numbers and booleans; objects and empty results are null.
Json::Value EncodeScriptResult(const Variant& result);

// "0x80020006": the text a rejected call's Error carries.
std::string HresultText(HRESULT hr);

}  // namespace corvane

#endif  // BROWSER_PAGE_SCRIPT_CALL_H_
