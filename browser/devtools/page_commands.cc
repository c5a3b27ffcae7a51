/*
 * Builds page operations out of DevTools calls on one session. Functions taking a Clock compute
 * one deadline up front and give each call what is left of it. Navigation turns on lifecycle
 * events, sets up an EventWaiter before starting the load, and then waits for the load event of
 * the matching frame and loader. Script work goes through EvaluateJson, which turns page
 * exceptions into one line of text. WaitForSelector and WaitUntilClickable run Promise-based
 * scripts in the page, and ClickSelector sends mouse events at the point returned.
 */
#include "browser/devtools/page_commands.h"

#include <algorithm>

#include "browser/devtools/event_waiter.h"
#include "browser/devtools/json_read.h"
#include "core/crypto/crypto_primitives.h"

namespace corvane {
namespace {

// Takes the exception's description first, then its value as styled JSON, then the details' own
// text, and falls back to "script error". A description "TypeError: x\n    at f" becomes
// "TypeError: x".
std::string ExceptionText(const Json::Value& details) {
  const Json::Value& exception = details["exception"];
  std::string text = exception.get("description", "").asString();
  if (text.empty() && exception.isMember("value")) {
    // toStyledString ends with a newline, which the first-line cut below removes: the value "boom"
    // becomes "boom" with its quotes.
    text = exception["value"].toStyledString();
  }
  if (text.empty()) text = details.get("text", "script error").asString();
  // The first line only: a stack trace follows the message.
  const size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return text;
}

// These texts mean the document the evaluation ran in went away; WaitForSelector evaluates again
// on them instead of failing.
bool ContextLost(const std::string& error) {
  return error.find("context was destroyed") != std::string::npos ||
         error.find("Cannot find context") != std::string::npos ||
         error.find("Inspected target navigated") != std::string::npos;
}

}  // namespace

std::string JsString(const std::string& text) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = false;
  return Json::writeString(builder, Json::Value(text));
}

std::string NavigateAndWait(const std::shared_ptr<DevToolsSession>& page,
                            const std::string& url, Clock& clock,
                            int64_t timeout_ms) {
  const int64_t deadline = clock.NowMs() + timeout_ms;
  // left returns the milliseconds until the shared deadline but at least 1, so a call made after
  // the deadline has passed still gets a positive timeout.
  auto left = [&] { return std::max<int64_t>(deadline - clock.NowMs(), 1); };
  DevToolsReply reply = page->Call("Page.enable", {}, left());
  if (!reply.ok()) return "Page.enable: " + reply.error().ToString();
  Json::Value lifecycle(Json::objectValue);
  lifecycle["enabled"] = true;
  reply = page->Call("Page.setLifecycleEventsEnabled", lifecycle, left());
  if (!reply.ok()) return "lifecycle events: " + reply.error().ToString();

  // The waiter is set up before Page.navigate is sent, so the events the navigation produces come
  // after it exists.
  EventWaiter waiter(page, "Page.lifecycleEvent", clock);
  Json::Value params(Json::objectValue);
  params["url"] = url;
  reply = page->Call("Page.navigate", params, left());
  if (!reply.ok())
    return "cannot open " + url + ": " + reply.error().ToString();
  // A navigate call can succeed and still carry errorText; that is reported the same way as a
  // failed call.
  const std::string error_text = reply.result().get("errorText", "").asString();
  if (!error_text.empty()) return "cannot open " + url + ": " + error_text;
  const std::string frame_id = reply.result().get("frameId", "").asString();
  const std::string loader_id = reply.result().get("loaderId", "").asString();
  if (loader_id.empty()) return "";  // a same-document navigation
  // Only the load event of this frame under the new loader counts; loads of other frames or of the
  // earlier document are ignored.
  const auto loaded = waiter.Wait(
      [&](const Json::Value& event) {
        return event["name"] == "load" && event["frameId"] == frame_id &&
               event["loaderId"] == loader_id;
      },
      left());
  if (!loaded) return url + " did not finish loading in time";
  return "";
}

std::string StartNavigationAndWait(const std::shared_ptr<DevToolsSession>& page,
                                   const std::function<void()>& start,
                                   const std::string& url, Clock& clock,
                                   int64_t timeout_ms) {
  const int64_t deadline = clock.NowMs() + timeout_ms;
  auto left = [&] { return std::max<int64_t>(deadline - clock.NowMs(), 1); };
  Json::Value lifecycle(Json::objectValue);
  lifecycle["enabled"] = true;
  DevToolsReply reply =
      page->Call("Page.setLifecycleEventsEnabled", lifecycle, left());
  if (!reply.ok()) return "lifecycle events: " + reply.error().ToString();
  EventWaiter waiter(page, "Page.lifecycleEvent", clock);
  // The document now in the top frame; the load of another one is awaited.
  reply = page->Call("Page.getFrameTree", {}, left());
  if (!reply.ok()) return "frame tree: " + reply.error().ToString();
  const Json::Value& frame = reply.result()["frameTree"]["frame"];
  const std::string frame_id = frame.get("id", "").asString();
  // The current loader id is read before start runs. The wait below then takes the first load
  // whose loaderId differs, because the new document's id is not known in advance.
  const std::string old_loader = frame.get("loaderId", "").asString();
  start();
  const auto loaded = waiter.Wait(
      [&](const Json::Value& event) {
        return event["name"] == "load" && event["frameId"] == frame_id &&
               event["loaderId"] != old_loader;
      },
      left());
  if (!loaded) return url + " did not finish loading in time";
  return "";
}

