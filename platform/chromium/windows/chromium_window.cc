#include "platform/chromium/windows/chromium_window.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string_view>

namespace corvane {
namespace {

constexpr std::string_view kMarker = "about:blank#corvane-window-";

std::string NextMarker() {
  static std::atomic<uint64_t> next{1};
  return std::string(kMarker) + std::to_string(next.fetch_add(1));
}

}  // namespace

bool ChromiumWindow::IsWindowTarget(const Json::Value& target_info) {
  if (!target_info.isObject()) return false;
  const std::string url = target_info.get("url", "").asString();
  return url.compare(0, kMarker.size(), kMarker) == 0;
}

std::unique_ptr<ChromiumWindow> ChromiumWindow::Open(
    DevToolsConnection& connection, MessageLoop& loop, const Rect& rect,
    bool visible, std::string* error) {
  std::shared_ptr<DevToolsSession> browser = connection.browser_session();
  std::unique_ptr<ChromiumWindow> window(new ChromiumWindow(browser, loop));
  Json::Value params(Json::objectValue);
  params["url"] = NextMarker();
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
  const std::string target_id = created.result()["targetId"].asString();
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
    window->Close();
    return nullptr;
  }
  window->window_id_ = found.result()["windowId"].asInt64();
  window->MeasureInsets();

  // The target's end comes as an event of the browser's session, on the
  // reader thread (or whatever loop that session has): hand it over.
  std::weak_ptr<ChromiumWindow*> weak = window->self_;
  const std::string session_id = window->page_->session_id();
  MessageLoop* window_loop = &loop;
  window->detach_subscription_ = browser->Subscribe(
      "Target.detachedFromTarget",
      [weak, session_id, window_loop](const DevToolsEvent& event) {
        if (event.params.get("sessionId", "").asString() != session_id) return;
        window_loop->PostTask([weak] {
          if (auto self = weak.lock()) (*self)->OnTargetGone();
        });
      });
  if (!visible) {
    MirroredState hidden;
    hidden.rect = rect;
    window->Apply(hidden);
  }
  return window;
}

ChromiumWindow::~ChromiumWindow() { Close(); }

void ChromiumWindow::Apply(const MirroredState& state) {
  if (closed_) return;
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
    if (was_minimized || shown_->rect != state.rect) {
      const Rect outer = OuterRect(state.rect);
      Json::Value bounds(Json::objectValue);
      bounds["left"] = outer.left;
      bounds["top"] = outer.top;
      bounds["width"] = std::max(outer.width(), 1);
      bounds["height"] = std::max(outer.height(), 1);
      params["bounds"] = bounds;
      browser->Call("Browser.setWindowBounds", params, kCallTimeoutMs);
    }
  }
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

void ChromiumWindow::ReapplyStyle() {
  if (shown_ && shown_->alpha) ApplyOpacity();
}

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

void ChromiumWindow::MeasureInsets() {
  // The page's window reports its outer and inner sizes once the renderer
  // has them (right after the target is made they can still be zero); the
  // difference stays the same whatever the window's size.
  Json::Value params(Json::objectValue);
  params["expression"] =
      "new Promise(resolve => {"
      " const measure = () => {"
      "  if (outerWidth <= 0 || outerHeight <= 0 || innerWidth <= 0 ||"
      "      innerHeight <= 0) return false;"
      "  resolve([outerWidth - innerWidth, outerHeight - innerHeight]);"
      "  return true;"
      " };"
      " if (measure()) return;"
      " addEventListener('resize', measure);"
      " setTimeout(() => resolve([0, 0]), 1000);"
      "})";
  params["awaitPromise"] = true;
  params["returnByValue"] = true;
  const DevToolsReply reply =
      page_->Call("Runtime.evaluate", params, kCallTimeoutMs);
  if (!reply.ok()) return;
  const Json::Value& value = reply.result()["result"]["value"];
  if (!value.isArray() || value.size() != 2 || !value[0].isInt() ||
      !value[1].isInt()) {
    return;
  }
  // Anything beyond a browser's frame and toolbars is a wrong reading.
  const int width = value[0].asInt();
  const int height = value[1].asInt();
  if (width < 0 || width > 200 || height < 0 || height > 400) return;
  insets_ = Size{width, height};
}

Rect ChromiumWindow::OuterRect(const Rect& rect) const {
  const int32_t left = rect.left - insets_.width / 2;
  const int32_t top = rect.top - insets_.height;
  return Rect{left, top, left + rect.width() + insets_.width,
              top + rect.height() + insets_.height};
}

void ChromiumWindow::OnTargetGone() {
  if (closed_) return;
  Close();
  if (on_gone_) on_gone_();
}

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

std::optional<ChromiumWindowBounds> ChromiumWindow::QueryBounds() {
  if (closed_) return std::nullopt;
  Json::Value params(Json::objectValue);
  params["windowId"] = static_cast<Json::Int64>(window_id_);
  const DevToolsReply reply =
      browser_->Call("Browser.getWindowBounds", params, kCallTimeoutMs);
  if (!reply.ok()) return std::nullopt;
  const Json::Value& b = reply.result()["bounds"];
  ChromiumWindowBounds bounds;
  const int32_t left = b["left"].asInt() + insets_.width / 2;
  const int32_t top = b["top"].asInt() + insets_.height;
  bounds.rect = {left, top, left + b["width"].asInt() - insets_.width,
                 top + b["height"].asInt() - insets_.height};
  bounds.minimized = b["windowState"].asString() == "minimized";
  return bounds;
}

}  // namespace corvane
