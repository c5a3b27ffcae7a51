/*
 * Each ChromiumWindow is one browser window opened over DevTools on a marked about:blank URL,
 * mirroring a system window's visibility, rectangle and opacity. Open creates the target, waits
 * for its page session, finds the browser window id and sets the viewport. After that, Apply sends
 * only what differs from the last applied state, kept in shown_. The browser session's detach
 * event is posted to the window's loop, where OnTargetGone closes the window and runs on_gone_.
 * Once closed_ is set, every sender returns early.
 */
#include "platform/chromium/windows/chromium_window.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string_view>

#include "platform/chromium/devtools/json_read.h"

namespace corvane {
namespace {

// Every window's URL starts with this, which is how IsWindowTarget recognises them.
constexpr std::string_view kMarker = "about:blank#corvane-window-";

// Builds prefix, counter and optional label, with any character other than an ASCII letter, digit
// or '-' replaced by '-': counter 3 and label "my win" give the prefix then "3-my-win". The atomic
// counter keeps markers distinct across threads.
std::string NextMarker(std::string_view label) {
  static std::atomic<uint64_t> next{1};
  std::string marker = std::string(kMarker) + std::to_string(next.fetch_add(1));
  if (!label.empty()) marker += "-";
  for (char c : label) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '-';
    marker.push_back(plain ? c : '-');
  }
  return marker;
}

}  // namespace

// A non-object gives false; otherwise the url must begin with kMarker.
bool ChromiumWindow::IsWindowTarget(const Json::Value& target_info) {
  if (!target_info.isObject()) return false;
  const std::string url = JsonStringField(target_info, "url");
  return url.compare(0, kMarker.size(), kMarker) == 0;
}

// Each failure writes *error, so error must not be null, and returns null. Width and height are
// sent as at least 1, so an empty rect still opens a 1x1 window.
std::unique_ptr<ChromiumWindow> ChromiumWindow::Open(
    DevToolsConnection& connection, MessageLoop& loop, const Rect& rect,
    bool visible, std::string* error, std::string_view label) {
  std::shared_ptr<DevToolsSession> browser = connection.browser_session();
  std::unique_ptr<ChromiumWindow> window(new ChromiumWindow(browser, loop));
  Json::Value params(Json::objectValue);
  params["url"] = NextMarker(label);
  params["newWindow"] = true;
  params["left"] = rect.left;
  params["top"] = rect.top;
  params["width"] = std::max(rect.width(), 1);
  params["height"] = std::max(rect.height(), 1);
  const DevToolsReply created =
      browser->Call("Target.createTarget", params, kCallTimeoutMs);
  if (!created.ok()) {
    *error = "cannot open a window: " + created.error().ToString();
    return nullptr;
  }
  const std::string target_id = JsonStringField(created.result(), "targetId");
  // page_ is still null on this path, so Close would not close the target; it is closed here
  // directly instead.
  window->page_ = connection.WaitForTarget(target_id, kCallTimeoutMs);
  if (!window->page_) {
    *error = "the new window " + target_id + " did not attach";
    Json::Value close(Json::objectValue);
    close["targetId"] = target_id;
    browser->Send("Target.closeTarget", close, nullptr);
    return nullptr;
  }
  Json::Value which(Json::objectValue);
  which["targetId"] = target_id;
  const DevToolsReply found =
      browser->Call("Browser.getWindowForTarget", which, kCallTimeoutMs);
  if (!found.ok()) {
    *error = "the new window has no bounds: " + found.error().ToString();
    // page_ is set by now, so Close can close the target through it.
    window->Close();
    return nullptr;
  }
  // A missing or non-integer windowId leaves 0.
  window->window_id_ =
      JsonInt64(JsonField(found.result(), "windowId")).value_or(0);
  window->ApplyViewport(rect);

  // The target's end comes as an event of the browser's session, on the
  // reader thread (or whatever loop that session has): hand it over.
  std::weak_ptr<ChromiumWindow*> weak = window->self_;
  const std::string session_id = window->page_->session_id();
  MessageLoop* window_loop = &loop;
  // The callback runs on the browser session's thread, so it only filters by session id and posts.
  // The weak self_ pointer makes the posted task a no-op if the window is destroyed before it
  // runs.
  window->detach_subscription_ = browser->Subscribe(
      "Target.detachedFromTarget",
      [weak, session_id, window_loop](const DevToolsEvent& event) {
        if (JsonStringField(event.params, "sessionId") != session_id) return;
        window_loop->PostTask([weak] {
          if (auto self = weak.lock()) (*self)->OnTargetGone();
        });
      });
  // shown_ is still empty here, so Apply treats every part of this state as changed.
  if (!visible) {
    MirroredState hidden;
    hidden.rect = rect;
    window->Apply(hidden);
  }
  return window;
}

ChromiumWindow::~ChromiumWindow() { Close(); }