std::string EvaluateJson(const std::shared_ptr<DevToolsSession>& page,
                         const std::string& expression, int64_t timeout_ms,
                         Json::Value* value) {
  // awaitPromise waits for a Promise to settle, and returnByValue returns the value itself as
  // JSON. userGesture lets the script do what pages allow only after user input.
  Json::Value params(Json::objectValue);
  params["expression"] = expression;
  params["awaitPromise"] = true;
  params["returnByValue"] = true;
  params["userGesture"] = true;
  const DevToolsReply reply =
      page->Call("Runtime.evaluate", params, timeout_ms);
  if (!reply.ok()) return reply.error().ToString();
  // A thrown exception or a rejected Promise still comes back as an ok reply, with
  // exceptionDetails in the result.
  if (reply.result().isMember("exceptionDetails")) {
    return ExceptionText(reply.result()["exceptionDetails"]);
  }
  const Json::Value& result = reply.result()["result"];
  *value = result.isMember("value") ? result["value"] : Json::Value();
  return "";
}

std::string WaitForSelector(const std::shared_ptr<DevToolsSession>& page,
                            const std::string& selector, bool present,
                            Clock& clock, int64_t timeout_ms) {
  // The page's own MutationObserver wakes the wait; no polling.
  const std::string expression =
      "new Promise((resolve, reject) => {"
      "  const want = " +
      std::string(present ? "true" : "false") +
      ";"
      "  const test = () => { try {"
      "      return (document.querySelector(" +
      JsString(selector) +
      ") !== null) === want;"
      "    } catch (e) { reject(e.message); return false; } };"
      "  if (test()) { resolve(true); return; }"
      "  const observer = new MutationObserver(() => {"
      "    if (test()) { observer.disconnect(); resolve(true); } });"
      "  observer.observe(document, {subtree: true, childList: true,"
      "                              attributes: true});"
      "})";
  // The Promise settles only when the test matches, so one evaluate call can take all the
  // remaining time. Each retry gets only what is left.
  const int64_t deadline = clock.NowMs() + timeout_ms;
  for (;;) {
    const int64_t left = deadline - clock.NowMs();
    if (left <= 0) break;
    Json::Value value;
    const std::string error = EvaluateJson(page, expression, left, &value);
    if (error.empty()) return "";
    // After a context loss the loop evaluates again in the new document. An error beginning with
    // "timeout" ends the wait with the message below, and any other error, such as a querySelector
    // exception passed through reject, is reported as a bad selector.
    if (!ContextLost(error)) {
      if (error.find("timeout") == 0) break;
      return "bad selector " + selector + ": " + error;
    }
    // The document went away during the wait: wait in the new one.
  }
  // Reached when the time runs out; the wording depends on whether presence or absence was
  // awaited.
  return std::string(present ? "no element matches "
                             : "still an element matches ") +
         selector;
}

// The page's side of WaitUntilClickable: checks once per animation frame
// (a hidden page draws none: there, every 16 ms) until the element can be
// clicked or `ms` ran out; {x, y} or {failed: why}.
constexpr char kClickableScript[] = R"JS((async (selector, ms) => {
  const end = performance.now() + ms;
  const frame = () => new Promise(resolve => {
    if (document.visibilityState === 'hidden') setTimeout(resolve, 16);
    else requestAnimationFrame(() => resolve());
  });
  const describe = e => e.tagName.toLowerCase() + (e.id ? '#' + e.id : '');
  let scrolled = null;
  let last = null;
  let same = 0;
  let why = '';
  for (;;) {
    const e = document.querySelector(selector);
    if (!e) {
      why = 'no element matches ' + selector;
      last = null;
    } else {
      if (scrolled !== e) {
        e.scrollIntoView({block: 'center', inline: 'center'});
        scrolled = e;
        last = null;
      }
      const r = e.getBoundingClientRect();
      const shown = r.width > 0 && r.height > 0 &&
          (!e.checkVisibility ||
           e.checkVisibility({opacityProperty: true,
                              visibilityProperty: true}));
      if (!shown) {
        why = 'the element is not visible';
        last = null;
      } else {
        const box = [r.left, r.top, r.width, r.height].join();
        same = box === last ? same + 1 : 0;
        last = box;
        const x = r.left + r.width / 2;
        const y = r.top + r.height / 2;
        if (same < 2) {
          why = 'the element kept moving';
        } else {
          const hit = document.elementFromPoint(x, y);
          if (hit && (hit === e || e.contains(hit))) return {x, y};
          why = 'the point (' + Math.round(x) + ', ' + Math.round(y) +
              ') hits ' + (hit ? describe(hit) : 'nothing') +
              ', not the element';
        }
      }
    }
    if (performance.now() >= end) return {failed: why};
    await frame();
  }
}))JS";

