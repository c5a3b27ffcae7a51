// ChromiumDisplay: the Display of the browser host — one monitor, the
// screen Chromium's pages see (screen.width/height and the available
// area as the work area). The metrics are asked once, when first needed,
// and kept; until an answer comes there is no monitor (0), which the logic
// treats as a screen it cannot read.
//
// Ownership: the window system. Threads: the window thread; the query
// blocks it for one round trip into a page the first time.
#ifndef BROWSER_WINDOWS_CHROMIUM_DISPLAY_H_
#define BROWSER_WINDOWS_CHROMIUM_DISPLAY_H_

#include <functional>
#include <memory>
#include <optional>

#include "browser/devtools/devtools_session.h"
#include "platform/api/window/display.h"

namespace corvane {

struct ScreenMetrics {
  Rect screen;
  Rect work_area;
};

class ChromiumDisplay : public Display {
 public:
  // The only monitor's id.
  static constexpr MonitorId kMonitor = 1;

  using Query = std::function<std::optional<ScreenMetrics>()>;
  explicit ChromiumDisplay(Query query) : query_(std::move(query)) {}

  // Reads the screen from a page of `page` (evaluated in its top
  // document); nullopt when the page does not answer.
  static Query FromPage(std::shared_ptr<DevToolsSession> page);

  MonitorId MonitorFromRect(const Rect& r) override;
  MonitorId MonitorFromPoint(Point p) override;
  std::optional<MonitorInfo> GetMonitorInfo(MonitorId monitor) override;
  Size PrimaryScreenSize() override;
  Rect DesktopWorkArea() override;

 private:
  const std::optional<ScreenMetrics>& Metrics();

  Query query_;
  std::optional<ScreenMetrics> metrics_;
};

}  // namespace corvane

#endif  // BROWSER_WINDOWS_CHROMIUM_DISPLAY_H_
