// The toast: request rules, delay and display time, the cursor keeping it,
// fades, hiding at once, resizing, page errors and its external object.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/identity/registry_value.h"
#include "signin/toast_popup_host.h"
#include "signin/web_view_container_test_fixture.h"

namespace corvane {
namespace {

// The default toast: 280 x 280 in the work area (1920 x 1040) less 2.
constexpr Rect kDefaultToastRect{1638, 758, 1918, 1038};
// Far from the toast, so the auto-hide check is free to hide it.
constexpr Point kOutside{10, 10};
// A point inside kDefaultToastRect.
constexpr Point kOnToast{1700, 900};

class ToastPopupTest : public SigninWindowTest {
 protected:
  // Each test starts with the cursor off the toast.
  ToastPopupTest() { desktop_.input_state().SetCursorPos(kOutside); }

  static SiteEntry Entry(const char16_t* key) {
    SiteEntry entry;
    entry.channel_code = u"ZZ12000000";
    entry.url_key = key;
    entry.ctg_code = u"3";
    return entry;
  }
  // The document handler's hand-over, then the request.
  HRESULT Request(const char16_t* key, ToastPopupHost* host = nullptr) {
    // Stores a row for the same key first, as the document handler would.
    slot_.Store(Entry(key));
    return (host ? *host : host_)
        .Request(Bstr(key), tab_->browser().get(),
                 ComPtr<IDispatch>(bho_.get()));
  }
  CToastPopupDialog* toast() { return host_.toast(); }
  Hwnd toast_window() { return toast() ? toast()->hwnd() : Hwnd{}; }
  // The toast's page finishes loading.
  void LoadPage() { ASSERT_TRUE(last_tab().CompleteNavigation()); }
  // SkipTime is written in whole minutes of Unix time, the same unit NowMinutes returns.
  void WriteSkip(uint32_t minutes) {
    ASSERT_TRUE(WriteSkipTime(settings_, minutes));
  }
  int64_t NowMinutes() { return clock_.UnixSeconds() / 60; }
  // nullopt when the window has no layered attributes set.
  std::optional<uint8_t> Alpha() {
    auto attributes = wm_.GetLayeredAttributes(toast_window());
    if (!attributes) return std::nullopt;
    return attributes->alpha;
  }
  bool Layered() { return wm_.GetExStyle(toast_window()) & WS_EX_LAYERED; }

