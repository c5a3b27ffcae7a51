// Runs the automation steps of the command line in one tab, in order, each
// within the timeout. --eval prints its JSON result on its own line.
//
// Threads: the caller's thread, which must not be the DevTools reader
// thread; the tab's session delivers its events on the reader thread or on
// a loop another thread runs.
#ifndef BROWSER_PROGRAM_AUTOMATION_H_
#define BROWSER_PROGRAM_AUTOMATION_H_

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "browser/devtools/devtools_session.h"
#include "browser/program/browser_args.h"
#include "platform/api/clock.h"

namespace corvane {

// How --open navigates the tab and waits for the load; returns the reason
// it failed. Empty: Page.navigate on the session (NavigateAndWait).
using OpenPage =
    std::function<std::string(const std::string& url, int64_t timeout_ms)>;

// How --window finds the page of an add-on window whose address contains
// `text`; nullptr with *error when none comes within timeout_ms.
using FindWindowPage = std::function<std::shared_ptr<DevToolsSession>(
    const std::string& text, int64_t timeout_ms, std::string* error)>;

// How --button presses the toolbar button whose text contains `text` for
// the first tab; returns the reason it failed.
using PressButton =
    std::function<std::string(const std::string& text, int64_t timeout_ms)>;

// Runs one page step (not --window or --tab, which need a step list)
// within its timeout; returns the reason it failed, empty when it
// succeeded.
std::string RunStep(const std::shared_ptr<DevToolsSession>& tab,
                    const AutomationStep& step, Clock& clock, std::ostream& out,
                    const OpenPage& open = nullptr);

// Runs every step until one fails; returns that step's reason, prefixed
// with the step ("--click #go: no element matches #go"), or empty. Steps
// run in `tab` until a --window step moves them into a window's page
// (found with find_window; without it --window fails) and a --tab step
// moves them back; --open in a window navigates that window's page;
// --button presses with press_button (without it --button fails).
std::string RunAutomationSteps(const std::shared_ptr<DevToolsSession>& tab,
                               const std::vector<AutomationStep>& steps,
                               Clock& clock, std::ostream& out,
                               const OpenPage& open = nullptr,
                               const FindWindowPage& find_window = nullptr,
                               const PressButton& press_button = nullptr);

}  // namespace corvane

#endif  // BROWSER_PROGRAM_AUTOMATION_H_
