// Looking at and acting on pages in a running Chromium from a test: find
// the session of a page, window or out-of-process frame by its address,
// evaluate script, wait for a condition, read an element's box, click with
// trusted mouse events (inside an out-of-process frame too), screenshots.
//
// Every function takes the sessions it works on and returns an error text,
// empty on success; deadlines are on `clock`. Waits are woken by the page
// (a MutationObserver and the page's own events) or by DevTools events,
// never by polling.
//
// Threads: the test's thread (any thread but the DevTools reader thread
// and the tab threads, whose loops deliver the sessions' events).
#ifndef E2E_SUPPORT_PAGE_PROBE_H_
#define E2E_SUPPORT_PAGE_PROBE_H_

#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>

#include "browser/devtools/chromium_browser.h"
#include "browser/devtools/devtools_session.h"
#include "browser/host/host_tab.h"
#include "platform/api/clock.h"

namespace corvane {

// Navigates the tab through its browser object (as a person's navigation,
// so its add-ons see it from the start) and waits for the new document's
// load event; a Chromium error page is a failure.
std::string OpenInTab(HostTab& tab, const std::string& url, Clock& clock,
                      int64_t timeout_ms);

// Kinds of target a search takes.
enum class TargetKind { kPage, kFrame, kAny };

// The attached session of the first target whose address contains
// `url_part` (pages: tabs and the add-ons' Chromium windows; frames:
// out-of-process iframes), waiting for it to appear. Null with *error at
// the deadline.
std::shared_ptr<DevToolsSession> WaitForTargetSession(
    ChromiumBrowser& browser, const std::string& url_part, TargetKind kind,
    Clock& clock, int64_t timeout_ms, std::string* error);

// Waits until no target's address contains `url_part`.
std::string WaitForTargetGone(ChromiumBrowser& browser,
                              const std::string& url_part, Clock& clock,
                              int64_t timeout_ms);

// Evaluates `expression` in the session's main frame (a Promise is
// awaited) and returns its JSON value.
std::string Evaluate(const std::shared_ptr<DevToolsSession>& session,
                     const std::string& expression, Json::Value* value,
                     int64_t timeout_ms);

// Waits until `expression` (evaluated in the session's main frame) is
// truthy; it is checked at once and again after every DOM change and
// every input, change, click or load event of the page.
std::string WaitForCondition(const std::shared_ptr<DevToolsSession>& session,
                             const std::string& expression, Clock& clock,
                             int64_t timeout_ms);

// The box of the first element matching `selector` in the session's main
// frame, relative to its viewport: {x, y, width, height} (numbers).
std::string ElementBox(const std::shared_ptr<DevToolsSession>& session,
                       const std::string& selector, Json::Value* box,
                       int64_t timeout_ms);

// A trusted mouse click (move, press, release) at the centre of the first
// element matching `selector` in an out-of-process frame: the point is
// taken in the frame's session, moved by the box of the frame's element in
// the page (the first iframe whose src contains frame_url_part, inside its
// border and padding) and sent to the page's session, where Chromium's hit
// test delivers it to the frame.
std::string ClickInFrame(const std::shared_ptr<DevToolsSession>& page,
                         const std::string& frame_url_part,
                         const std::shared_ptr<DevToolsSession>& frame,
                         const std::string& selector, Clock& clock,
                         int64_t timeout_ms);

// Captures the session's viewport into <build>/e2e_artifacts/<name>.png.
std::string SaveScreenshot(const std::shared_ptr<DevToolsSession>& session,
                           const std::string& name, int64_t timeout_ms);

}  // namespace corvane

#endif  // E2E_SUPPORT_PAGE_PROBE_H_
