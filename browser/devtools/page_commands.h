// Page commands built from several DevTools calls: navigating a page
// target and waiting for its load, evaluating script in its top document,
// waiting for a selector, a trusted mouse click, a screenshot.
//
// Each function takes the page's session, which must deliver its events on
// the reader thread or on a loop another thread runs (see EventWaiter), and
// returns an error text, empty on success. Deadlines are on `clock`.
//
// Threads: any thread but the connection's reader thread.
#ifndef BROWSER_DEVTOOLS_PAGE_COMMANDS_H_
#define BROWSER_DEVTOOLS_PAGE_COMMANDS_H_

#include <json/json.h>

#include <functional>
#include <memory>
#include <string>

#include "browser/devtools/devtools_session.h"
#include "platform/api/clock.h"

namespace corvane {

// Navigates the page's top frame to `url` and waits for its load event.
std::string NavigateAndWait(const std::shared_ptr<DevToolsSession>& page,
                            const std::string& url, Clock& clock,
                            int64_t timeout_ms);

// Runs `start` (which begins a navigation of the page's top frame some
// other way, e.g. through the tab's browser object) and waits for the load
// event of the new document. `url` only names the page in messages.
std::string StartNavigationAndWait(const std::shared_ptr<DevToolsSession>& page,
                                   const std::function<void()>& start,
                                   const std::string& url, Clock& clock,
                                   int64_t timeout_ms);

// StartNavigationAndWait, then a failure when the new document is
// Chromium's error page ("cannot open <url>: <its error code>").
std::string StartNavigationAndCheck(
    const std::shared_ptr<DevToolsSession>& page,
    const std::function<void()>& start, const std::string& url, Clock& clock,
    int64_t timeout_ms);

// Evaluates `expression` in the top document; a Promise is awaited. The
// value comes back as JSON (undefined as null). An exception thrown or a
// Promise rejected is an error with its text.
std::string EvaluateJson(const std::shared_ptr<DevToolsSession>& page,
                         const std::string& expression, int64_t timeout_ms,
                         Json::Value* value);

// Waits until `selector` matches an element of the top document (present
// true) or matches none (present false). Survives navigations: the wait
// starts again in the new document.
std::string WaitForSelector(const std::shared_ptr<DevToolsSession>& page,
                            const std::string& selector, bool present,
                            Clock& clock, int64_t timeout_ms);

// Waits until `selector`'s first element can be clicked as a person
// would: it is scrolled into the middle of the view, visible (a box, not
// hidden by display, visibility or opacity), its box has stayed the same
// over two animation frames, and the page's hit test at the box's centre
// finds the element or one inside it. *point gets that centre (viewport
// coordinates). At the deadline the error says which of these failed.
std::string WaitUntilClickable(const std::shared_ptr<DevToolsSession>& page,
                               const std::string& selector, Clock& clock,
                               int64_t timeout_ms, Json::Value* point);

// WaitUntilClickable, then a click at the element's centre with trusted
// mouse events (move, press, release).
std::string ClickSelector(const std::shared_ptr<DevToolsSession>& page,
                          const std::string& selector, Clock& clock,
                          int64_t timeout_ms);

// Captures the viewport as PNG bytes.
std::string CaptureScreenshot(const std::shared_ptr<DevToolsSession>& page,
                              int64_t timeout_ms, std::string* png);

// A JavaScript string literal holding `text` (JSON quoting).
std::string JsString(const std::string& text);

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_PAGE_COMMANDS_H_