std::string WaitUntilClickable(const std::shared_ptr<DevToolsSession>& page,
                               const std::string& selector, Clock& clock,
                               int64_t timeout_ms, Json::Value* point) {
  // The deadline is fixed before the selector wait, so that wait and the clickability check share
  // one time budget.
  const int64_t deadline = clock.NowMs() + timeout_ms;
  std::string error = WaitForSelector(page, selector, true, clock, timeout_ms);
  if (!error.empty()) return error;
  // The page gives up a little before the call's own deadline, so its
  // reason comes back.
  const int64_t left = std::max<int64_t>(deadline - clock.NowMs(), 1);
  // The page script stops 300 ms before the call's deadline, but never below 0. With 2000 ms left,
  // the script returns {failed: why} after 1700 ms, while the evaluate call may run for 2000.
  const int64_t page_ms = std::max<int64_t>(left - 300, 0);
  error =
      EvaluateJson(page,
                   std::string(kClickableScript) + "(" + JsString(selector) +
                       ", " + std::to_string(page_ms) + ")",
                   left, point);
  if (!error.empty()) return "click " + selector + ": " + error;
  // The result is either {x, y} or {failed: reason}; a failed member that is not a text gives "not
  // clickable".
  const Json::Value& failed = JsonField(*point, "failed");
  if (!failed.isNull()) {
    return "click " + selector + ": " +
           JsonString(failed).value_or("not clickable");
  }
  return "";
}

std::string ClickSelector(const std::shared_ptr<DevToolsSession>& page,
                          const std::string& selector, Clock& clock,
                          int64_t timeout_ms) {
  // The deadline is taken before WaitUntilClickable, so the mouse events get only what its wait
  // left over.
  const int64_t deadline = clock.NowMs() + timeout_ms;
  Json::Value point;
  std::string error =
      WaitUntilClickable(page, selector, clock, timeout_ms, &point);
  if (!error.empty()) return error;
  // Move, press and release go to the same point in this order. The move has no button; press sets
  // buttons to 1 and release sets it to 0, both with clickCount 1.
  for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
    Json::Value params(Json::objectValue);
    params["type"] = type;
    // The coordinates are passed on as the page returned them, viewport values that may have
    // fractions.
    params["x"] = point["x"];
    params["y"] = point["y"];
    params["button"] = std::string(type) == "mouseMoved" ? "none" : "left";
    if (std::string(type) != "mouseMoved") {
      params["buttons"] = std::string(type) == "mousePressed" ? 1 : 0;
      params["clickCount"] = 1;
    }
    const DevToolsReply reply =
        page->Call("Input.dispatchMouseEvent", params,
                   std::max<int64_t>(deadline - clock.NowMs(), 1));
    if (!reply.ok())
      return "click " + selector + ": " + reply.error().ToString();
  }
  return "";
}

std::string CaptureScreenshot(const std::shared_ptr<DevToolsSession>& page,
                              int64_t timeout_ms, std::string* png) {
  Json::Value params(Json::objectValue);
  params["format"] = "png";
  const DevToolsReply reply =
      page->Call("Page.captureScreenshot", params, timeout_ms);
  if (!reply.ok()) return "screenshot: " + reply.error().ToString();
  // The screenshot arrives as Base64 in data, and a missing data member is passed on as empty
  // text.
  if (!Base64DecodeStrict(reply.result().get("data", "").asString(), png)) {
    return "screenshot: the picture is not Base64";
  }
  return "";
}

std::string StartNavigationAndCheck(
    const std::shared_ptr<DevToolsSession>& page,
    const std::function<void()>& start, const std::string& url, Clock& clock,
    int64_t timeout_ms) {
  std::string failed =
      StartNavigationAndWait(page, start, url, clock, timeout_ms);
  if (!failed.empty()) return failed;
  Json::Value error_page;
  // In the new document, the expression gives the .error-code text (or "error" when there is no
  // such element) on a chrome-error: page and false anywhere else, so only a string counts as a
  // failure.
  failed = EvaluateJson(page,
                        "location.protocol === 'chrome-error:' && "
                        "(document.querySelector('.error-code') || "
                        "{textContent: 'error'}).textContent",
                        timeout_ms, &error_page);
  if (!failed.empty()) return failed;
  if (error_page.isString()) {
    return "cannot open " + url + ": " + error_page.asString();
  }
  return "";
}

}  // namespace corvane
