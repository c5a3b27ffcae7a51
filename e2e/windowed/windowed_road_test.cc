// Both add-on roads in a windowed Chromium on the test's X display, as a
// person goes them: the pointer moved and clicked on the screen with
// xdotool (X input, not the DevTools protocol's), and what the person sees
// read back from the X server (the whole screen, windows as they are
// stacked). Every step's screen is saved as
// <build>/e2e_artifacts/windowed_<step>.png.
//
// The sign-in road: the start icon clicked on the screen; the web view's
// page on the screen at its size (its confirm button's pixels where the
// button's box says), with no tab strip or toolbar; a click back into the
// page closes the view; a second view confirmed on the screen and the demo
// site receiving the account. The toast in the work area's bottom-right
// corner at its size. The floating panel shown by the pointer over the
// site's input and clicked on the screen. The form-fill road through the
// partner template's floating popup window, confirmed on the screen.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/devtools/page_commands.h"
#include "e2e/sign_in/sign_in_steps.h"
#include "e2e/support/e2e_harness.h"
#include "e2e/support/e2e_test.h"
#include "e2e/support/page_probe.h"
#include "e2e/update/child_process.h"
#include "e2e/update/x_window_watch.h"
#include "e2e/windowed/x_stacking_probe.h"

namespace corvane {
namespace {

// The toast's size (TP_SIZE's default) and its distance from the work
// area's edges.
constexpr int kToastSize = 280;
constexpr int kToastMargin = 2;
// The web view's page asks for this width (ResizeWindow).
constexpr int kWebViewWidth = 320;
// A popup window's own parts: one read-only address line.
constexpr int kMostPopupFrame = 50;
constexpr char kPartnerPage[] = "/client/qyr_view.jsp";
constexpr char kPartnerStart[] =
    "#kyx_start_button img[onclick*='PopupFloatingWindow']";
constexpr char kClientReady[] =
    "document.getElementById('profile').textContent.includes('홍길동') && "
    "!document.getElementById('confirm').disabled";

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// Colours as the X server gives them, 0xRRGGBB.
bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int x = static_cast<int>((a >> shift) & 0xFF);
    const int y = static_cast<int>((b >> shift) & 0xFF);
    if (x - y > 12 || y - x > 12) return false;
  }
  return true;
}

