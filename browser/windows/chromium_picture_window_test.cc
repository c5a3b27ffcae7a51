// Picture windows of the model (a floating panel) on a real headless
// Chromium: the window opens when the model window is first shown, over
// its rectangle, its page showing the picture at full size with the
// colour key's pixels transparent; trusted mouse input on the page comes
// back to the model window as mouse messages with client coordinates;
// hiding minimises it, destroying the model window closes it; a window
// Chromium closed is opened anew when the model window is shown again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/devtools/chromium_browser.h"
#include "browser/devtools/event_waiter.h"
#include "browser/devtools/json_read.h"
#include "browser/windows/chromium_window_system.h"
#include "platform/linux/clock/real_clock.h"
#include "platform/linux/clock/real_message_loop.h"

namespace corvane {
namespace {

constexpr int64_t kDeadlineMs = 20000;
constexpr char kChromium[] = "/usr/lib/chromium/chromium";

// 40 x 20, RGB: the left half pure red (the colour key), the right half
// pure blue.
constexpr char kRedBluePng[] =
    "iVBORw0KGgoAAAANSUhEUgAAACgAAAAUCAIAAABwJOjsAAAAKklEQVRIx2P8z0A+YGQgXzcTBf"
    "ZSBEYtHrV41OJRi0ctHrV41OJRi+kPAGYwAicCIy4QAAAAAElFTkSuQmCC";
constexpr Rect kPanelRect{100, 120, 140, 140};

// The Chromium window over a model window's rectangle: taller, with room
// for the browser's own parts.
Rect Outer(Rect model) {
  model.right += ChromiumPictureWindow::kRoom.width;
  model.bottom += ChromiumPictureWindow::kRoom.height;
  return model;
}

class ChromiumPictureWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kChromium, X_OK) != 0) {
      GTEST_SKIP() << "Chromium is not installed at " << kChromium;
    }
    ChromiumOptions options;
    options.binary = kChromium;
    std::string error;
    chromium_ = ChromiumBrowser::Start(options, clock_, &error);
    ASSERT_NE(chromium_, nullptr) << error;
    ChromiumWindowSystem::Options window_options;
    window_options.log = &log_;
    desktop_ = std::make_unique<ChromiumWindowSystem>(
        loop_, chromium_->connection(), window_options);
  }

  void TearDown() override {
    desktop_.reset();
    if (chromium_) chromium_->Close();
    loop_.RunPending();
  }

  bool PumpUntil(const std::function<bool()>& done) {
    bool expired = false;
    const MessageLoop::DelayedTaskId id =
        loop_.PostDelayedTask(kDeadlineMs, [&] { expired = true; });
    loop_.RunUntil([&] { return expired || done(); });
    loop_.CancelDelayedTask(id);
    return done();
  }

  // A hidden layered tool popup with the red-and-blue picture and red as
  // its colour key; its mouse messages are recorded.
  Hwnd MakePanel() {
    WindowManager& windows = desktop_->windows();
    WindowParams params;
    params.class_name = u"TestPanel";
    params.style = WS_POPUP;
    params.ex_style = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    params.rect = kPanelRect;
    params.proc = [this](const Message& m) -> std::optional<LRESULT> {
      if (IsMouseMessage(m.message)) mouse_.push_back(m);
      if (m.message == WM_CLOSE) {
        // As the floating panel does: closing only hides.
        ++closes_;
        desktop_->windows().ShowWindow(m.hwnd, ShowCommand::kHide);
        return 0;
      }
      return std::nullopt;
    };
    const Hwnd h = windows.CreateWindow(std::move(params));
    windows.SetLayeredAttributes(h, Rgb(255, 0, 0), 0, LWA_COLORKEY);
    windows.SetWindowPicture(h, WindowPicture{kRedBluePng, {40, 20}});
    return h;
  }

  Json::Value Evaluate(ChromiumPictureWindow& window,
                       const std::string& expression) {
    Json::Value params(Json::objectValue);
    params["expression"] = expression;
    params["returnByValue"] = true;
    params["awaitPromise"] = true;
    const DevToolsReply reply =
        window.chromium_window().page()->Call("Runtime.evaluate", params);
    return reply.result()["result"]["value"];
  }

  // Waits in the page until the picture is drawn, then reads its size,
  // place and two pixels (one of the key's colour, one blue).
  Json::Value DrawnPicture(ChromiumPictureWindow& window) {
    return Evaluate(
        window,
        "new Promise(resolve => {"
        " const read = () => {"
        "  const img = document.querySelector('img');"
        "  if (!img || img.dataset.drawn !== 'keyed') return false;"
        "  const c = document.createElement('canvas');"
        "  c.width = img.naturalWidth; c.height = img.naturalHeight;"
        "  const g = c.getContext('2d'); g.drawImage(img, 0, 0);"
        "  const box = img.getBoundingClientRect();"
        "  resolve({natural: [img.naturalWidth, img.naturalHeight],"
        "   box: [box.left, box.top, box.width, box.height],"
        "   keyed: Array.from(g.getImageData(5, 5, 1, 1).data),"
        "   blue: Array.from(g.getImageData(30, 5, 1, 1).data)});"
        "  return true;"
        " };"
        " if (read()) return;"
        " new MutationObserver((_, o) => { if (read()) o.disconnect(); })"
        "  .observe(document, {subtree: true, attributes: true,"
        "   childList: true});"
        " setTimeout(() => resolve('not drawn'), 10000);"
        "})");
  }

  void Mouse(ChromiumPictureWindow& window, const char* type, Point at) {
    Json::Value params(Json::objectValue);
    params["type"] = type;
    params["x"] = at.x;
    params["y"] = at.y;
    if (std::string(type) != "mouseMoved") {
      params["button"] = "left";
      params["clickCount"] = 1;
    }
    const DevToolsReply reply = window.chromium_window().page()->Call(
        "Input.dispatchMouseEvent", params);
    ASSERT_TRUE(reply.ok()) << reply.error().ToString();
  }

  bool Received(MessageId message) const {
    for (const Message& m : mouse_) {
      if (m.message == message) return true;
    }
    return false;
  }

  RealClock clock_;
  RealMessageLoop loop_{clock_};
  std::ostringstream log_;
  std::unique_ptr<ChromiumBrowser> chromium_;
  std::unique_ptr<ChromiumWindowSystem> desktop_;
  std::vector<Message> mouse_;
  int closes_ = 0;
};

