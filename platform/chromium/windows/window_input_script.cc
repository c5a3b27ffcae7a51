/*
 * Reports a page's pointer presses, moves and leaving of the document back to native code through
 * a DevTools runtime binding. WatchPageInput subscribes to binding calls, adds the binding, then
 * installs the script for new documents and runs it on the current one. The script takes the
 * binding function off the global object and calls it with compact JSON, which ParsePageInput
 * turns into a PageInput.
 */
#include "platform/chromium/windows/window_input_script.h"

#include <json/json.h>

#include <memory>

#include "platform/chromium/windows/hosted_page_script.h"

namespace corvane {

// The binding name is placed inside a JS string literal without escaping, so it must contain no
// quote or backslash. Listeners run in the capture phase, a mouseout with no relatedTarget means
// the pointer left the document, and coordinates are floored because ParsePageInput accepts only
// integers.
std::string WindowInputScript(const std::string& binding) {
  return R"JS((function(bindingName) {
  'use strict';
  const report = globalThis[bindingName];
  delete globalThis[bindingName];
  if (typeof report !== 'function') return;
  const stringify = JSON.stringify;
  const floor = Math.floor;
  const send = (kind, e) =>
      report(stringify({k: kind, x: floor(e.clientX), y: floor(e.clientY)}));
  addEventListener('pointerdown', e => send('press', e), true);
  addEventListener('mousemove', e => send('move', e), true);
  addEventListener('mouseout', e => { if (!e.relatedTarget) send('leave', e); },
                   true);
}))JS"
         "(\"" +
         binding + "\");";
}

// True only for valid JSON whose top level is an object.
bool ParseReportObject(const std::string& payload, Json::Value* report) {
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  return reader->parse(payload.data(), payload.data() + payload.size(), report,
                       &errors) &&
         report->isObject();
}

// Integer x and y and a known kind are required, so {"k":"click","x":1,"y":2} or a fractional x
// gives nullopt.
std::optional<PageInput> ParsePageInput(const std::string& payload) {
  Json::Value report;
  if (!ParseReportObject(payload, &report) || !report["x"].isInt() ||
      !report["y"].isInt()) {
    return std::nullopt;
  }
  const std::string kind = report.get("k", "").asString();
  PageInput input;
  input.at = {report["x"].asInt(), report["y"].asInt()};
  if (kind == "press") {
    input.kind = PageInput::Kind::kPress;
  } else if (kind == "move") {
    input.kind = PageInput::Kind::kMove;
  } else if (kind == "leave") {
    input.kind = PageInput::Kind::kLeave;
  } else {
    return std::nullopt;
  }
  return input;
}

DevToolsSession::SubscriptionId WatchPageInput(
    const std::shared_ptr<DevToolsSession>& page,
    std::function<void(const PageInput&)> on_input) {
  const std::string binding = RandomBindingName("cvi");
  // The subscription is made before the binding and script exist, so calls from the first run of
  // the script already have a listener.
  const DevToolsSession::SubscriptionId subscription = page->Subscribe(
      "Runtime.bindingCalled",
      [binding, on_input = std::move(on_input)](const DevToolsEvent& event) {
        // Calls to other bindings on the same page are ignored by name.
        if (event.params.get("name", "").asString() != binding) return;
        if (auto input =
                ParsePageInput(event.params.get("payload", "").asString())) {
          on_input(*input);
        }
      });
  Json::Value add(Json::objectValue);
  add["name"] = binding;
  page->Send("Runtime.addBinding", add, nullptr);
  const std::string script = WindowInputScript(binding);
  Json::Value on_new(Json::objectValue);
  on_new["source"] = script;
  // Installed for new documents so reporting survives navigation, and also evaluated now for the
  // document already loaded.
  page->Send("Page.addScriptToEvaluateOnNewDocument", on_new, nullptr);
  Json::Value now(Json::objectValue);
  now["expression"] = script;
  page->Send("Runtime.evaluate", now, nullptr);
  return subscription;
}

}  // namespace corvane
