// The popup window itself: creation, first show, page events, the loading
// picture, closing by hiding, and the message hook.
#include "core/popup/popup_dialog.h"

#include <gtest/gtest.h>

#include "core/popup/loading_picture.h"
#include "core/popup/popup_test_fixture.h"

namespace corvane {
namespace {

using PopupDialogTest = PopupTest;

// Opening a captioned popup creates its window but keeps it hidden until the first page completes;
// this pins the window's owner, styles, caption and child controls right after creation.
TEST_F(PopupDialogTest, CaptionedPopupIsCreatedHiddenAndNavigates) {
  ASSERT_EQ(host_.OpenPopup(kServicePage, 420, 300), S_OK);
  const Hwnd popup = popup_window();
  ASSERT_TRUE(wm_.IsWindow(popup));
  EXPECT_FALSE(wm_.IsWindowVisible(popup));
  // The flag stays true until the first DocumentComplete from the hosted browser shows the window.
  EXPECT_TRUE(dialog()->first_show_pending());
  // A top-level window belonging to the browser's frame window.
  EXPECT_EQ(wm_.GetOwner(popup), frame_);
  EXPECT_FALSE(wm_.GetParent(popup));
  EXPECT_EQ(wm_.GetWindowText(popup), u"오렐린");
  // Including WS_CHILD in the mask proves the popup is not a child window while it keeps its
  // caption and system menu.
  EXPECT_EQ(wm_.GetStyle(popup) & (WS_CAPTION | WS_SYSMENU | WS_CHILD),
            WS_CAPTION | WS_SYSMENU);
  EXPECT_TRUE(wm_.GetExStyle(popup) & WS_EX_CLIENTEDGE);
  // The client area starts at the dialog's fixed size, not the requested 420 x 300; the requested
  // size goes to the browser object instead.
  EXPECT_EQ(ClientRect(popup).size(), CPopupDialog::kDialogClientSize);

  // The browser control fills the client area; the picture waits hidden.
  const Hwnd control = wm_.GetDlgItem(popup, CPopupDialog::kBrowserControlId);
  const Hwnd picture = wm_.GetDlgItem(popup, CPopupDialog::kPictureControlId);
  EXPECT_EQ(control, hosted().window());
  EXPECT_EQ(wm_.GetClientRect(control)->size(), ClientRect(popup).size());
  ASSERT_TRUE(picture);
  EXPECT_EQ(wm_.GetStyle(picture) & WS_VISIBLE, 0u);
  // The hidden picture control already has the loading picture's size.
  EXPECT_EQ(ClientRect(picture).size(), kLoadingPictureSize);

  // The browser: size, visible, silent, and the target without post data.
  int32_t width = 0, height = 0;
  bool visible = false, silent = false;
  popup_browser().get_Width(&width);
  popup_browser().get_Height(&height);
  popup_browser().get_Visible(&visible);
  popup_browser().get_Silent(&silent);
  EXPECT_EQ(width, 420);
  EXPECT_EQ(height, 300);
  EXPECT_TRUE(visible);
  EXPECT_TRUE(silent);
  // OpenPopup issues exactly one navigation, and with no form data its post data is null.
  ASSERT_EQ(popup_browser().navigations().size(), 1u);
  EXPECT_EQ(popup_browser().navigations()[0].url, kServicePage);
  EXPECT_TRUE(popup_browser().navigations()[0].post_data.is_null());

  // Active popup with the hook, centred over the frame (centre 600, 450).
  EXPECT_EQ(module_.active_popup(), dialog());
  EXPECT_TRUE(module_.hook_installed());
  // The frame rect is {100, 100, 1100, 800}, so its centre is ((100 + 1100) / 2, (100 + 800) / 2)
  // = (600, 450); the tolerance of 1 allows for integer halving.
  const Rect r = WindowRect(popup);
  EXPECT_NEAR((r.left + r.right) / 2, 600, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, 450, 1);
}

// A zoom of 150 set before the first page completes must read 100 afterwards, along with the popup
// being shown, activated and given the page title.
TEST_F(PopupDialogTest, ShownAtFirstDocumentCompleteWithTitleAndZoomReset) {
  host_.OpenPopup(kServicePage, 420, 300);
  const Hwnd popup = popup_window();
  SetOpticalZoom(popup_tab().browser().get(), 150);
  ASSERT_TRUE(CompletePopupNavigation());
  EXPECT_TRUE(wm_.IsWindowVisible(popup));
  EXPECT_EQ(wm_.GetActiveWindow(), popup);
  EXPECT_FALSE(dialog()->first_show_pending());
  EXPECT_EQ(wm_.GetWindowText(popup), u"서비스 연결");
  EXPECT_EQ(popup_browser().zoom(), 100);

  // Hidden afterwards, a later page does not show it again.
  wm_.ShowWindow(popup, ShowCommand::kHide);
  // With first_show_pending already false, this DocumentComplete only updates the title and leaves
  // the hidden window hidden.
  host_.NavigatePopup(kNextPage);
  ASSERT_TRUE(CompletePopupNavigation());
  EXPECT_FALSE(wm_.IsWindowVisible(popup));
  EXPECT_EQ(wm_.GetWindowText(popup), u"다음 단계");
}

TEST_F(PopupDialogTest, EventsOfAnotherBrowserAreIgnored) {
  host_.OpenPopup(kServicePage, 420, 300);
  const Hwnd popup = popup_window();
  // The tab's own browser is not the hosted one.
  dialog()->DocumentComplete(tab_->browser().get(), Variant(Bstr(kSitePage)));
  EXPECT_FALSE(wm_.IsWindowVisible(popup));
  EXPECT_TRUE(dialog()->first_show_pending());
  bool cancel = false;
  dialog()->NavigateError(tab_->browser().get(), Variant(Bstr(kMissingPage)),
                          Variant(), 404, &cancel);
  // An ignored 404 leaves cancel untouched and shows no box.
  EXPECT_FALSE(cancel);
  EXPECT_TRUE(desktop_.boxes().shown().empty());
}

// A floating popup loses its caption, frame and edge styles, so window rect, client rect and the
// control all equal the requested 398 x 166.
TEST_F(PopupDialogTest, FloatingPopupLosesItsFrame) {
  ASSERT_EQ(OpenFloating(398, 166), S_OK);
  const Hwnd popup = popup_window();
  EXPECT_TRUE(dialog()->floating());
  EXPECT_EQ(wm_.GetStyle(popup) & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                   WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
            0u);
  EXPECT_EQ(wm_.GetExStyle(popup) &
                (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME),
            0u);
  EXPECT_EQ(WindowRect(popup).size(), (Size{398, 166}));
  EXPECT_EQ(ClientRect(popup).size(), (Size{398, 166}));
  EXPECT_EQ(wm_.GetClientRect(hosted().window())->size(), (Size{398, 166}));
  // The opener address comes from the opener document's URL, which is the site page the fixture
  // loaded into the tab.
  EXPECT_EQ(dialog()->opener_address(), kSitePage);
}

TEST_F(PopupDialogTest, NavigationErrorTellsTheUserAndHides) {
  host_.OpenPopup(kServicePage, 420, 300);
  const Hwnd popup = popup_window();
  ASSERT_TRUE(CompletePopupNavigation());
  ASSERT_TRUE(wm_.IsWindowVisible(popup));

  host_.NavigatePopup(kMissingPage);
  // The navigation is cancelled: nothing is loaded.
  EXPECT_FALSE(CompletePopupNavigation());
  // The error raises exactly one OK box owned by the popup, so it is modal over the popup rather
  // than the frame.
  ASSERT_EQ(desktop_.boxes().shown().size(), 1u);
  const MessageBoxRequest& box = desktop_.boxes().shown()[0].request;
  EXPECT_EQ(box.text,
            u"현재 서비스를 이용할 수 없습니다.\n잠시 후 다시 시도 하세요.");
  EXPECT_EQ(box.caption, u"알림");
  EXPECT_EQ(box.buttons, MessageBoxButtons::kOk);
  EXPECT_EQ(box.owner, popup);
  // Hiding is done by a posted kHideMessage, not inside NavigateError, so the popup only turns
  // invisible once Pump runs the queue; the window itself survives.
  Pump();
  EXPECT_FALSE(wm_.IsWindowVisible(popup));
  EXPECT_TRUE(wm_.IsWindow(popup));
  EXPECT_EQ(Seen(popup, CPopupDialog::kHideMessage).size(), 1u);
}

// The answer takes 1000 ms of virtual time and the close task fires at 500 ms, so the popup is
// destroyed while the box is still up inside the error handler.
TEST_F(PopupDialogTest, ClosedWhileTheErrorBoxIsUp) {
  host_.OpenPopup(kServicePage, 420, 300);
  const Hwnd popup = popup_window();
  ASSERT_TRUE(CompletePopupNavigation());
  // The user takes a second to answer; meanwhile the page's opener goes
  // away and the add-on closes the popup.
  desktop_.boxes().QueueAnswer(IDOK, 1000);
  loop_.PostDelayedTask(500, [this] { host_.ClosePopup(); });
  host_.NavigatePopup(kMissingPage);
  EXPECT_FALSE(CompletePopupNavigation());
  EXPECT_EQ(desktop_.boxes().shown().size(), 1u);
  // Once the box returns the window is gone and the host slot empty; the Pump below must deliver
  // no hide message to the destroyed window.
  EXPECT_FALSE(wm_.IsWindow(popup));
  EXPECT_FALSE(host_.popup());
  Pump();
  EXPECT_TRUE(Seen(popup, CPopupDialog::kHideMessage).empty());
}

TEST_F(PopupDialogTest, PageClosingItselfQuitsTheBrowserAndHides) {
  host_.OpenPopup(kServicePage, 420, 300);
  const Hwnd popup = popup_window();
  ASSERT_TRUE(CompletePopupNavigation());
  // window.close: the closing is cancelled.
  EXPECT_FALSE(popup_tab().CloseWindow());
  EXPECT_TRUE(popup_browser().quit_called());
  Pump();
  EXPECT_FALSE(wm_.IsWindowVisible(popup));
  EXPECT_TRUE(wm_.IsWindow(popup));
}

TEST_F(PopupDialogTest, CaptionCloseHidesAndPopupCloseDestroys) {
  host_.OpenPopup(kServicePage, 420, 300);
  const Hwnd popup = popup_window();
  ASSERT_TRUE(CompletePopupNavigation());
  // WM_CLOSE from the caption only hides; ShowPopup later brings back the same window with the
  // page kept, while ClosePopup destroys it.
  wm_.PostMessage(popup, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(wm_.IsWindowVisible(popup));
  ASSERT_TRUE(wm_.IsWindow(popup));
  // Shown again with the tab, with its page kept.
  host_.ShowPopup(true);
  EXPECT_TRUE(wm_.IsWindowVisible(popup));
  EXPECT_EQ(wm_.GetWindowText(popup), u"서비스 연결");

  EXPECT_EQ(host_.ClosePopup(), S_OK);
  EXPECT_FALSE(wm_.IsWindow(popup));
  EXPECT_FALSE(host_.popup());
  EXPECT_FALSE(module_.active_popup());
  // The popup was the hook's only holder, so releasing it removes the hook.
  EXPECT_FALSE(module_.hook_installed());
  EXPECT_EQ(wm_.HookCount(), 1u);  // the recorder only
}

// The picture replaces the browser control and the client area shrinks to the picture's size until
// the next DocumentComplete, which restores the requested size.
TEST_F(PopupDialogTest, LoadingPictureStandsInUntilThePageIsComplete) {
  host_.OpenPopup(kServicePage, 420, 300);
  const Hwnd popup = popup_window();
  ASSERT_TRUE(CompletePopupNavigation());
  const Hwnd control = hosted().window();
  const Hwnd picture = wm_.GetDlgItem(popup, CPopupDialog::kPictureControlId);

  ASSERT_EQ(host_.ShowLoadingThenNavigate(500, 320, kNextPage, Bstr(u"t=1")),
            S_OK);
  EXPECT_TRUE(dialog()->loading_picture_shown());
  EXPECT_FALSE(wm_.IsWindowVisible(control));
  EXPECT_TRUE(wm_.IsWindowVisible(picture));
  EXPECT_EQ(ClientRect(popup).size(), kLoadingPictureSize);
  // The requested size survives the picture's own size.
  EXPECT_EQ(dialog()->width(), 500);
  EXPECT_EQ(dialog()->height(), 320);
  // The second navigation carries the given post data, unlike the first one from OpenPopup.
  ASSERT_EQ(popup_browser().navigations().size(), 2u);
  EXPECT_EQ(popup_browser().navigations()[1].url, kNextPage);
  EXPECT_EQ(popup_browser().navigations()[1].post_data, Bstr(u"t=1"));

  ASSERT_TRUE(CompletePopupNavigation());
  EXPECT_FALSE(dialog()->loading_picture_shown());
  EXPECT_TRUE(wm_.IsWindowVisible(control));
  EXPECT_FALSE(wm_.IsWindowVisible(picture));
  // Completion applies the remembered 500 x 320 to both the client area and the control.
  EXPECT_EQ(ClientRect(popup).size(), (Size{500, 320}));
  EXPECT_EQ(wm_.GetClientRect(control)->size(), (Size{500, 320}));
  EXPECT_EQ(wm_.GetWindowText(popup), u"다음 단계");
}

TEST_F(PopupDialogTest, ControlWithoutBrowserNavigatesNothingAndHooksNothing) {
  // MakePopupBrowser then returns null: the window is still created, but nothing navigates, no
  // hook or active popup is set, and with no DocumentComplete it never shows.
  with_browser_ = false;
  ASSERT_EQ(host_.OpenPopup(kServicePage, 420, 300), S_OK);
  EXPECT_TRUE(wm_.IsWindow(popup_window()));
  EXPECT_FALSE(dialog()->web_browser());
  EXPECT_FALSE(module_.hook_installed());
  EXPECT_FALSE(module_.active_popup());
  EXPECT_FALSE(wm_.IsWindowVisible(popup_window()));
}

TEST_F(PopupDialogTest, WithoutInPlaceActiveObjectThereIsNoHook) {
  // With a browser but no in-place active object the navigation still goes out, yet the hook is
  // not acquired.
  browsers_.set_in_place_active(false);
  host_.OpenPopup(kServicePage, 420, 300);
  EXPECT_TRUE(dialog()->web_browser());
  EXPECT_EQ(popup_browser().navigations().size(), 1u);
  EXPECT_FALSE(module_.hook_installed());
  EXPECT_FALSE(module_.active_popup());
}

TEST_F(PopupDialogTest, ExternalObjectIsTheAddOnsScriptInterface) {
  host_.OpenPopup(kServicePage, 420, 300);
  ASSERT_TRUE(CompletePopupNavigation());
  ComPtr<IDispatch> external = hosted().External();
  // The page's window.external must be the very object the owner handed out, and calling it by
  // name must reach that object.
  ASSERT_TRUE(IsSameObject(external, owner_.external));
  // The page calls it by name.
  DISPID id = 0;
  ASSERT_EQ(external->GetIDsOfNames(u"GetClientId", &id), S_OK);
  Variant result;
  EXPECT_EQ(external->Invoke(id, 1, {}, &result), S_OK);
  external.reset();

  // Closing lets go of the add-on: only the test's references are left.
  host_.ClosePopup();
  // Release returns the count after releasing, so 2 means only script_ and owner_.external still
  // hold it and the closed popup keeps none.
  script_->AddRef();
  EXPECT_EQ(script_->Release(), 2u);  // script_ and owner_.external
}

TEST_F(PopupDialogTest, DestroyedWithItsOwnerWindow) {
  host_.OpenPopup(kServicePage, 420, 300);
  const Hwnd popup = popup_window();
  // Destroying the owner frame destroys the owned popup, which releases the hook and clears itself
  // as active; the host methods after that still return S_OK.
  wm_.DestroyWindow(frame_);
  EXPECT_FALSE(wm_.IsWindow(popup));
  EXPECT_FALSE(module_.hook_installed());
  EXPECT_FALSE(module_.active_popup());
  // The slot keeps the object until it is closed; nothing acts on a
  // window that is gone.
  ASSERT_TRUE(host_.popup());
  EXPECT_EQ(host_.ResizeClientArea(200, 200), S_OK);
  EXPECT_EQ(host_.ShowPopup(true), S_OK);
  EXPECT_EQ(host_.ClosePopup(), S_OK);
  EXPECT_FALSE(host_.popup());
}

// --- The message hook ---

class PopupHookTest : public PopupTest {
 protected:
  // Opens a floating popup and completes its first page so it is shown and active, then keeps the
  // control and the popup's window rect for coordinates.
  void OpenShownFloating() {
    ASSERT_EQ(OpenFloating(398, 166), S_OK);
    ASSERT_TRUE(CompletePopupNavigation());
    control_ = hosted().window();
    window_ = WindowRect(popup_window());
  }
  // What reached the recorder after the popup's hook, for the control.
  MessageId LastSeenByControl() {
    // Scans newest first so the answer is the last message delivered to the control; a message the
    // popup's hook swallows arrives here rewritten to WM_NULL.
    for (auto it = seen_.rbegin(); it != seen_.rend(); ++it) {
      if (it->hwnd == control_) return it->message;
    }
    // 0xFFFF marks that nothing reached the control at all.
    return 0xFFFF;
  }

  Hwnd control_;
  Rect window_;
};

TEST_F(PopupHookTest, TabGoesToThePageAndNoFurther) {
  OpenShownFloating();
  // Tab is handed to the hosted browser as an accelerator and then turned into WM_NULL; other keys
  // reach the control unchanged.
  wm_.PostMessage(control_, WM_KEYDOWN, VK_TAB, 0);
  Pump();
  ASSERT_EQ(hosted().accelerators().size(), 1u);
  EXPECT_EQ(hosted().accelerators()[0].wparam, VK_TAB);
  EXPECT_EQ(LastSeenByControl(), WM_NULL);

  // Other keys pass untouched.
  wm_.PostMessage(control_, WM_KEYDOWN, 'A', 0);
  Pump();
  EXPECT_EQ(hosted().accelerators().size(), 1u);
  EXPECT_EQ(LastSeenByControl(), WM_KEYDOWN);
}

TEST_F(PopupHookTest, WheelOnlyWhenEnabled) {
  OpenShownFloating();
  // The cases run in order and each depends on the state the previous one left: by default the
  // wheel is swallowed, any nonzero value lets it through, and 0 swallows it again.
  const Point inside{window_.left + 100, window_.top + 100};
  static const struct {
    int32_t enable;  // -1: leave as it is
    MessageId reaches;
  } kCases[] = {
      {-1, WM_NULL}, {1, WM_MOUSEWHEEL}, {7, WM_MOUSEWHEEL}, {0, WM_NULL}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.enable);
    if (c.enable >= 0) host_.SetMouseWheel(c.enable);
    wm_.PostWheel(control_, -120, inside);
    Pump();
    EXPECT_EQ(LastSeenByControl(), c.reaches);
  }
}

TEST_F(PopupHookTest, DefaultTitleAreaDragsTheFloatingPopup) {
  OpenShownFloating();
  // The cases give a drag area from one pixel inside the top-left to dy 35 and to 37 pixels from
  // the right edge; a press inside becomes a WM_NCLBUTTONDOWN with HTCAPTION on the popup instead
  // of the control's WM_LBUTTONDOWN.
  const int32_t l = window_.left, t = window_.top, r = window_.right;
  static const struct {
    const char* name;
    int32_t dx;  // from the left edge, or from the right edge when < 0
    int32_t dy;
    bool drags;
  } kCases[] = {
      {"just inside the top-left", 1, 1, true},
      {"on the left edge", 0, 10, false},
      {"on the top edge", 10, 0, false},
      {"middle of the title", 150, 20, true},
      {"last pixel row of the title", 150, 35, true},
      {"below the title", 150, 36, false},
      {"just left of the right margin", -37, 10, true},
      {"in the right-most 36 pixels", -36, 10, false},
      {"right-most pixel", -1, 10, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A negative dx counts from the right edge, so -37 gives r - 37.
    const Point at{c.dx >= 0 ? l + c.dx : r + c.dx, t + c.dy};
    const size_t drags_before = Seen(popup_window(), WM_NCLBUTTONDOWN).size();
    const size_t clicks_before = Seen(control_, WM_LBUTTONDOWN).size();
    wm_.PostMouse(control_, WM_LBUTTONDOWN, at, MK_LBUTTON);
    Pump();
    const auto drags = Seen(popup_window(), WM_NCLBUTTONDOWN);
    EXPECT_EQ(drags.size(), drags_before + (c.drags ? 1 : 0));
    EXPECT_EQ(Seen(control_, WM_LBUTTONDOWN).size(),
              clicks_before + (c.drags ? 0 : 1));
    if (c.drags) {
      EXPECT_EQ(drags.back().wparam, HTCAPTION);
      EXPECT_EQ(PointFromLparam(drags.back().lparam), at);
    }
  }
  (void)r;
}

TEST_F(PopupHookTest, TitleMarginMovesTheDragArea) {
  OpenShownFloating();
  // Margins 20, 10, 100 and height 30 give the area {left + 20, top + 10, right - 100, top + 10 +
  // 30}; with width 398, right - 100 is left + 298, so dx 297 drags and 298 does not, and dy 39
  // drags while 40 does not.
  ASSERT_EQ(host_.SetTitleMargin(20, 10, 100, 30), S_OK);
  EXPECT_EQ(dialog()->TitleArea(),
            (Rect{window_.left + 20, window_.top + 10, window_.right - 100,
                  window_.top + 40}));
  static const struct {
    int32_t dx, dy;
    bool drags;
  } kCases[] = {{21, 11, true},  {5, 5, false},   {21, 39, true},
                {21, 40, false}, {297, 20, true}, {298, 20, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    const size_t before = Seen(popup_window(), WM_NCLBUTTONDOWN).size();
    wm_.PostMouse(control_, WM_LBUTTONDOWN,
                  {window_.left + c.dx, window_.top + c.dy}, MK_LBUTTON);
    Pump();
    EXPECT_EQ(Seen(popup_window(), WM_NCLBUTTONDOWN).size(),
              before + (c.drags ? 1 : 0));
  }
}

TEST_F(PopupHookTest, CaptionedPopupIsNotDraggedByItsPage) {
  host_.OpenPopup(kServicePage, 420, 300);
  ASSERT_TRUE(CompletePopupNavigation());
  control_ = hosted().window();
  const Rect w = WindowRect(popup_window());
  // A captioned popup gets no drag translation: a click at (50, 30) from its top-left reaches the
  // control as a plain button press.
  wm_.PostMouse(control_, WM_LBUTTONDOWN, {w.left + 50, w.top + 30},
                MK_LBUTTON);
  Pump();
  EXPECT_TRUE(Seen(popup_window(), WM_NCLBUTTONDOWN).empty());
  EXPECT_EQ(LastSeenByControl(), WM_LBUTTONDOWN);
}

TEST_F(PopupHookTest, OtherWindowsKeepTheirMessages) {
  OpenShownFloating();
  // The tab's page under the popup's title area, and its wheel and Tab.
  wm_.PostWheel(frame_, -120, {300, 300});
  wm_.PostMessage(frame_, WM_KEYDOWN, VK_TAB, 0);
  wm_.PostMessage(frame_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  Pump();
  EXPECT_EQ(Seen(frame_, WM_MOUSEWHEEL).size(), 1u);
  EXPECT_EQ(Seen(frame_, WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(Seen(frame_, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_TRUE(hosted().accelerators().empty());
}

TEST_F(PopupHookTest, InactivePopupFiltersNothing) {
  OpenShownFloating();
  ASSERT_EQ(module_.active_popup(), dialog());
  // Activating another window clears the active popup, so the hook passes everything on;
  // reactivating the popup makes it active again.
  wm_.SetActiveWindow(frame_);
  EXPECT_FALSE(module_.active_popup());
  wm_.PostWheel(control_, -120, {window_.left + 50, window_.top + 50});
  Pump();
  EXPECT_EQ(LastSeenByControl(), WM_MOUSEWHEEL);
  wm_.SetActiveWindow(popup_window());
  EXPECT_EQ(module_.active_popup(), dialog());
}

TEST_F(PopupHookTest, OneHookServesPopupsOfSeveralTabs) {
  OpenShownFloating();
  MemoryHostedBrowser& first = hosted();
  FakePopupOwner second_owner;
  second_owner.external = owner_.external;
  second_owner.tab = tab_->browser();
  // A second host on the same module becomes a second holder without a second hook, and its popup
  // becomes active once shown.
  auto second_host = std::make_unique<PopupWindowHost>(env_, second_owner);
  second_host->OpenPopup(kServicePage, 300, 200);
  ASSERT_TRUE(popup_tab().CompleteNavigation());
  MemoryHostedBrowser& second = hosted();
  EXPECT_EQ(wm_.HookCount(), 2u);  // the recorder and the popups' hook
  EXPECT_EQ(module_.active_popup(), second_host->popup());

  // Closing the first popup leaves the second one its hook.
  host_.ClosePopup();
  EXPECT_TRUE(module_.hook_installed());
  wm_.PostMessage(second.window(), WM_KEYDOWN, VK_TAB, 0);
  Pump();
  EXPECT_EQ(second.accelerators().size(), 1u);
  (void)first;

  second_host.reset();
  EXPECT_FALSE(module_.hook_installed());
  EXPECT_EQ(wm_.HookCount(), 1u);
}

}  // namespace
}  // namespace corvane
