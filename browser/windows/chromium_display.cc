/*
 * Gives the display queries one monitor, whose screen size and work area are read from a page's
 * script screen object over DevTools. `FromPage` builds the query. `Metrics` runs it on first use
 * and keeps only a successful result, so a failed query is tried again on the next call. The
 * methods below all answer from that cached result. While no metrics are known, they report
 * monitor 0, an empty size or rect, or nullopt.
 */
#include "browser/windows/chromium_display.h"

#include "browser/devtools/json_read.h"

namespace corvane {

ChromiumDisplay::Query ChromiumDisplay::FromPage(
    std::shared_ptr<DevToolsSession> page) {
  // The lambda holds its own copy of the session pointer, so the page session stays alive as long
  // as the query does. Each evaluation is allowed 10000 ms.
  return [page]() -> std::optional<ScreenMetrics> {
    Json::Value params(Json::objectValue);
    params["expression"] =
        "[screen.width, screen.height, screen.availLeft, screen.availTop,"
        " screen.availWidth, screen.availHeight]";
    params["returnByValue"] = true;
    const DevToolsReply reply = page->Call("Runtime.evaluate", params, 10000);
    if (!reply.ok()) return std::nullopt;
    // The page's script could answer anything.
    const Json::Value& v =
        JsonField(JsonField(reply.result(), "result"), "value");
    // Anything other than exactly six numbers makes the query fail, including a value that
    // `JsonIntTruncated` cannot turn into an int32.
    if (!v.isArray() || v.size() != 6) return std::nullopt;
    int32_t n[6];
    for (Json::ArrayIndex i = 0; i < 6; ++i) {
      const std::optional<int32_t> number = JsonIntTruncated(v[i]);
      if (!number) return std::nullopt;
      n[i] = *number;
    }
    ScreenMetrics metrics;
    // The screen's origin is always 0,0. The work area comes from the avail values; for example,
    // availLeft 0, availTop 27, availWidth 1920 and availHeight 1053 give a rect at (0, 27) of
    // size 1920×1053.
    metrics.screen = {0, 0, n[0], n[1]};
    metrics.work_area = Rect::FromOriginSize({n[2], n[3]}, {n[4], n[5]});
    // An empty screen is rejected rather than cached, so a later call asks the page again.
    if (metrics.screen.IsEmpty()) return std::nullopt;
    return metrics;
  };
}

const std::optional<ScreenMetrics>& ChromiumDisplay::Metrics() {
  if (!metrics_ && query_) metrics_ = query_();
  return metrics_;
}

MonitorId ChromiumDisplay::MonitorFromRect(const Rect&) {
  return Metrics() ? kMonitor : 0;
}

MonitorId ChromiumDisplay::MonitorFromPoint(Point) {
  return Metrics() ? kMonitor : 0;
}

std::optional<MonitorInfo> ChromiumDisplay::GetMonitorInfo(MonitorId monitor) {
  // Only the one id handed out by the two `MonitorFrom` methods is known here.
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