// was_minimized is true before any state has been applied, so the first visible Apply restores the
// window, sets its bounds and, when the size differs, the viewport.
void ChromiumWindow::Apply(const MirroredState& state) {
  if (closed_) return;
  std::shared_ptr<DevToolsSession>& browser = browser_;
  const bool was_minimized = !shown_ || !shown_->visible;
  Json::Value params(Json::objectValue);
  params["windowId"] = static_cast<Json::Int64>(window_id_);
  if (!state.visible) {
    // Minimising is sent only when the window is not already hidden; an empty shown_ counts as
    // shown.
    if (!shown_ || shown_->visible) {
      params["bounds"]["windowState"] = "minimized";
      browser->Call("Browser.setWindowBounds", params, kCallTimeoutMs);
    }
  } else {
    // A minimised window takes no bounds: restore it first.
    if (was_minimized) {
      params["bounds"]["windowState"] = "normal";
      browser->Call("Browser.setWindowBounds", params, kCallTimeoutMs);
    }
    // When was_minimized is false, shown_ is set and visible, so dereferencing it here is valid.
    if (was_minimized || shown_->rect != state.rect) {
      Json::Value bounds(Json::objectValue);
      bounds["left"] = state.rect.left;
      bounds["top"] = state.rect.top;
      // room_ is added to the rect's size, and each side is clamped to at least 1.
      bounds["width"] = std::max(state.rect.width() + room_.width, 1);
      bounds["height"] = std::max(state.rect.height() + room_.height, 1);
      params["bounds"] = bounds;
      browser->Call("Browser.setWindowBounds", params, kCallTimeoutMs);
      // The device-metrics override is sent again only when the size changes; viewport_ holds the
      // last size sent.
      if (state.rect.size() != viewport_) ApplyViewport(state.rect);
    }
  }
  // The alpha must be compared before shown_ is overwritten, and ApplyOpacity reads shown_, so it
  // runs only after the assignment.
  const bool opacity_changed = !shown_ || shown_->alpha != state.alpha;
  shown_ = state;
  if (opacity_changed) ApplyOpacity();
}

void ChromiumWindow::Activate() {
  if (closed_) return;
  Json::Value params(Json::objectValue);
  params["targetId"] = page_->target_id();
  browser_->Send("Target.activateTarget", params, nullptr);
}

// Only a window with an alpha has an opacity style to send again.
void ChromiumWindow::ReapplyStyle() {
  if (shown_ && shown_->alpha) ApplyOpacity();
}

// An alpha of 0 to 255 becomes a CSS opacity with three decimals (128 gives 0.502). With no alpha
// the value is '', which clears the inline opacity.
void ChromiumWindow::ApplyOpacity() {
  if (closed_ || !shown_) return;
  std::string value;
  if (shown_->alpha) {
    char text[16];
    std::snprintf(text, sizeof(text), "%.3f", *shown_->alpha / 255.0);
    value = text;
  }
  Json::Value params(Json::objectValue);
  params["expression"] =
      "(() => { const root = document.documentElement;"
      " if (root) root.style.opacity = '" +
      value + "'; })()";
  page_->Send("Runtime.evaluate", params, nullptr);
}

void ChromiumWindow::ApplyViewport(const Rect& rect) {
  if (closed_ || !page_) return;
  Json::Value params(Json::objectValue);
  params["width"] = std::max(rect.width(), 1);
  params["height"] = std::max(rect.height(), 1);
  params["deviceScaleFactor"] = 0;  // the screen's own
  params["mobile"] = false;
  page_->Send("Emulation.setDeviceMetricsOverride", params, nullptr);
  // Recorded so Apply can skip viewport updates when the size has not changed.
  viewport_ = rect.size();
}

// The closed_ check keeps a detach that comes after an explicit Close from running on_gone_.
void ChromiumWindow::OnTargetGone() {
  if (closed_) return;
  Close();
  if (on_gone_) on_gone_();
}

// closed_ is set first so later and re-entrant calls do nothing. Unsubscribing stops further
// detach events, and the close request is sent without waiting for a reply.
void ChromiumWindow::Close() {
  if (closed_) return;
  closed_ = true;
  std::shared_ptr<DevToolsSession>& browser = browser_;
  if (detach_subscription_) browser->Unsubscribe(detach_subscription_);
  detach_subscription_ = 0;
  if (page_ && page_->attached()) {
    Json::Value params(Json::objectValue);
    params["targetId"] = page_->target_id();
    browser->Send("Target.closeTarget", params, nullptr);
  }
}

// Returns nullopt when closed, when the call fails, or when any of left, top, width or height is
// missing or not a 32-bit integer.
std::optional<ChromiumWindowBounds> ChromiumWindow::QueryBounds() {
  if (closed_) return std::nullopt;
  Json::Value params(Json::objectValue);
  params["windowId"] = static_cast<Json::Int64>(window_id_);
  const DevToolsReply reply =
      browser_->Call("Browser.getWindowBounds", params, kCallTimeoutMs);
  if (!reply.ok()) return std::nullopt;
  const Json::Value& b = JsonField(reply.result(), "bounds");
  const std::optional<int32_t> left = JsonInt(JsonField(b, "left"));
  const std::optional<int32_t> top = JsonInt(JsonField(b, "top"));
  const std::optional<int32_t> width = JsonInt(JsonField(b, "width"));
  const std::optional<int32_t> height = JsonInt(JsonField(b, "height"));
  if (!left || !top || !width || !height) return std::nullopt;
  ChromiumWindowBounds bounds;
  bounds.rect = Rect::FromOriginSize({*left, *top}, {*width, *height});
  bounds.minimized = JsonStringField(b, "windowState") == "minimized";
  return bounds;
}

}  // namespace corvane
