/*
 * Opens and drives a Chromium window that mirrors one model window, either as a new target made by
 * Target.createTarget or as a popup that a launcher page opens with window.open. Open creates the
 * target, waits for its session to attach, looks up its browser window id and subscribes to the
 * browser session's detach event. That event is posted to the loop and ends in OnTargetGone, Close
 * and on_gone_. Apply turns each mirrored state into Browser.setWindowBounds calls, a viewport
 * override and an opacity style, comparing it with shown_ (the last state applied) so that
 * unchanged parts send nothing. Once closed_ is set, most methods return at once.
 */
#include "browser/windows/chromium_window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "base/mutex.h"
#include "browser/devtools/json_read.h"
#include "browser/windows/popup_launcher.h"

namespace corvane {
namespace {

// Every window's first address starts with this prefix: IsWindowTarget recognises windows by it,
// and FindOnScreen builds its title from the part after '#'.
constexpr std::string_view kMarker = "about:blank#corvane-window-";

// Appends a process-wide counter and the label, with each character other than an ASCII letter,
// digit or '-' replaced by '-'. For example, the third call with label "my panel" gives
// "about:blank#corvane-window-3-my-panel". Because of the replacement, no quote reaches the
// window.open and document.title scripts the marker is pasted into.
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

// The session of a target just made, once attached; when it does not
// attach, the target is closed and *error says so (`what` names it).
std::shared_ptr<DevToolsSession> AttachedOrClosed(
    DevToolsConnection& connection, DevToolsSession& browser,
    const std::string& target_id, const std::string& what, std::string* error) {
  // Blocks for up to kCallTimeoutMs waiting for the target's session.
  std::shared_ptr<DevToolsSession> page =
      connection.WaitForTarget(target_id, ChromiumWindow::kCallTimeoutMs);
  // A target that never attached is closed without waiting for the reply, and the caller gets
  // null.
  if (!page) {
    *error = what + " " + target_id + " did not attach";
    Json::Value close(Json::objectValue);
    close["targetId"] = target_id;
    browser.Send("Target.closeTarget", close, nullptr);
  }
  return page;
}

}  // namespace

// A non-object is never a window target. The address test is a prefix match; failing it, a target
// whose openerId names a launcher page still counts.
bool ChromiumWindow::IsWindowTarget(const Json::Value& target_info) {
  if (!target_info.isObject()) return false;
  const std::string url = JsonStringField(target_info, "url");
  if (url.compare(0, kMarker.size(), kMarker) == 0) return true;
  const std::string opener = JsonStringField(target_info, "openerId");
  return !opener.empty() && PopupLauncher::IsLauncherTarget(opener);
}

std::unique_ptr<ChromiumWindow> ChromiumWindow::OpenPopup(
    DevToolsConnection& connection, MessageLoop& loop, const Rect& rect,
    std::string* error, std::string_view label, PopupLauncher& launcher) {
  // The window that has the focus before the popup (or the launcher,
  // opened now) takes it.
  ScreenStacking* stacking = DisplayStacking();
  // With no display stacking the focused id is 0.
  const ScreenStacking::WindowId focused = stacking ? stacking->Focused() : 0;
  std::shared_ptr<DevToolsSession> opener =
      launcher.Page(connection, loop, error, focused);
  if (!opener) return nullptr;
  std::shared_ptr<DevToolsSession> browser = connection.browser_session();
  std::unique_ptr<ChromiumWindow> window(new ChromiumWindow(browser, loop));
  window->popup_ = true;

  // The popup attaches (on the reader thread) as a page whose opener is
  // the launcher; the launcher opens one window at a time.
  struct Found {
    // Found is held through a shared_ptr because the callbacks run on the reader thread and may
    // still run after this call has returned; the mutex guards target_id, and the condition
    // variable wakes the waiter below.
    Mutex mutex;
    CondVar changed;
    std::string target_id GUARDED_BY(mutex);
  };
  auto found = std::make_shared<Found>();
  const std::string opener_id = opener->target_id();
  // Listens on both the browser and the opener sessions, since the attach may be reported on
  // either. Only page targets opened by this launcher match, and the first match is kept.
  auto on_attached = [found, opener_id](const DevToolsEvent& event) {
    const Json::Value& info = JsonField(event.params, "targetInfo");
    if (JsonStringField(info, "openerId") != opener_id ||
        JsonStringField(info, "type") != "page") {
      return;
    }
    MutexLock lock(found->mutex);
    if (found->target_id.empty()) {
      found->target_id = JsonStringField(info, "targetId");
    }
    found->changed.SignalAll();
  };
  const auto on_browser =
      browser->Subscribe("Target.attachedToTarget", on_attached);
  const auto on_opener =
      opener->Subscribe("Target.attachedToTarget", on_attached);
  // Width and height are at least 1, so an empty rect still opens a window. For example, rect
  // {100,120,140,140} gives left=100, top=120, width=40, height=20.
  const std::string features =
      "popup,noopener,left=" + std::to_string(rect.left) +
      ",top=" + std::to_string(rect.top) +
      ",width=" + std::to_string(std::max(rect.width(), 1)) +
      ",height=" + std::to_string(std::max(rect.height(), 1));
  const std::string marker = NextMarker(label);
  window->marker_ = marker;
  Json::Value params(Json::objectValue);
  params["expression"] =
      "void window.open('" + marker + "', '_blank', '" + features + "')";
  // The call counts as a user gesture, so window.open is not refused as an unrequested popup.
  params["userGesture"] = true;
  const DevToolsReply opened =
      opener->Call("Runtime.evaluate", params, kCallTimeoutMs);
  std::string target_id;
  if (opened.ok()) {
    // Waits until an attach callback has set target_id or WaitUntil returns false at the deadline;
    // a failed evaluate skips the wait and leaves target_id empty.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(kCallTimeoutMs);
    MutexLock lock(found->mutex);
    while (found->target_id.empty() &&
           found->changed.WaitUntil(found->mutex, deadline)) {
    }
    target_id = found->target_id;
  }
  // Both subscriptions end before any return, so no later attach can change found.
  browser->Unsubscribe(on_browser);
  opener->Unsubscribe(on_opener);
  if (target_id.empty()) {
    *error = "cannot open a popup window" +
             (opened.ok() ? std::string() : ": " + opened.error().ToString());
    return nullptr;
  }
  window->page_ = AttachedOrClosed(connection, *browser, target_id,
                                   "the popup window", error);
  if (!window->page_) return nullptr;
  // The window's own parts around the page: the address line above it.
  Json::Value measure(Json::objectValue);
  // The difference between the outer and inner sizes is the popup's own frame. frame_ stays zero
  // unless the answer is two integers, and negative values become 0.
  measure["expression"] =
      "[outerWidth - innerWidth, outerHeight - innerHeight]";
  measure["returnByValue"] = true;
  const DevToolsReply frame =
      window->page_->Call("Runtime.evaluate", measure, kCallTimeoutMs);
  if (frame.ok()) {
    const Json::Value& value =
        JsonField(JsonField(frame.result(), "result"), "value");
    if (value.isArray() && value.size() == 2 && value[0].isInt() &&
        value[1].isInt()) {
      window->frame_ = {std::max(value[0].asInt(), 0),
                        std::max(value[1].asInt(), 0)};
    }
  }
  if (stacking) window->FindOnScreen(*stacking, focused);
  return window;
}

// Does nothing for a closed, unattached or unmarked window. The page's title is set first, then
// the display is searched for a window carrying it, for up to kFindOnScreenMs. Focus is handed
// back only when that window is found. For example, marker "about:blank#corvane-window-1-x" gives
// the title "[corvane-window-1-x]".
void ChromiumWindow::FindOnScreen(ScreenStacking& stacking,
                                  ScreenStacking::WindowId focused) {
  if (closed_ || !page_ || marker_.empty()) return;
  stacking_ = &stacking;
  // "[corvane-window-<n>...]": brackets, so that window 1 is not found as
  // a part of window 12's title.
  const std::string title = "[" + marker_.substr(marker_.find('#') + 1) + "]";
  Json::Value params(Json::objectValue);
  params["expression"] = "document.title = '" + title + "'";
  if (!page_->Call("Runtime.evaluate", params, kCallTimeoutMs).ok()) return;
  screen_id_ = stacking_->FindByTitle(title, kFindOnScreenMs);
  if (screen_id_) stacking_->HandBackFocus(screen_id_, focused);
}

// Both paths end with page_ attached. If Browser.getWindowForTarget then fails, the window is
// closed before null is returned.
std::unique_ptr<ChromiumWindow> ChromiumWindow::Open(
    DevToolsConnection& connection, MessageLoop& loop, const Rect& rect,
    bool visible, std::string* error, std::string_view label,
    PopupLauncher* launcher) {
  std::shared_ptr<DevToolsSession> browser = connection.browser_session();
  std::unique_ptr<ChromiumWindow> window;
  if (launcher) {
    window = OpenPopup(connection, loop, rect, error, label, *launcher);
    if (!window) return nullptr;
  } else {
    window.reset(new ChromiumWindow(browser, loop));
    Json::Value params(Json::objectValue);
    window->marker_ = NextMarker(label);
    params["url"] = window->marker_;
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
    window->page_ = AttachedOrClosed(connection, *browser, target_id,
                                     "the new window", error);
    if (!window->page_) return nullptr;
  }
  const std::string target_id = window->page_->target_id();
  Json::Value which(Json::objectValue);
  which["targetId"] = target_id;
  const DevToolsReply found =
      browser->Call("Browser.getWindowForTarget", which, kCallTimeoutMs);
  if (!found.ok()) {
    *error = "the new window has no bounds: " + found.error().ToString();
    window->Close();
    return nullptr;
  }
  // window_id_ is 0 when the reply has no integer windowId.
  window->window_id_ =
      JsonInt64(JsonField(found.result(), "windowId")).value_or(0);
  // A non-popup page gets rect's size as its viewport at once; a popup's page area is sized
  // through frame_ instead.
  if (!window->popup_) window->ApplyViewport(rect);

  // The target's end comes as an event of the browser's session, on the
  // reader thread (or whatever loop that session has): hand it over.
  std::weak_ptr<ChromiumWindow*> weak = window->self_;
  const std::string session_id = window->page_->session_id();
  MessageLoop* window_loop = &loop;
  window->detach_subscription_ = browser->Subscribe(
      "Target.detachedFromTarget",
      [weak, session_id, window_loop](const DevToolsEvent& event) {
        // The browser session reports every target's detach, so only this page's session id goes
        // on.
        if (JsonStringField(event.params, "sessionId") != session_id) return;
        window_loop->PostTask([weak] {
          if (auto self = weak.lock()) (*self)->OnTargetGone();
        });
      });
  // A visible plain window is left for the first Apply to place: shown_ is still empty, so that
  // Apply restores and sizes it.
  if (window->popup_ || !visible) {
    // A popup is put exactly in place (or off the screen) at once.
    MirroredState state;
    state.rect = rect;
    state.client = rect;
    state.visible = visible;
    window->Apply(state);
  }
  return window;
}

// A second call replaces the earlier subscription. Reports arrive on another thread and are posted
// to the loop; a report is dropped if, when its task runs, the window is gone or closed. The
// callback sits in a shared_ptr, so every posted task shares one function.
void ChromiumWindow::WatchInput(
    std::function<void(const PageInput&)> on_input) {
  if (closed_ || !page_) return;
  if (input_subscription_) page_->Unsubscribe(input_subscription_);
  std::weak_ptr<ChromiumWindow*> weak = self_;
  MessageLoop* loop = &loop_;
  auto shared = std::make_shared<std::function<void(const PageInput&)>>(
      std::move(on_input));
  input_subscription_ =
      WatchPageInput(page_, [weak, loop, shared](const PageInput& input) {
        loop->PostTask([weak, shared, input] {
          if (auto self = weak.lock(); self && !(*self)->closed_) {
            (*shared)(input);
          }
        });
      });
}

void ChromiumWindow::SetBounds(const Json::Value& bounds) {
  Json::Value params(Json::objectValue);
  params["windowId"] = static_cast<Json::Int64>(window_id_);
  params["bounds"] = bounds;
  browser_->Call("Browser.setWindowBounds", params, kCallTimeoutMs);
}

// Hiding an already hidden popup sends nothing. Hiding a shown one restores it, moves it to
// kOffScreen, then minimises it. A visible state places the client area (or the whole rect when
// the client area is empty) with the frame around it: for example, client {100,120,140,140} and
// frame_ {0,60} give left 100, top 60, width 40, height 80.
void ChromiumWindow::ApplyPopup(const MirroredState& state) {
  const bool was_hidden = !shown_ || !shown_->visible;
  Json::Value bounds(Json::objectValue);
  if (!state.visible) {
    if (shown_ && !shown_->visible) return;
    // Off the screen first (a minimised window takes no bounds); then
    // minimised where a window manager does that.
    bounds["windowState"] = "normal";
    SetBounds(bounds);
    bounds = Json::Value(Json::objectValue);
    bounds["left"] = kOffScreen.left;
    bounds["top"] = kOffScreen.top;
    bounds["width"] = kOffScreen.width();
    bounds["height"] = kOffScreen.height();
    SetBounds(bounds);
    bounds = Json::Value(Json::objectValue);
    bounds["windowState"] = "minimized";
    SetBounds(bounds);
    return;
  }
  if (was_hidden) {
    bounds["windowState"] = "normal";
    SetBounds(bounds);
  }
  const Rect& page = state.client.width() > 0 || state.client.height() > 0
                         ? state.client
                         : state.rect;
  // An already shown popup whose client area and rect are unchanged gets no new bounds.
  if (!was_hidden && shown_->client == state.client &&
      shown_->rect == state.rect) {
    return;
  }
  bounds = Json::Value(Json::objectValue);
  bounds["left"] = page.left - frame_.width / 2;
  bounds["top"] = page.top - frame_.height;
  bounds["width"] = std::max(page.width() + frame_.width, 1);
  bounds["height"] = std::max(page.height() + frame_.height, 1);
  SetBounds(bounds);
}

ChromiumWindow::~ChromiumWindow() { Close(); }

// For a plain window, hiding minimises only when the last state was shown or there was none.
// Showing restores the window first if it was minimised. It then sets the bounds if the window was
// minimised or its rect changed, making the outer window room_ larger than the rect. The viewport
// is reset only when the size changed, and opacity is reapplied only when alpha changed.
void ChromiumWindow::Apply(const MirroredState& state) {
  if (closed_) return;
  if (popup_) {
    ApplyPopup(state);
    // An owned window stays above its owner, the browser window: on the
    // screen, above the others.
    const bool topmost = state.visible && (state.topmost || state.owned);
    // Topmost goes to the display only when the window was found and the value changed.
    if (screen_id_ && topmost != screen_topmost_) {
      stacking_->SetTopmost(screen_id_, topmost);
      screen_topmost_ = topmost;
    }
    const bool opacity_changed = !shown_ || shown_->alpha != state.alpha;
    shown_ = state;
    if (opacity_changed) ApplyOpacity();
    return;
  }
  std::shared_ptr<DevToolsSession>& browser = browser_;
  const bool was_minimized = !shown_ || !shown_->visible;
  Json::Value params(Json::objectValue);
  params["windowId"] = static_cast<Json::Int64>(window_id_);
  if (!state.visible) {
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
    // shown_ is dereferenced only when was_minimized is false, which means it is set.
    if (was_minimized || shown_->rect != state.rect) {
      Json::Value bounds(Json::objectValue);
      bounds["left"] = state.rect.left;
      bounds["top"] = state.rect.top;
      bounds["width"] = std::max(state.rect.width() + room_.width, 1);
      bounds["height"] = std::max(state.rect.height() + room_.height, 1);
      params["bounds"] = bounds;
      browser->Call("Browser.setWindowBounds", params, kCallTimeoutMs);
      if (state.rect.size() != viewport_) ApplyViewport(state.rect);
    }
  }
  const bool opacity_changed = !shown_ || shown_->alpha != state.alpha;
  shown_ = state;
  if (opacity_changed) ApplyOpacity();
}

// The stacking is told first, when the window was found; then Chromium is asked to activate the
// target without waiting for the reply.
void ChromiumWindow::Activate() {
  if (closed_) return;
  if (screen_id_) stacking_->Activated(screen_id_);
  Json::Value params(Json::objectValue);
  params["targetId"] = page_->target_id();
  browser_->Send("Target.activateTarget", params, nullptr);
}

void ChromiumWindow::ReapplyStyle() {
  // Without an alpha the style was never written, so there is nothing to restore.
  if (shown_ && shown_->alpha) ApplyOpacity();
}

// No alpha gives an empty value, which clears the opacity style; alpha 128 gives "0.502".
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
  // Apply compares the next rect's size with this value to skip resending an unchanged viewport.
  viewport_ = rect.size();
}

// Close runs before on_gone_, so the callback already sees closed() true; a window closed earlier
// runs no callback.
void ChromiumWindow::OnTargetGone() {
  if (closed_) return;
  Close();
  if (on_gone_) on_gone_();
}

// closed_ is set first so that a repeated call returns at once. The target is closed only while
// its page is still attached, and the reply is not awaited.
void ChromiumWindow::Close() {
  if (closed_) return;
  closed_ = true;
  if (screen_id_) stacking_->Forget(screen_id_);
  std::shared_ptr<DevToolsSession>& browser = browser_;
  if (detach_subscription_) browser->Unsubscribe(detach_subscription_);
  detach_subscription_ = 0;
  if (input_subscription_ && page_) page_->Unsubscribe(input_subscription_);
  input_subscription_ = 0;
  if (page_ && page_->attached()) {
    Json::Value params(Json::objectValue);
    params["targetId"] = page_->target_id();
    browser->Send("Target.closeTarget", params, nullptr);
  }
}

// Null when the window is closed, the call fails or any of the four fields is not an integer. For
// example, left 100, top 120, width 40, height 110 give a rect whose right is 140 and bottom is
// 230.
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
