// What a person does in a page shown on the screen that the window model
// must know: a press of a mouse button in it (the person activated its
// window), the mouse moving over it and the mouse leaving it. A script run
// in the page's own world takes its report binding out of the page's
// reach and reports these as JSON {"k": "press"|"move"|"leave", "x", "y"}
// (page coordinates); a second run in the same document does nothing.
//
// Activation is taken from presses, not from the page's focus events: a
// window Chromium opens takes the focus, which is not the person's doing.
//
// Pure functions; WatchPageInput on the page's owner thread.
#ifndef BROWSER_WINDOWS_WINDOW_INPUT_SCRIPT_H_
#define BROWSER_WINDOWS_WINDOW_INPUT_SCRIPT_H_

#include <json/json.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browser/devtools/devtools_session.h"
#include "platform/api/window/window_types.h"

namespace corvane {

struct PageInput {
  enum class Kind { kPress, kMove, kLeave };
  Kind kind = Kind::kMove;
  Point at;  // in the page's area
};

std::string WindowInputScript(const std::string& binding);

// A page's report `payload` as a JSON object; false when it is not one.
bool ParseReportObject(const std::string& payload, Json::Value* report);

// The report of `payload`; nullopt when it is not one.
std::optional<PageInput> ParsePageInput(const std::string& payload);

// Puts the script into `page` (this document and every new one) and
// passes its reports to `on_input` (on the session's event loop). Returns
// the subscription to drop with page->Unsubscribe.
DevToolsSession::SubscriptionId WatchPageInput(
    const std::shared_ptr<DevToolsSession>& page,
    std::function<void(const PageInput&)> on_input);

}  // namespace corvane

#endif  // BROWSER_WINDOWS_WINDOW_INPUT_SCRIPT_H_
