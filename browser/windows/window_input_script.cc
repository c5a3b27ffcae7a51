/*
 * Gives a page's reports of presses, moves and the mouse leaving to the window model.
 * WatchPageInput registers a randomly named binding and subscribes to its calls. It then installs
 * the reporting script for future documents and runs it in the current one. ParsePageInput turns
 * each payload into a PageInput or rejects it.
 */
#include "browser/windows/window_input_script.h"

#include <json/json.h>

#include <memory>
#include <utility>

#include "browser/devtools/json_read.h"
#include "browser/windows/hosted_page_script.h"

namespace corvane {

std::string WindowInputScript(const std::string& binding) {
  // The script returns without listening when the binding is not a function, for instance after an
  // earlier run in the same document has already deleted it.
  return R"JS((function(bindingName) {
  'use strict';
  const report = globalThis[bindingName];
  delete globalThis[bindingName];
  if (typeof report !== 'function') return;
  const floor = Math.floor;
  // The report is written as text from plain values, so no toJSON the page
  // puts on a prototype can stand in for it.
  const send = (kind, e) =>
      report('{"k":"' + kind + '","x":' + floor(e.clientX) + ',"y":' +
             floor(e.clientY) + '}');
  addEventListener('pointerdown', e => send('press', e), true);
  addEventListener('mousemove', e => send('move', e), true);
  addEventListener('mouseout', e => { if (!e.relatedTarget) send('leave', e); },
                   true);
}))JS"
         "(\"" +
         binding + "\");";
}

bool ParseReportObject(const std::string& payload, Json::Value* report) {
  std::optional<Json::Value> parsed = ParseJsonText(payload);
  // Arrays, scalars and text that is not JSON are refused here, so later field reads only ever see
  // an object.
  if (!parsed || !parsed->isObject()) return false;
  *report = std::move(*parsed);
  return true;
}

std::optional<PageInput> ParsePageInput(const std::string& payload) {
  Json::Value report;
  if (!ParseReportObject(payload, &report)) return std::nullopt;
  // According to the tests, a string such as "1" or a fraction such as 1.5 gives no value, and a
  // missing field does the same, so the whole report is refused.
  const std::optional<int32_t> x = JsonInt(JsonField(report, "x"));
  const std::optional<int32_t> y = JsonInt(JsonField(report, "y"));
  if (!x || !y) return std::nullopt;
  const std::string kind = JsonStringField(report, "k");
  PageInput input;
  input.at = {*x, *y};
  // Any kind other than the three, such as "click", is refused rather than mapped to a default.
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
  // The random name makes it hard for the page to guess and call the binding before the script
  // removes it.
  const std::string binding = RandomBindingName("cvi");
  const DevToolsSession::SubscriptionId subscription = page->Subscribe(
      "Runtime.bindingCalled",
      [binding, on_input = std::move(on_input)](const DevToolsEvent& event) {
        // Every binding on the session raises Runtime.bindingCalled, so events are filtered by
        // this watcher's own name. Payloads that do not parse are dropped silently.
        if (JsonStringField(event.params, "name") != binding) return;
        if (auto input =
                ParsePageInput(JsonStringField(event.params, "payload"))) {
          on_input(*input);
        }
      });
  Json::Value add(Json::objectValue);
  add["name"] = binding;
  // The binding is added before either script is sent, because the script reads it once at start
  // and gives up if it is not yet a function. The subscription is made before this, so the first
  // reports are not missed.
  page->Send("Runtime.addBinding", add, nullptr);
  const std::string script = WindowInputScript(binding);
  Json::Value on_new(Json::objectValue);
  on_new["source"] = script;
  // The script is added for each future document, and the evaluate call below covers the document
  // already loaded.
  page->Send("Page.addScriptToEvaluateOnNewDocument", on_new, nullptr);
  Json::Value now(Json::objectValue);
  now["expression"] = script;
  page->Send("Runtime.evaluate", now, nullptr);
  return subscription;
}

}  // namespace corvane
