/*
 * Finds a DevTools target whose address contains some text, leaving out one given target, and
 * returns an attached session for it. The browser session's event waiter is created first. Target
 * discovery is then switched on, and the current targets are listed. The function waits for a
 * matching event only when the listing finds nothing. One deadline is fixed at the start. Every
 * call after that gets only what is left of it, and the remaining time never drops below zero.
 */
#include "browser/program/window_target.h"

#include <algorithm>

#include "browser/devtools/event_waiter.h"
#include "browser/devtools/json_read.h"

namespace corvane {
namespace {

// Both the type check and the skip matter. Without the skip, the calling tab's own page would
// match whenever its address contains the text.
bool IsWanted(const Json::Value& info, const std::string& text,
              const std::string& skip_target_id) {
  // A window's page, or a frame of another site inside a page (its own
  // target), such as a service page shown over a site's page.
  const std::string type = JsonStringField(info, "type");
  return (type == "page" || type == "iframe") &&
         JsonStringField(info, "targetId") != skip_target_id &&
         JsonStringField(info, "url").find(text) != std::string::npos;
}

}  // namespace

std::shared_ptr<DevToolsSession> WaitForWindowPage(
    DevToolsConnection& connection, const std::string& text,
    const std::string& skip_target_id, Clock& clock, int64_t timeout_ms,
    std::string* error) {
  // A negative timeout counts as zero. The listing is then still tried, but each call and the wait
  // get no time.
  const int64_t deadline = clock.NowMs() + std::max<int64_t>(timeout_ms, 0);
  const auto remaining = [&] {
    return std::max<int64_t>(deadline - clock.NowMs(), 0);
  };
  auto browser = connection.browser_session();
  // Every browser-session event: targetCreated and targetInfoChanged both
  // carry the target's address.
  EventWaiter events(browser, "", clock);
  Json::Value discover;
  discover["discover"] = true;
  DevToolsReply reply =
      browser->Call("Target.setDiscoverTargets", discover, remaining());
  if (!reply.ok()) {
    *error = "cannot watch targets: " + reply.error().ToString();
    return nullptr;
  }
  std::string target_id;
  // A failed listing is not an error. It only leaves `target_id` empty, so the event wait below
  // still runs.
  reply = browser->Call("Target.getTargets", Json::Value(Json::objectValue),
                        remaining());
  if (reply.ok()) {
    const Json::Value& infos = JsonField(reply.result(), "targetInfos");
    for (Json::ArrayIndex i = 0; infos.isArray() && i < infos.size(); ++i) {
      if (IsWanted(infos[i], text, skip_target_id)) {
        target_id = JsonStringField(infos[i], "targetId");
        break;
      }
    }
  }
  // The event's parameters hold the target under "targetInfo", while the listing holds bare target
  // infos. That is why `IsWanted` is handed the nested field here.
  if (target_id.empty()) {
    const auto found = events.Wait(
        [&](const Json::Value& params) {
          return IsWanted(JsonField(params, "targetInfo"), text,
                          skip_target_id);
        },
        remaining());
    if (!found) {
      *error = "no window shows a page whose address contains " + text;
      return nullptr;
    }
    target_id = JsonStringField(JsonField(*found, "targetInfo"), "targetId");
  }
  // The session comes from the connection by target id and uses what is left of the same deadline.
  // A match found with no time left can therefore still fail as not attached.
  auto session = connection.WaitForTarget(target_id, remaining());
  if (!session) *error = "the window's page " + text + " is not attached";
  return session;
}

}  // namespace corvane