TEST_F(ChromiumPictureWindowTest, ShownPictureWindowShowsItsPictureAndEnds) {
  WindowManager& windows = desktop_->windows();
  const Hwnd h = MakePanel();
  ASSERT_TRUE(h);
  // No Chromium window until the model window is shown.
  EXPECT_EQ(desktop_->picture_window(h), nullptr);
  windows.ShowWindow(h, ShowCommand::kShowNoActivate);
  ChromiumPictureWindow* window = desktop_->picture_window(h);
  ASSERT_NE(window, nullptr) << log_.str();
  std::optional<ChromiumWindowBounds> bounds =
      window->chromium_window().QueryBounds();
  ASSERT_TRUE(bounds.has_value());
  EXPECT_FALSE(bounds->minimized);
  EXPECT_EQ(bounds->rect, Outer(kPanelRect));
  // The page is visible (a page without room is hidden and gets no
  // mouse).
  EXPECT_EQ(Evaluate(*window,
                     "new Promise(resolve => {"
                     " const seen = () => document.visibilityState ==="
                     "  'visible' && (resolve('visible'), true);"
                     " if (!seen()) addEventListener('visibilitychange', seen);"
                     " setTimeout(() => resolve(document.visibilityState),"
                     "  10000);"
                     "})")
                .asString(),
            "visible");

  // Its address names it; the page is the picture, at its size, at the
  // top-left corner, the key's pixels transparent.
  const std::string href = Evaluate(*window, "location.href").asString();
  EXPECT_NE(href.find("#corvane-window-"), std::string::npos) << href;
  EXPECT_NE(href.find("-picture-TestPanel"), std::string::npos) << href;
  EXPECT_EQ(CompactJson(DrawnPicture(*window)),
            "{\"blue\":[0,0,255,255],\"box\":[0,0,40,20],"
            "\"keyed\":[0,0,0,0],\"natural\":[40,20]}");
  EXPECT_EQ(CompactJson(Evaluate(*window, "[innerWidth, innerHeight]")),
            "[40,20]");

  // Without the colour key the picture is shown as it is.
  windows.SetLayeredAttributes(h, 0, 255, LWA_ALPHA);
  EXPECT_EQ(
      CompactJson(Evaluate(
          *window,
          "new Promise(resolve => {"
          " const read = () => {"
          "  const img = document.querySelector('img');"
          "  if (img.dataset.drawn !== 'plain') return false;"
          "  resolve(img.src.length > 0 && img.naturalWidth);"
          "  return true;"
          " };"
          " if (read()) return;"
          " new MutationObserver((_, o) => { if (read()) o.disconnect(); })"
          "  .observe(document, {subtree: true, attributes: true});"
          " setTimeout(() => resolve('not drawn'), 10000);"
          "})")),
      "40");

  // Moved with the model window; hidden: minimised, no new window.
  windows.MoveWindow(h, kPanelRect.Offset(30, 40), false);
  bounds = window->chromium_window().QueryBounds();
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->rect, Outer(kPanelRect.Offset(30, 40)));
  windows.ShowWindow(h, ShowCommand::kHide);
  bounds = window->chromium_window().QueryBounds();
  ASSERT_TRUE(bounds.has_value());
  EXPECT_TRUE(bounds->minimized);
  windows.ShowWindow(h, ShowCommand::kShowNoActivate);
  EXPECT_EQ(desktop_->picture_window(h), window);
  bounds = window->chromium_window().QueryBounds();
  ASSERT_TRUE(bounds.has_value());
  EXPECT_FALSE(bounds->minimized);

  // Destroyed in the model: the target closes.
  const std::string session = window->chromium_window().page()->session_id();
  EventWaiter detached(chromium_->browser_session(),
                       "Target.detachedFromTarget", clock_);
  windows.DestroyWindow(h);
  EXPECT_TRUE(window->closed());
  EXPECT_TRUE(detached.Wait(
      [&](const Json::Value& p) {
        return p["sessionId"].asString() == session;
      },
      kDeadlineMs));
  EXPECT_EQ(log_.str(), "");
}

