/*
 * Screen metrics for the Chromium window system, produced by a query function and cached once one
 * succeeds. FromPage builds a query that evaluates the page's screen object over DevTools, and a
 * single monitor id names the one screen.
 */
#include "platform/chromium/windows/chromium_display.h"

namespace corvane {

ChromiumDisplay::Query ChromiumDisplay::FromPage(
    std::shared_ptr<DevToolsSession> page) {
  // The lambda holds a shared reference to the page session, so the session lives as long as the
  // query. It gives nullopt when the call fails, when the value is not six numbers, or when the
  // screen has no area.
  return [page]() -> std::optional<ScreenMetrics> {
    Json::Value params(Json::objectValue);
    params["expression"] =
        "[screen.width, screen.height, screen.availLeft, screen.availTop,"
        " screen.availWidth, screen.availHeight]";
    params["returnByValue"] = true;
    const DevToolsReply reply = page->Call("Runtime.evaluate", params, 10000);
    if (!reply.ok()) return std::nullopt;
    const Json::Value& v = reply.result()["result"]["value"];
    if (!v.isArray() || v.size() != 6) return std::nullopt;
    for (const Json::Value& n : v) {
      if (!n.isNumeric()) return std::nullopt;
    }
    ScreenMetrics metrics;
    // The screen is placed at 0,0, while the work area keeps the avail offsets: availLeft 0,
    // availTop 25 and 1920x1055 give {0, 25, 1920, 1080}.
    metrics.screen = {0, 0, v[0].asInt(), v[1].asInt()};
    metrics.work_area = Rect::FromOriginSize({v[2].asInt(), v[3].asInt()},
                                             {v[4].asInt(), v[5].asInt()});
    if (metrics.screen.IsEmpty()) return std::nullopt;
    return metrics;
  };
}

const std::optional<ScreenMetrics>& ChromiumDisplay::Metrics() {
  // A failed query leaves metrics_ empty, so the next call tries again; once it succeeds the
  // result is never read again.
  if (!metrics_ && query_) metrics_ = query_();
  return metrics_;
}

MonitorId ChromiumDisplay::MonitorFromRect(const Rect&) {
  // Every rectangle and point maps to the one monitor, or to 0 while no metrics are known.
  return Metrics() ? kMonitor : 0;
}

MonitorId ChromiumDisplay::MonitorFromPoint(Point) {
  return Metrics() ? kMonitor : 0;
}

std::optional<MonitorInfo> ChromiumDisplay::GetMonitorInfo(MonitorId monitor) {
  if (monitor != kMonitor || !Metrics()) return std::nullopt;
  MonitorInfo info;
  info.rect = metrics_->screen;
  info.work_area = metrics_->work_area;
  info.primary = true;
  return info;
}

Size ChromiumDisplay::PrimaryScreenSize() {
  return Metrics() ? metrics_->screen.size() : Size{};
}

Rect ChromiumDisplay::DesktopWorkArea() {
  return Metrics() ? metrics_->work_area : Rect{};
}

}  // namespace corvane
