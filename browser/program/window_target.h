// Finding the page of an add-on's window (a Chromium window target the host
// made for a dialog, a toast, a web view) by a part of its address, so
// automation steps can run in it.
//
// Threads: any thread but the DevTools reader thread.
#ifndef BROWSER_PROGRAM_WINDOW_TARGET_H_
#define BROWSER_PROGRAM_WINDOW_TARGET_H_

#include <cstdint>
#include <memory>
#include <string>

#include "browser/devtools/devtools_connection.h"
#include "platform/api/clock.h"

namespace corvane {

// Waits up to timeout_ms for a page target other than `skip_target_id`, or
// an out-of-process frame's target, whose address contains `text`, and
// returns its attached session. Target
// discovery is switched on for the browser session (it stays on), so a
// window whose page arrives later is seen by its event, not by polling.
// nullptr with *error at the deadline.
std::shared_ptr<DevToolsSession> WaitForWindowPage(
    DevToolsConnection& connection, const std::string& text,
    const std::string& skip_target_id, Clock& clock, int64_t timeout_ms,
    std::string* error);

}  // namespace corvane

#endif  // BROWSER_PROGRAM_WINDOW_TARGET_H_