TEST_F(ChromiumPictureWindowTest, TrustedClickComesBackAsMouseMessages) {
  WindowManager& windows = desktop_->windows();
  const Hwnd h = MakePanel();
  windows.ShowWindow(h, ShowCommand::kShowNoActivate);
  ChromiumPictureWindow* window = desktop_->picture_window(h);
  ASSERT_NE(window, nullptr) << log_.str();
  const Json::Value drawn = DrawnPicture(*window);
  ASSERT_TRUE(drawn.isObject());

  Mouse(*window, "mouseMoved", {12, 7});
  Mouse(*window, "mousePressed", {12, 7});
  Mouse(*window, "mouseReleased", {13, 8});
  ASSERT_TRUE(PumpUntil([&] { return Received(WM_LBUTTONUP); }));
  ASSERT_EQ(mouse_.size(), 3u);
  EXPECT_EQ(mouse_[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(PointFromLparam(mouse_[0].lparam), (Point{12, 7}));
  EXPECT_EQ(mouse_[1].message, WM_LBUTTONDOWN);
  EXPECT_EQ(PointFromLparam(mouse_[1].lparam), (Point{12, 7}));
  EXPECT_EQ(mouse_[1].wparam, MK_LBUTTON);
  EXPECT_EQ(mouse_[2].message, WM_LBUTTONUP);
  EXPECT_EQ(PointFromLparam(mouse_[2].lparam), (Point{13, 8}));
  // The model's cursor is where the mouse is on the screen.
  EXPECT_EQ(desktop_->input().GetCursorPos(),
            (Point{kPanelRect.left + 13, kPanelRect.top + 8}));

  // Out of the page: a move outside the client area.
  mouse_.clear();
  Mouse(*window, "mouseMoved", {39, 10});
  Mouse(*window, "mouseMoved", {80, 10});
  ASSERT_TRUE(PumpUntil([&] {
    return !mouse_.empty() &&
           !(Rect{0, 0, 40, 20})
                .Contains(PointFromLparam(mouse_.back().lparam));
  })) << mouse_.size();
  EXPECT_EQ(mouse_.back().message, WM_MOUSEMOVE);
}

TEST_F(ChromiumPictureWindowTest,
       WindowClosedByChromiumIsOpenedAgainWhenShown) {
  WindowManager& windows = desktop_->windows();
  const Hwnd h = MakePanel();
  windows.ShowWindow(h, ShowCommand::kShowNoActivate);
  ChromiumPictureWindow* first = desktop_->picture_window(h);
  ASSERT_NE(first, nullptr) << log_.str();
  const std::string first_target = first->chromium_window().page()->target_id();

  // The user closes it: the model window gets WM_CLOSE (and hides).
  Json::Value close(Json::objectValue);
  close["targetId"] = first_target;
  ASSERT_TRUE(
      chromium_->browser_session()->Call("Target.closeTarget", close).ok());
  ASSERT_TRUE(PumpUntil([&] { return closes_ == 1; }));
  EXPECT_TRUE(first->closed());
  EXPECT_FALSE(windows.IsWindowVisible(h));

  // Shown again: a new Chromium window with the picture.
  windows.ShowWindow(h, ShowCommand::kShowNoActivate);
  ChromiumPictureWindow* second = desktop_->picture_window(h);
  ASSERT_NE(second, nullptr) << log_.str();
  EXPECT_FALSE(second->closed());
  EXPECT_NE(second->chromium_window().page()->target_id(), first_target);
  EXPECT_EQ(DrawnPicture(*second)["natural"].size(), 2u);
  std::optional<ChromiumWindowBounds> bounds =
      second->chromium_window().QueryBounds();
  ASSERT_TRUE(bounds.has_value());
  EXPECT_FALSE(bounds->minimized);
  EXPECT_EQ(closes_, 1);
}

}  // namespace
}  // namespace corvane