class WindowedRoadTest : public E2eTest {
 protected:
  static void SetUpTestSuite() {
    if (!HasDisplay()) return;
    E2eOptions options;
    options.windowed = true;
    StartHarness(options);
  }

  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "no display";
    E2eTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(screen_.ok()) << screen_.error();
    screen_.WatchScreen();
  }

  // Closes the tab at the end of a test, also when an assertion stopped it.
  struct TabCloser {
    std::shared_ptr<HostTab> tab;
    ~TabCloser() {
      if (tab) {
        EXPECT_EQ(harness().CloseTab(tab), "");
      }
    }
  };

  // Where the session's page area starts on the screen: the window's
  // bounds as the browser has them, the page at the bottom of it (below the
  // browser's own parts), centred across.
  static std::string PageOrigin(const std::shared_ptr<DevToolsSession>& page,
                                Point* origin) {
    Json::Value which(Json::objectValue);
    which["targetId"] = page->target_id();
    const DevToolsReply window = harness().chromium().browser_session()->Call(
        "Browser.getWindowForTarget", which, kE2eTimeoutMs);
    if (!window.ok()) return window.error().ToString();
    const Json::Value& bounds = window.result()["bounds"];
    Json::Value inner;
    const std::string failed =
        Evaluate(page, "[innerWidth, innerHeight]", &inner, kE2eTimeoutMs);
    if (!failed.empty()) return failed;
    *origin = {
        bounds["left"].asInt() +
            (bounds["width"].asInt() - inner[0].asInt()) / 2,
        bounds["top"].asInt() + bounds["height"].asInt() - inner[1].asInt()};
    return "";
  }

  // Puts the tab's window where the test wants it: the whole window on the
  // screen, whatever place Chromium picked.
  static std::string PlaceTabWindow(
      const std::shared_ptr<DevToolsSession>& page) {
    Json::Value which(Json::objectValue);
    which["targetId"] = page->target_id();
    const DevToolsReply window = harness().chromium().browser_session()->Call(
        "Browser.getWindowForTarget", which, kE2eTimeoutMs);
    if (!window.ok()) return window.error().ToString();
    Json::Value bounds(Json::objectValue);
    bounds["windowId"] = window.result()["windowId"];
    bounds["bounds"]["left"] = 0;
    bounds["bounds"]["top"] = 0;
    bounds["bounds"]["width"] = 1000;
    bounds["bounds"]["height"] = 760;
    const DevToolsReply placed = harness().chromium().browser_session()->Call(
        "Browser.setWindowBounds", bounds, kE2eTimeoutMs);
    if (!placed.ok()) return placed.error().ToString();
    // The page has the window's new size once its viewport follows.
    return WaitForCondition(page, "outerWidth === 1000 && outerHeight === 760",
                            clock(), kE2eTimeoutMs);
  }

  // The box of selector's element on the screen, once a person could click
  // it (shown, settled, not covered).
  static std::string ScreenBox(const std::shared_ptr<DevToolsSession>& page,
                               const std::string& selector, Rect* box) {
    Json::Value point;
    std::string failed =
        WaitUntilClickable(page, selector, clock(), kE2eTimeoutMs, &point);
    if (failed.empty()) {
      failed = ElementBox(page, selector, &point, kE2eTimeoutMs);
    }
    Point origin;
    if (failed.empty()) failed = PageOrigin(page, &origin);
    if (!failed.empty()) return failed;
    *box = Rect::FromOriginSize(
        {origin.x + static_cast<int>(point["x"].asDouble()),
         origin.y + static_cast<int>(point["y"].asDouble())},
        {static_cast<int>(point["width"].asDouble()),
         static_cast<int>(point["height"].asDouble())});
    return "";
  }

  static Point Centre(const Rect& r) {
    return {r.left + r.width() / 2, r.top + r.height() / 2};
  }

  static std::string Xdotool(const std::vector<std::string>& args) {
    ChildProcess::Options options;
    options.argv = {"/usr/bin/xdotool"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    std::string out;
    if (RunToEnd(options, DeadlineIn(20), &out) != 0) {
      std::string line = "xdotool";
      for (const std::string& arg : args) line += " " + arg;
      return line + " failed";
    }
    return "";
  }
  static std::string MoveOnScreen(Point at) {
    return Xdotool(
        {"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)});
  }
  static std::string ClickOnScreen(Point at) {
    std::string failed = MoveOnScreen(at);
    return failed.empty() ? Xdotool({"click", "1"}) : failed;
  }

  // The element's background colour as the page computes it.
  static std::string CssColour(const std::shared_ptr<DevToolsSession>& page,
                               const std::string& selector, uint32_t* rgb) {
    Json::Value v;
    const std::string failed =
        Evaluate(page,
                 "getComputedStyle(document.querySelector(" +
                     JsString(selector) + ")).backgroundColor",
                 &v, kE2eTimeoutMs);
    if (!failed.empty()) return failed;
    unsigned r = 0, g = 0, b = 0;
    if (std::sscanf(v.asCString(), "rgb(%u, %u, %u)", &r, &g, &b) != 3 &&
        std::sscanf(v.asCString(), "rgba(%u, %u, %u", &r, &g, &b) != 3) {
      return "not a colour: " + v.asString();
    }
    *rgb = (r << 16) | (g << 8) | b;
    return "";
  }

  // Waits until the screen satisfies `done` and saves it (also when it
  // does not) as windowed_<name>.png.
  std::string WaitForScreen(
      const std::string& name,
      const std::function<bool(const WindowImage&)>& done) {
    WindowImage image;
    const bool ok = screen_.WaitForContent(done, DeadlineIn(20), &image);
    const std::string path =
        E2eArtifactsFolder() + "/windowed_" + name + ".png";
    if (!image.SavePng(path)) return "cannot save " + path;
    return ok ? "" : "the screen did not show " + name + " (" + path + ")";
  }
  std::string SaveScreen(const std::string& name) {
    return WaitForScreen(name, [](const WindowImage&) { return true; });
  }

  // Waits until the page shows a button with `selector` in its own colour
  // where its box is on the screen (inside its border, left of its text);
  // *box gets the box.
  std::string WaitForButtonOnScreen(
      const std::shared_ptr<DevToolsSession>& page, const std::string& selector,
      const std::string& name, Rect* box) {
    std::string failed = ScreenBox(page, selector, box);
    uint32_t colour = 0;
    if (failed.empty()) failed = CssColour(page, selector, &colour);
    if (!failed.empty()) return failed;
    const Point probe{box->left + 4, box->top + box->height() / 2};
    return WaitForScreen(name, [&](const WindowImage& image) {
      return probe.x >= 0 && probe.y >= 0 && probe.x < image.width &&
             probe.y < image.height && Near(image.At(probe.x, probe.y), colour);
    });
  }

  // The web view's page once it has its size: the width it asked for and
  // the whole page in view.
  std::string WaitForWebViewOnScreen(std::shared_ptr<DevToolsSession>* view) {
    std::string failed = WaitForWebView(harness(), view);
    if (!failed.empty()) return failed;
    return WaitForCondition(
        *view,
        "innerWidth === " + std::to_string(kWebViewWidth) +
            " && document.documentElement.scrollHeight <= innerHeight &&"
            " outerWidth === innerWidth && outerHeight - innerHeight < " +
            std::to_string(kMostPopupFrame),
        clock(), kE2eTimeoutMs);
  }

  XWindowWatch screen_;
};

TEST_F(WindowedRoadTest, SignInRoadOnTheScreen) {
  std::string error;
  TabCloser closer{
      harness().OpenTab(E2eHarness::DemoUrl("login.example.com", "/"), &error,
                        /*new_window=*/true)};
  ASSERT_NE(closer.tab, nullptr) << error;
  const auto page = closer.tab->page_session();
  ASSERT_EQ(PlaceTabWindow(page), "");
  ASSERT_EQ(WaitForStartIcon(harness(), page), "");
  ASSERT_EQ(SaveScreen("sign_in_1_icon"), "");

  // The toast: in the work area's bottom-right corner, its page the
  // toast's size.
  auto toast =
      WaitForTargetSession(harness().chromium(), kToastPage, TargetKind::kPage,
                           clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(toast, nullptr) << error;
  ASSERT_EQ(
      WaitForCondition(toast,
                       "innerWidth === " + std::to_string(kToastSize) +
                           " && innerHeight === " + std::to_string(kToastSize),
                       clock(), kE2eTimeoutMs),
      "");
  Json::Value area;
  ASSERT_EQ(Evaluate(page,
                     "[screen.availLeft + screen.availWidth,"
                     " screen.availTop + screen.availHeight]",
                     &area, kE2eTimeoutMs),
            "");
  Point toast_at;
  ASSERT_EQ(PageOrigin(toast, &toast_at), "");
  EXPECT_EQ(toast_at.x + kToastSize, area[0].asInt() - kToastMargin);
  EXPECT_EQ(toast_at.y + kToastSize, area[1].asInt() - kToastMargin);
  ASSERT_EQ(SaveScreen("sign_in_2_toast"), "");

  // The toast is shown without activation: the keyboard focus stays with
  // the browser window. (Both windows told on the X display by titles
  // their pages get here.)
  XStackingProbe x;
  ASSERT_TRUE(x.ok());
  Json::Value ignored;
  ASSERT_EQ(Evaluate(page, "document.title = 'windowed-road-tab'", &ignored,
                     kE2eTimeoutMs),
            "");
  ASSERT_EQ(Evaluate(toast, "document.title = 'windowed-road-toast'", &ignored,
                     kE2eTimeoutMs),
            "");
  XStackingProbe::WindowId tab_window = 0, toast_window = 0;
  ASSERT_TRUE(x.WaitFor(
      [&] {
        tab_window = x.FindByTitle("windowed-road-tab");
        toast_window = x.FindByTitle("windowed-road-toast");
        return tab_window && toast_window;
      },
      DeadlineIn(20)));
  EXPECT_TRUE(
      x.WaitFor([&] { return x.Focused() == tab_window; }, DeadlineIn(20)))
      << "the focus is on \"" << x.Title(x.Focused()) << "\"";
  // The toast stays above the browser window (its owner), also when
  // something raised the browser window (as the browser does when a
  // person activates it).
  const auto toast_above = [&] {
    const std::vector<XStackingProbe::WindowId> order = x.Stacking();
    const auto tab_at = std::find(order.begin(), order.end(), tab_window);
    const auto toast_at = std::find(order.begin(), order.end(), toast_window);
    return tab_at != order.end() && toast_at != order.end() &&
           toast_at > tab_at;
  };
  EXPECT_TRUE(x.WaitFor(toast_above, DeadlineIn(20)));
  ASSERT_EQ(Xdotool({"windowraise", std::to_string(tab_window)}), "");
  EXPECT_TRUE(x.WaitFor(toast_above, DeadlineIn(20)));

  // The start icon clicked on the screen opens the web view: its whole
  // page on the screen, no tab strip, no toolbar.
  Rect icon;
  ASSERT_EQ(ScreenBox(page, kStartImage, &icon), "");
  ASSERT_EQ(ClickOnScreen(Centre(icon)), "");
  std::shared_ptr<DevToolsSession> view;
  ASSERT_EQ(WaitForWebViewOnScreen(&view), "");
  Rect confirm;
  ASSERT_EQ(WaitForButtonOnScreen(view, "#confirm", "sign_in_3_view", &confirm),
            "");

  // A click back into the page (the person went back to the browser)
  // closes the view.
  Rect heading;
  ASSERT_EQ(ScreenBox(page, "h1", &heading), "");
  ASSERT_EQ(ClickOnScreen(Centre(heading)), "");
  ASSERT_EQ(WaitForTargetGone(harness().chromium(), kWebViewPage, clock(),
                              kE2eTimeoutMs),
            "");
  ASSERT_EQ(SaveScreen("sign_in_4_view_closed"), "");

  // Again (the icon is gone once used: the page is loaded anew), and this
  // time confirmed on the screen: the site receives the account.
  ASSERT_EQ(harness().Navigate(*closer.tab,
                               E2eHarness::DemoUrl("login.example.com", "/")),
            "");
  ASSERT_EQ(WaitForStartIcon(harness(), page), "");
  ASSERT_EQ(ScreenBox(page, kStartImage, &icon), "");
  ASSERT_EQ(ClickOnScreen(Centre(icon)), "");
  ASSERT_EQ(WaitForWebViewOnScreen(&view), "");
  ASSERT_EQ(
      WaitForButtonOnScreen(view, "#confirm", "sign_in_5_view_again", &confirm),
      "");
  ASSERT_EQ(ClickOnScreen(Centre(confirm)), "");
  std::map<std::string, std::string> posted;
  ASSERT_EQ(WaitForEcho(harness(), page, &posted), "");
  EXPECT_EQ(posted["user_id"], "gildong");
  EXPECT_EQ(posted["user_pw"], "demo-pass-1");
  ASSERT_EQ(SaveScreen("sign_in_6_submitted"), "");
}

TEST_F(WindowedRoadTest, FloatingPanelShownByThePointerAndClicked) {
  std::string error;
  TabCloser closer{
      harness().OpenTab(E2eHarness::DemoUrl("portal.example.co.kr", "/"),
                        &error, /*new_window=*/true)};
  ASSERT_NE(closer.tab, nullptr) << error;
  const auto page = closer.tab->page_session();
  ASSERT_EQ(PlaceTabWindow(page), "");
  // The add-on follows the mouse once it found the login inputs (the
  // site's toast comes then).
  auto toast =
      WaitForTargetSession(harness().chromium(), kToastPage, TargetKind::kPage,
                           clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(toast, nullptr) << error;
  ASSERT_EQ(WaitForCondition(toast,
                             "document.getElementById('site').textContent"
                             " === 'portal.example.co.kr'",
                             clock(), kE2eTimeoutMs),
            "");

  // The pointer from the heading onto the id input shows the panel.
  Rect heading, input;
  ASSERT_EQ(ScreenBox(page, "h1", &heading), "");
  ASSERT_EQ(ScreenBox(page, "input[name=loginId]", &input), "");
  ASSERT_EQ(MoveOnScreen(Centre(heading)), "");
  ASSERT_EQ(MoveOnScreen(Centre(input)), "");
  EXPECT_EQ(WaitForStatEvent(harness(), "ZZ20000002", "3"), "");
  std::shared_ptr<DevToolsSession> panel = WaitForTargetSession(
      harness().chromium(), "-picture-VeyLumenoFloatingPanel",
      TargetKind::kPage, clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(panel, nullptr) << error;
  ASSERT_EQ(WaitForCondition(panel,
                             "!!document.querySelector('img') &&"
                             " document.querySelector('img').naturalWidth"
                             " === 148 && innerWidth === 148",
                             clock(), kE2eTimeoutMs),
            "");
  Rect picture;
  ASSERT_EQ(ScreenBox(panel, "img", &picture), "");
  ASSERT_EQ(WaitForScreen("panel_1_shown",
                          [&](const WindowImage& image) {
                            return image.Varied(picture);
                          }),
            "");

  // Clicked on the screen: the service's web view for the page.
  ASSERT_EQ(ClickOnScreen(Centre(picture)), "");
  std::shared_ptr<DevToolsSession> view;
  ASSERT_EQ(WaitForWebViewOnScreen(&view), "");
  Rect cancel;
  ASSERT_EQ(WaitForButtonOnScreen(view, "#cancel", "panel_2_view", &cancel),
            "");
  ASSERT_EQ(ClickOnScreen(Centre(cancel)), "");
  EXPECT_EQ(WaitForTargetGone(harness().chromium(), kWebViewPage, clock(),
                              kE2eTimeoutMs),
            "");
}

TEST_F(WindowedRoadTest, FormFillThroughThePartnersPopupOnTheScreen) {
  std::string error;
  TabCloser closer{harness().OpenTab(
      E2eHarness::DemoUrl("pay.example.com", "/partner/form.html"), &error,
      /*new_window=*/true)};
  ASSERT_NE(closer.tab, nullptr) << error;
  const auto page = closer.tab->page_session();
  ASSERT_EQ(PlaceTabWindow(page), "");
  Rect start;
  ASSERT_EQ(ScreenBox(page, kPartnerStart, &start), "");
  ASSERT_EQ(SaveScreen("form_fill_1_button"), "");
  ASSERT_EQ(ClickOnScreen(Centre(start)), "");

  auto popup =
      WaitForTargetSession(harness().chromium(), kPartnerPage,
                           TargetKind::kPage, clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(popup, nullptr) << error;
  ASSERT_EQ(WaitForCondition(popup, kClientReady, clock(), kE2eTimeoutMs), "");
  // A popup window: no tab strip, no toolbar.
  ASSERT_EQ(WaitForCondition(popup,
                             "outerWidth === innerWidth && outerHeight -"
                             " innerHeight < " +
                                 std::to_string(kMostPopupFrame),
                             clock(), kE2eTimeoutMs),
            "");
  Rect confirm;
  ASSERT_EQ(
      WaitForButtonOnScreen(popup, "#confirm", "form_fill_2_popup", &confirm),
      "");
  ASSERT_EQ(ClickOnScreen(Centre(confirm)), "");
  EXPECT_EQ(WaitForTargetGone(harness().chromium(), kPartnerPage, clock(),
                              kE2eTimeoutMs),
            "");
  // (Xvfb has no window manager and no compositor: the page's window
  // repaints where the popup was only as Chromium gets to it, so the
  // picture may still show the popup's empty place.)
  ASSERT_EQ(SaveScreen("form_fill_3_done"), "");
}

}  // namespace
}  // namespace corvane
