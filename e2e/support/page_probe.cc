/*
 * Helpers that end-to-end tests use to drive and inspect Chromium pages through DevTools sessions:
 * navigating a tab, finding or awaiting the disappearance of targets by address, evaluating
 * scripts, waiting on page conditions, clicking inside frames and saving screenshots. Each returns
 * an empty string on success or a reason on failure. The target waits alternate between listing
 * targets and waiting for the next browser-session event, and every multi-step helper spends one
 * deadline across its steps, using Left to turn it into a positive timeout for each call.
 */
#include "e2e/support/page_probe.h"

#include <algorithm>
#include <fstream>

#include "browser/devtools/event_waiter.h"
#include "browser/devtools/page_commands.h"
#include "e2e/support/e2e_harness.h"

namespace corvane {
namespace {

int64_t Left(Clock& clock, int64_t deadline) {
  // At least 1 ms, so a call after the deadline still gets a valid positive timeout. Example:
  // deadline 100 and now 130 give 1.
  return std::max<int64_t>(deadline - clock.NowMs(), 1);
}

bool KindMatches(TargetKind kind, const std::string& type) {
  // kAny covers only page and iframe targets; any other type never matches, and so does a value
  // outside the enum.
  switch (kind) {
    case TargetKind::kPage:
      return type == "page";
    case TargetKind::kFrame:
      return type == "iframe";
    case TargetKind::kAny:
      return type == "page" || type == "iframe";
  }
  return false;
}

// Target.getTargets' list, after making sure the browser session reports
// targets coming, changing and going.
std::string ListTargets(ChromiumBrowser& browser, int64_t timeout_ms,
                        Json::Value* infos) {
  auto session = browser.browser_session();
  Json::Value discover(Json::objectValue);
  // Discovery is switched on for every listing, so the browser session reports target events that
  // wake the waits in the callers.
  discover["discover"] = true;
  DevToolsReply reply =
      session->Call("Target.setDiscoverTargets", discover, timeout_ms);
  if (!reply.ok()) return "discover targets: " + reply.error().ToString();
  reply = session->Call("Target.getTargets", Json::Value(Json::objectValue),
                        timeout_ms);
  if (!reply.ok()) return "targets: " + reply.error().ToString();
  *infos = reply.result()["targetInfos"];
  return "";
}

// Waits for any further event of the browser session after the first
// `*seen` collected ones.
bool WaitForNextEvent(EventWaiter& waiter, size_t* seen, int64_t timeout_ms) {
  size_t index = 0;
  const size_t from = *seen;
  // The predicate rejects its first `from` calls and accepts the next one, and `*seen` becomes the
  // number of calls made, so the next round skips everything already seen. Example: with *seen at
  // 3, calls 0 to 2 are rejected, call 3 is accepted, and *seen becomes 4.
  const auto event = waiter.Wait(
      [&](const Json::Value&) { return index++ >= from; }, timeout_ms);
  if (!event) return false;
  *seen = index;
  return true;
}

}  // namespace

std::string OpenInTab(HostTab& tab, const std::string& url, Clock& clock,
                      int64_t timeout_ms) {
  return StartNavigationAndCheck(
      tab.page_session(), [&] { tab.Navigate(url); }, url, clock, timeout_ms);
}

std::shared_ptr<DevToolsSession> WaitForTargetSession(
    ChromiumBrowser& browser, const std::string& url_part, TargetKind kind,
    Clock& clock, int64_t timeout_ms, std::string* error) {
  const int64_t deadline = clock.NowMs() + timeout_ms;
  // The waiter and `seen` are made once, before the loop, so the event count carries across
  // rounds.
  EventWaiter waiter(browser.browser_session(), "", clock);
  size_t seen = 0;
  for (;;) {
    Json::Value infos;
    *error = ListTargets(browser, Left(clock, deadline), &infos);
    if (!error->empty()) return nullptr;
    // A target must match both the kind and, as a substring, its address; the first whose session
    // can be attached within the remaining time wins.
    for (const Json::Value& info : infos) {
      if (!KindMatches(kind, info.get("type", "").asString())) continue;
      if (info.get("url", "").asString().find(url_part) == std::string::npos) {
        continue;
      }
      auto session = browser.connection().WaitForTarget(
          info.get("targetId", "").asString(), Left(clock, deadline));
      if (session) return session;
    }
    // When no target matches, the loop waits for the next browser event before listing again; it
    // fails on a wait that times out or once the deadline has passed.
    if (!WaitForNextEvent(waiter, &seen, Left(clock, deadline)) ||
        clock.NowMs() >= deadline) {
      *error =
          "no target with an address containing " + url_part + " came in time";
      return nullptr;
    }
  }
}

std::string WaitForTargetGone(ChromiumBrowser& browser,
                              const std::string& url_part, Clock& clock,
                              int64_t timeout_ms) {
  const int64_t deadline = clock.NowMs() + timeout_ms;
  EventWaiter waiter(browser.browser_session(), "", clock);
  size_t seen = 0;
  for (;;) {
    Json::Value infos;
    const std::string error =
        ListTargets(browser, Left(clock, deadline), &infos);
    if (!error.empty()) return error;
    bool present = false;
    // Any target type counts here, not only pages and frames.
    for (const Json::Value& info : infos) {
      if (info.get("url", "").asString().find(url_part) != std::string::npos) {
        present = true;
      }
    }
    if (!present) return "";
    if (!WaitForNextEvent(waiter, &seen, Left(clock, deadline)) ||
        clock.NowMs() >= deadline) {
      return "a target with an address containing " + url_part +
             " is still there";
    }
  }
}

std::string Evaluate(const std::shared_ptr<DevToolsSession>& session,
                     const std::string& expression, Json::Value* value,
                     int64_t timeout_ms) {
  return EvaluateJson(session, expression, timeout_ms, value);
}

std::string WaitForCondition(const std::shared_ptr<DevToolsSession>& session,
                             const std::string& expression, Clock& clock,
                             int64_t timeout_ms) {
  // The page gives up a little before the command's own deadline, so the
  // failure names the condition.
  const int64_t page_ms = std::max<int64_t>(timeout_ms - 500, 1);
  // The script resolves as soon as the expression is truthy: it checks once at once, then again on
  // every DOM mutation and on capture-phase input, change, click, load and resize events. An
  // expression that throws counts as false. After page_ms the script cleans up and rejects, naming
  // the expression. Example: a 20000 ms timeout gives the page 19500 ms.
  const std::string script =
      "new Promise((resolve, reject) => {"
      "  const test = () => { try { return !!(" +
      expression +
      "); } catch (e) { return false; } };"
      "  if (test()) { resolve(true); return; }"
      "  const kinds = ['input', 'change', 'click', 'load', 'resize'];"
      "  let timer = 0;"
      "  const observer = new MutationObserver(() => check());"
      "  const done = () => {"
      "    observer.disconnect(); clearTimeout(timer);"
      "    for (const k of kinds) window.removeEventListener(k, check, true);"
      "  };"
      "  const check = () => { if (test()) { done(); resolve(true); } };"
      "  observer.observe(document, {subtree: true, childList: true,"
      "                              attributes: true, characterData: true});"
      "  for (const k of kinds) window.addEventListener(k, check, true);"
      "  timer = setTimeout(() => { done();"
      "    reject(new Error('not met in time: ' + " +
      JsString(expression) + ")); }, " + std::to_string(page_ms) +
      ");"
      "})";
  Json::Value ignored;
  (void)clock;
  return EvaluateJson(session, script, timeout_ms, &ignored);
}

std::string ElementBox(const std::shared_ptr<DevToolsSession>& session,
                       const std::string& selector, Json::Value* box,
                       int64_t timeout_ms) {
  // The script returns null when no element matches, and that becomes a failure naming the
  // selector.
  const std::string error = EvaluateJson(
      session,
      "(() => { const e = document.querySelector(" + JsString(selector) +
          "); if (!e) return null; const r = e.getBoundingClientRect();"
          " return {x: r.left, y: r.top, width: r.width, height: r.height};"
          " })()",
      timeout_ms, box);
  if (!error.empty()) return error;
  if (box->isNull()) return "no element matches " + selector;
  return "";
}

std::string ClickInFrame(const std::shared_ptr<DevToolsSession>& page,
                         const std::string& frame_url_part,
                         const std::shared_ptr<DevToolsSession>& frame,
                         const std::string& selector, Clock& clock,
                         int64_t timeout_ms) {
  const int64_t deadline = clock.NowMs() + timeout_ms;
  // One deadline covers the wait for the element, both script calls and all three mouse events.
  std::string error =
      WaitForSelector(frame, selector, true, clock, Left(clock, deadline));
  if (!error.empty()) return error;
  Json::Value inner;
  // The element is scrolled into view first, and its center is taken in the frame's own viewport
  // coordinates.
  error = EvaluateJson(
      frame,
      "(() => { const e = document.querySelector(" + JsString(selector) +
          "); e.scrollIntoView({block: 'nearest', inline: 'nearest'});"
          " const r = e.getBoundingClientRect();"
          " return {x: r.left + r.width / 2, y: r.top + r.height / 2,"
          " w: r.width, h: r.height}; })()",
      Left(clock, deadline), &inner);
  if (!error.empty()) return "click " + selector + ": " + error;
  if (inner["w"].asDouble() <= 0 || inner["h"].asDouble() <= 0) {
    return "click " + selector + ": the element has no size";
  }
  Json::Value outer;
  // The first iframe whose src contains frame_url_part is used; its content origin in page
  // coordinates is the box's corner plus the border (clientLeft/clientTop) plus the padding.
  // Example: an iframe at left 100 with a 2 px border and 3 px padding gives 105, and a
  // frame-relative center of 40 makes the click x 145.
  error = EvaluateJson(
      page,
      "(() => { const f = [...document.querySelectorAll('iframe')]"
      "    .find((f) => (f.src || '').includes(" +
          JsString(frame_url_part) +
          "));"
          " if (!f) return null; const r = f.getBoundingClientRect();"
          " const s = getComputedStyle(f);"
          " return {x: r.left + f.clientLeft + parseFloat(s.paddingLeft),"
          " y: r.top + f.clientTop + parseFloat(s.paddingTop)}; })()",
      Left(clock, deadline), &outer);
  if (!error.empty()) return "click " + selector + ": " + error;
  if (outer.isNull()) return "no iframe shows " + frame_url_part;
  const double x = outer["x"].asDouble() + inner["x"].asDouble();
  const double y = outer["y"].asDouble() + inner["y"].asDouble();
  // A full click as a sequence: a move with no button, then a left press with buttons 1 and a
  // release with buttons 0, both with clickCount 1.
  for (const std::string type :
       {"mouseMoved", "mousePressed", "mouseReleased"}) {
    Json::Value params(Json::objectValue);
    params["type"] = type;
    params["x"] = x;
    params["y"] = y;
    params["button"] = type == "mouseMoved" ? "none" : "left";
    if (type != "mouseMoved") {
      params["buttons"] = type == "mousePressed" ? 1 : 0;
      params["clickCount"] = 1;
    }
    const DevToolsReply reply =
        page->Call("Input.dispatchMouseEvent", params, Left(clock, deadline));
    if (!reply.ok())
      return "click " + selector + ": " + reply.error().ToString();
  }
  return "";
}

std::string SaveScreenshot(const std::shared_ptr<DevToolsSession>& session,
                           const std::string& name, int64_t timeout_ms) {
  std::string png;
  const std::string error = CaptureScreenshot(session, timeout_ms, &png);
  if (!error.empty()) return error;
  // The file is named after `name` in the artifacts folder and replaced whenever it exists.
  const std::string path = E2eArtifactsFolder() + "/" + name + ".png";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(png.data(), static_cast<std::streamsize>(png.size()));
  file.close();
  // Checked after close, so a failure while flushing the data is also reported.
  if (!file) return "cannot write " + path;
  return "";
}

}  // namespace corvane