  SigninSettings config_;
  ToastEntrySlot slot_;
  // Every toast in the fixture shares these settings and this slot; host_ is one tab's host.
  ToastEnvironment env_{
      ViewWindowEnvironment{desktop_, browsers_, screen_, service_}, settings_,
      config_, slot_};
  ToastPopupHost host_{env_};
};

TEST_F(ToastPopupTest, RequestMakesAHiddenToastInTheBottomRightCorner) {
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  const Hwnd h = toast_window();
  ASSERT_TRUE(wm_.IsWindow(h));
  EXPECT_FALSE(Visible(h));
  // The toast is owned by the tab's frame window.
  EXPECT_EQ(wm_.GetOwner(h), frame_);
  EXPECT_EQ(wm_.GetExStyle(h) & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW),
            WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  EXPECT_EQ(wm_.GetStyle(h) & WS_CAPTION, 0u);
  EXPECT_EQ(WindowRect(h), kDefaultToastRect);
  // The hosted control fills the 280 x 280 client area.
  EXPECT_EQ(ClientRect(last_hosted().window()).size(), (Size{280, 280}));
  // The page: the toast address, sized, silent.
  ASSERT_EQ(last_browser().navigations().size(), 1u);
  EXPECT_EQ(last_browser().navigations()[0].url, kTestToastPage);
  int32_t width = 0, height = 0;
  bool silent = false;
  last_browser().get_Width(&width);
  last_browser().get_Height(&height);
  last_browser().get_Silent(&silent);
  EXPECT_EQ(width, 280);
  EXPECT_EQ(height, 280);
  EXPECT_TRUE(silent);

  // The row handed over is the toast's, and the slot is empty again.
  EXPECT_FALSE(slot_.Take());
  Bstr channel, site, ctg;
  host_.GetChannelId(&channel);
  host_.GetSiteUrl(&site);
  host_.GetCtgCode(&ctg);
  EXPECT_EQ(ToUtf8(channel.view()), "ZZ12000000");
  EXPECT_EQ(ToUtf8(site.view()), "shop.example.test");
  EXPECT_EQ(ToUtf8(ctg.view()), "3");

  // Without a toast the getters leave their output alone.
  host_.Close();
  EXPECT_FALSE(wm_.IsWindow(h));
  Bstr untouched(u"keep");
  EXPECT_EQ(host_.GetChannelId(&untouched), S_OK);
  EXPECT_EQ(ToUtf8(untouched.view()), "keep");
}

TEST_F(ToastPopupTest, SizeAndMarginFromTheSettingsAndAnEmptyWorkArea) {
  config_.toast_width = 320;
  config_.toast_height = 100;
  config_.toast_margin = 12;
  ASSERT_EQ(Request(u"a.example.test"), S_OK);
  // A 320 x 100 toast with margin 12 in a 1920 x 1040 work area puts the right edge at 1908 and
  // the bottom at 1028.
  EXPECT_EQ(WindowRect(toast_window()), (Rect{1588, 928, 1908, 1028}));

  // A monitor without a work area: the primary screen instead.
  MemoryDisplay& display = desktop_.memory_display();
  display.SetWorkArea(display.MonitorFromRect(WindowRect(frame_)), Rect{});
  ASSERT_EQ(Request(u"b.example.test"), S_OK);
  // Measured from the 1080-high primary screen, the bottom becomes 1080 - 12 = 1068.
  EXPECT_EQ(WindowRect(toast_window()), (Rect{1588, 968, 1908, 1068}));
}

TEST_F(ToastPopupTest, ShownAfterTheDelayAndHiddenAfterTheDisplayTime) {
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  const Hwnd h = toast_window();
  SetOpticalZoom(last_tab().browser().get(), 150);
  // Timers start only at DocumentComplete, so time passing before the load changes nothing.
  clock_.Advance(10000);  // nothing happens before the page is there
  EXPECT_FALSE(Visible(h));
  LoadPage();
  EXPECT_FALSE(toast()->first_document());
  EXPECT_EQ(wm_.GetWindowText(h), u"드랄로 알림");
  // The zoom of 150 set before the load is reset to 100 by DocumentComplete.
  EXPECT_EQ(last_browser().zoom(), 100);
  // With the default 1500 ms delay and 5000 ms display time, the first auto-hide period is 1500 +
  // 5000.
  EXPECT_EQ(wm_.Timers(h)[CToastPopupDialog::kShowDelayTimer], 1500);
  EXPECT_EQ(wm_.Timers(h)[CToastPopupDialog::kAutoHideTimer], 6500);

  clock_.Advance(1499);
  EXPECT_FALSE(Visible(h));
  clock_.Advance(1);
  EXPECT_TRUE(Visible(h));
  // Shown without taking the activation or moving.
  EXPECT_EQ(wm_.GetActiveWindow(), frame_);
  EXPECT_EQ(WindowRect(h), kDefaultToastRect);
  EXPECT_EQ(wm_.Timers(h).count(CToastPopupDialog::kShowDelayTimer), 0u);

  // The toast hides 6500 ms after the load, which is 5000 ms after it showed.
  clock_.Advance(4999);
  EXPECT_TRUE(Visible(h));
  clock_.Advance(1);
  EXPECT_FALSE(Visible(h));
  EXPECT_TRUE(toast()->hidden());
  EXPECT_TRUE(wm_.Timers(h).empty());
  // Hidden, not destroyed: the page stays until the toast is closed.
  EXPECT_TRUE(wm_.IsWindow(h));
}

TEST_F(ToastPopupTest, TheCursorRestingOnTheToastKeepsIt) {
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  const Hwnd h = toast_window();
  LoadPage();
  clock_.Advance(1500);
  desktop_.input_state().SetCursorPos(kOnToast);
  // With a 6500 ms period, the checks at 6500, 13000 and 19500 ms after the load all find the
  // cursor on the toast.
  clock_.Advance(5000 * 4);
  EXPECT_TRUE(Visible(h));
  EXPECT_FALSE(toast()->hidden());
  // The check repeats; the first one after the cursor leaves hides it.
  desktop_.input_state().SetCursorPos(kOutside);
  // The next check, at 26000 ms, finds the cursor outside and hides the toast.
  clock_.Advance(6500);
  EXPECT_FALSE(Visible(h));
}

TEST_F(ToastPopupTest, ZeroDelayShowsAtOnceAndZeroTimeNeverHides) {
  static const struct {
    const char* name;
    int32_t delay;
    int32_t time;
    int64_t hidden_after;  // -1: never
  } kCases[] = {
      {"no delay", 0, 5000, 5000},
      {"negative delay", -20, 5000, 5000},
      {"no display time", 1500, 0, -1},
  };
  // Each case uses a fresh host, because the fixture's host would refuse the same key again.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    config_.toast_delay_ms = c.delay;
    config_.toast_time_ms = c.time;
    host_.Close();
    ToastPopupHost host(env_);
    ASSERT_EQ(Request(u"shop.example.test", &host), S_OK);
    const Hwnd h = host.toast()->hwnd();
    LoadPage();
    // A delay of 0 or less shows the toast at the first DocumentComplete.
    EXPECT_EQ(Visible(h), c.delay <= 0);
    if (c.hidden_after < 0) {
      EXPECT_EQ(wm_.Timers(h).count(CToastPopupDialog::kAutoHideTimer), 0u);
      clock_.Advance(3600 * 1000);
      EXPECT_TRUE(Visible(h));
      continue;
    }
    // A negative delay adds nothing to the first period, since max(-20, 0) = 0.
    EXPECT_EQ(wm_.Timers(h)[CToastPopupDialog::kAutoHideTimer], c.hidden_after);
    clock_.Advance(c.hidden_after - 1);
    EXPECT_TRUE(Visible(h));
    clock_.Advance(1);
    EXPECT_FALSE(Visible(h));
  }
}

TEST_F(ToastPopupTest, RequestRules) {
  // Off, or no browser: no toast, and the row is used up either way.
  config_.toast_enable = 0;
  // With toasts off the request fails, yet the stored row is still taken.
  EXPECT_EQ(Request(u"a.example.test"), S_FALSE);
  EXPECT_FALSE(slot_.Take());
  config_.toast_enable = 1;
  slot_.Store(Entry(u"a.example.test"));
  // Without a tab browser the outcome is the same.
  EXPECT_EQ(host_.Request(Bstr(u"a.example.test"), nullptr, nullptr), S_FALSE);
  EXPECT_FALSE(slot_.Take());
  EXPECT_FALSE(toast());

  // Once per site per tab.
  ASSERT_EQ(Request(u"a.example.test"), S_OK);
  const Hwnd first = toast_window();
  // Refused before Close runs, so the existing toast survives.
  EXPECT_EQ(Request(u"a.example.test"), S_FALSE);
  EXPECT_EQ(toast_window(), first);
  ASSERT_EQ(Request(u"b.example.test"), S_OK);
  // A new key destroys the previous toast first.
  EXPECT_FALSE(wm_.IsWindow(first));
  EXPECT_EQ(host_.last_key(), u"b.example.test");
  // Another tab has its own memory.
  ToastPopupHost other_tab(env_);
  // Each host keeps its own last key.
  EXPECT_EQ(Request(u"b.example.test", &other_tab), S_OK);
}

TEST_F(ToastPopupTest, SkipTimeSuppressesToasts) {
  enum class Stored { kNothing, kFromNow, kZero, kText };
  static const struct {
    const char* name;
    Stored stored;
    int64_t minutes_from_now;
    HRESULT expected;
  } kCases[] = {
      {"none stored", Stored::kNothing, 0, S_OK},
      {"an hour ahead", Stored::kFromNow, 60, S_FALSE},
      {"a day ahead", Stored::kFromNow, 1440, S_FALSE},
      {"this very minute", Stored::kFromNow, 0, S_FALSE},
      {"a minute ago", Stored::kFromNow, -1, S_OK},
      {"zero", Stored::kZero, 0, S_OK},
      {"stored as text", Stored::kText, 0, S_OK},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Clears any stored SkipTime between cases.
    settings_.DeleteTree(RegRoot::kCurrentUser, u"Software\\Corvane\\Halvex");
    switch (c.stored) {
      case Stored::kNothing:
        break;
      case Stored::kFromNow:
        WriteSkip(static_cast<uint32_t>(NowMinutes() + c.minutes_from_now));
        break;
      case Stored::kZero:
        WriteSkip(0);
        break;
      case Stored::kText: {
        RegKey key;
        ASSERT_EQ(settings_.CreateKey(RegRoot::kCurrentUser,
                                      u"Software\\Corvane\\Halvex",
                                      KEY_ALL_ACCESS, &key, nullptr),
                  ERROR_SUCCESS);
        // A text value under that name counts as no SkipTime.
        WriteStringValue(key, u"SkipTime", std::u16string(u"99999999"));
        break;
      }
    }
    // A new key in each case keeps the once-per-key rule out of the results.
    const std::u16string key = u"site" + ToWide(std::to_string(n++));
    EXPECT_EQ(Request(key.c_str()), c.expected);
  }
}

TEST_F(ToastPopupTest, SkipTimeEndsWithItsMinute) {
  WriteSkip(static_cast<uint32_t>(NowMinutes() + 60));
  EXPECT_EQ(Request(u"a.example.test"), S_FALSE);
  clock_.Advance(60 * 60 * 1000);
  // After 60 minutes the stored minute equals the current one, so toasts are still suppressed; one
  // more minute lifts it.
  EXPECT_EQ(Request(u"a.example.test"), S_FALSE);  // the same minute
  clock_.Advance(60 * 1000);
  EXPECT_EQ(Request(u"a.example.test"), S_OK);
}

TEST_F(ToastPopupTest, FadesStepTheLayeredOpacity) {
  config_.toast_delay_ms = 0;
  // Both fades, a start alpha and floor of 128, a 16 ms period and a step of 16.
  config_.toast_effect = {3, 128, 16, 16};
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  const Hwnd h = toast_window();
  LoadPage();
  ASSERT_TRUE(Visible(h));
  EXPECT_TRUE(Layered());
  EXPECT_EQ(Alpha(), 128);
  std::vector<int> fade_in;
  // The fade-in ends by removing layering, which ends the loop; the cap of 20 bounds it.
  while (Layered() && fade_in.size() < 20) {
    clock_.Advance(16);
    fade_in.push_back(Layered() ? *Alpha() : 255);
  }
  EXPECT_EQ(fade_in,
            (std::vector<int>{144, 160, 176, 192, 208, 224, 240, 255}));
  EXPECT_EQ(toast()->alpha(), 255);

  // After the display time the toast fades out while still shown.
  clock_.Advance(5000 - 8 * 16);
  EXPECT_TRUE(toast()->hidden());
  std::vector<int> fade_out;
  while (Visible(h) && fade_out.size() < 20) {
    clock_.Advance(16);
    fade_out.push_back(toast()->alpha());
  }
  // From 255 down by 16; the step that would reach 127 passes the floor of 128, which gives 0 and
  // hides the window.
  EXPECT_EQ(fade_out, (std::vector<int>{239, 223, 207, 191, 175, 159, 143, 0}));
  EXPECT_FALSE(Visible(h));
  EXPECT_TRUE(wm_.Timers(h).empty());
}

TEST_F(ToastPopupTest, WithoutLayeringTheToastAppearsAndGoesAtOnce) {
  // Fades need layered windows, so without them the same effect settings show and hide at once.
  wm_.set_layered_supported(false);
  config_.toast_delay_ms = 0;
  config_.toast_effect = {3, 128, 16, 16};
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  const Hwnd h = toast_window();
  LoadPage();
  EXPECT_TRUE(Visible(h));
  EXPECT_FALSE(Layered());
  EXPECT_EQ(toast()->alpha(), 255);
  clock_.Advance(5000);
  EXPECT_FALSE(Visible(h));
}

TEST_F(ToastPopupTest, HidingDuringTheFadeInStillEnds) {
  // A slow fade-in (one step of 1 every 16 ms) and a display time cut
  // short by the page: the fade-out must win.
  config_.toast_delay_ms = 0;
  // The fade-in starts at alpha 0 and gains 1 every 16 ms.
  config_.toast_effect = {3, 0, 16, 1};
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  const Hwnd h = toast_window();
  LoadPage();
  // Restarts auto-hide with a 50 ms period. HideWithEffect stops the fade-in, and the fade-out
  // from that low alpha reaches the floor of 0 within a few steps.
  host_.SetDisplayTime(50);
  clock_.Advance(2000);
  EXPECT_FALSE(Visible(h));
  EXPECT_TRUE(wm_.Timers(h).empty());
}

TEST_F(ToastPopupTest, HideNowStopsEverythingButKeepsTheToast) {
  static const struct {
    const char* name;
    MessageId message;  // 0: the host's HideNow (StartClient)
  } kCases[] = {
      {"hide message", CToastPopupDialog::kHideMessage},
      {"close", WM_CLOSE},
      {"service started", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh host each case, as the same key would otherwise be refused.
    host_.Close();
    ToastPopupHost host(env_);
    ASSERT_EQ(Request(u"shop.example.test", &host), S_OK);
    const Hwnd h = host.toast()->hwnd();
    LoadPage();
    clock_.Advance(1500);
    ASSERT_TRUE(Visible(h));
    if (c.message) {
      // The posted message is handled by OnMessage when the queue is pumped.
      wm_.PostMessage(h, c.message, 0, 0);
      Pump();
    } else {
      host.HideNow();
    }
    EXPECT_FALSE(Visible(h));
    EXPECT_TRUE(host.toast()->hidden());
    EXPECT_TRUE(wm_.Timers(h).empty());
    EXPECT_TRUE(wm_.IsWindow(h));
    // Nothing shows it again.
    clock_.Advance(20000);
    EXPECT_FALSE(Visible(h));
  }
}

TEST_F(ToastPopupTest, DisplayTimeAndResizeFromThePage) {
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  const Hwnd h = toast_window();
  LoadPage();
  // The page drives the add-on object, which sets the display time.
  ComPtr<IDispatch> page = last_hosted().External();
  ASSERT_TRUE(page);
  // The add-on records the page's call; the host's method is then called directly.
  ASSERT_EQ(Call(page.get(), u"ToastPopupDisplayTime", {Variant(2000)}), S_OK);
  EXPECT_EQ(bho_->display_times, std::vector<intptr_t>{2000});
  host_.SetDisplayTime(2000);
  EXPECT_EQ(wm_.Timers(h)[CToastPopupDialog::kAutoHideTimer], 2000);
  // A display time of 0 stops the auto-hide check.
  host_.SetDisplayTime(0);
  EXPECT_EQ(wm_.Timers(h).count(CToastPopupDialog::kAutoHideTimer), 0u);

  // Resizing keeps the bottom-right corner; too large, it stays 10 pixels
  // inside the work area.
  host_.Resize(300, 120);
  // Keeping the bottom-right corner at 1918, 1038 would leave only 2 pixels, so the 10-pixel inset
  // moves it to 1910, 1030.
  EXPECT_EQ(WindowRect(h), (Rect{1610, 910, 1910, 1030}));
  EXPECT_EQ(ClientRect(last_hosted().window()).size(), (Size{300, 120}));
  host_.Resize(3000, 200);
  EXPECT_EQ(WindowRect(h), (Rect{-1090, 830, 1910, 1030}));
}

TEST_F(ToastPopupTest, PageErrorsHideTheToast) {
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  const Hwnd h = toast_window();
  LoadPage();
  clock_.Advance(1500);
  ASSERT_TRUE(Visible(h));
  // The missing page fails to load, which raises NavigateError.
  last_browser().Navigate2(kTestMissingPage, Bstr::Null());
  EXPECT_FALSE(last_tab().CompleteNavigation());
  ASSERT_EQ(desktop_.boxes().shown().size(), 1u);
  const auto& box = desktop_.boxes().shown()[0].request;
  EXPECT_EQ(box.owner, h);
  EXPECT_EQ(box.caption, u"알림");
  EXPECT_EQ(box.text,
            u"현재 서비스를 이용할 수 없습니다.\n잠시 후 다시 시도 하세요.");
  // The hide was posted, so it takes effect once the queue is pumped.
  Pump();
  EXPECT_FALSE(Visible(h));
  EXPECT_TRUE(toast()->hidden());

  // window.close in the page: refused, the control quits, the toast hides.
  ASSERT_EQ(Request(u"other.example.test"), S_OK);
  const Hwnd second = toast_window();
  LoadPage();
  clock_.Advance(1500);
  ASSERT_TRUE(Visible(second));
  // The close is cancelled, so CloseWindow reports false.
  EXPECT_FALSE(last_tab().CloseWindow());
  EXPECT_TRUE(last_browser().quit_called());
  Pump();
  EXPECT_FALSE(Visible(second));
  EXPECT_TRUE(wm_.IsWindow(second));
}

TEST_F(ToastPopupTest, TabStateOtherThanVisibleDestroysTheToast) {
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  const Hwnd h = toast_window();
  // A state of 3 keeps the toast.
  host_.OnWindowStateChanged(3);
  EXPECT_TRUE(wm_.IsWindow(h));
  host_.OnWindowStateChanged(1);
  EXPECT_FALSE(wm_.IsWindow(h));
  EXPECT_FALSE(toast());
}

TEST_F(ToastPopupTest, ExternalObjectAnswersOnlyTheServicePage) {
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  LoadPage();
  ComPtr<IDispatch> page = last_hosted().External();
  ASSERT_TRUE(page);
  EXPECT_EQ(Call(page.get(), u"ToastPopupDisplayTime", {Variant(100)}), S_OK);
  // With another page loaded in the toast, the external object refuses the call with S_FALSE and
  // empties the result.
  ASSERT_TRUE(last_tab().Load(kTestOtherPage));
  Variant result(u"untouched");
  EXPECT_EQ(Call(page.get(), u"ToastPopupDisplayTime", {Variant(200)}, &result),
            S_FALSE);
  EXPECT_TRUE(result.is_empty());
  EXPECT_EQ(bho_->display_times, std::vector<intptr_t>{100});

  // Closing the toast lets go of the add-on's interface.
  ComPtr<CToastPopupDialog> keep(toast());
  host_.Close();
  // OnDestroy detached the external object.
  EXPECT_FALSE(last_hosted().External());
}

TEST_F(ToastPopupTest, TabAndWheelWhileTheToastIsActive) {
  std::vector<Message> seen;
  // Records each message the thread's hooks pass on.
  const HookId recorder = wm_.SetGetMessageHook([&](Message& m) {
    seen.push_back(m);
    return HookChain::kCallNext;
  });
  ASSERT_EQ(Request(u"shop.example.test"), S_OK);
  const Hwnd h = toast_window();
  LoadPage();
  clock_.Advance(1500);
  const Hwnd control = last_hosted().window();
  auto count = [&](MessageId id) {
    return std::count_if(seen.begin(), seen.end(), [&](const Message& m) {
      return m.hwnd == control && m.message == id;
    });
  };
  // Not active: left alone.
  wm_.PostMessage(control, WM_KEYDOWN, VK_TAB, 0);
  Pump();
  // While the toast is inactive, Tab is not handed to the page.
  EXPECT_TRUE(last_hosted().accelerators().empty());
  EXPECT_EQ(count(WM_KEYDOWN), 1);
  // Clicked into: Tab goes to the page, the wheel nowhere.
  wm_.SetActiveWindow(h);
  wm_.PostMessage(control, WM_KEYDOWN, VK_TAB, 0);
  wm_.PostWheel(control, 120, kOnToast);
  Pump();
  // Once active, Tab is handed to the page once, and the recorder sees neither that key-down nor
  // the wheel message.
  EXPECT_EQ(last_hosted().accelerators().size(), 1u);
  EXPECT_EQ(count(WM_KEYDOWN), 1);
  EXPECT_EQ(count(WM_MOUSEWHEEL), 0);
  wm_.UnhookGetMessageHook(recorder);
}

}  // namespace
}  // namespace corvane
