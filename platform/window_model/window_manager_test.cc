/*
 * Tests how the in-memory window manager handles window lifecycle and state: creation messages,
 * frame and client geometry, pictures, showing and activation, positions, layered attributes,
 * destruction, capture, focus, painting and text. Windows come from the shared fixture, whose
 * procedures log every message. Most checks therefore read the log through Of and IdsOf, often
 * after log_.clear() to drop the creation messages.
 */
#include <gtest/gtest.h>

#include "platform/window_model/window_test_fixture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

class WindowManagerTest : public WindowTest {};

TEST_F(WindowManagerTest, CreationSendsCreateThenInitDialog) {
  WindowParams p;
  p.dialog = true;
  p.create_param = 77;
  p.rect = {0, 0, 100, 100};
  const Hwnd h = MakeWindow(p);
  ASSERT_TRUE(h);
  // Dialogs get WM_INITDIALOG right after WM_CREATE, carrying the creation parameter as its
  // lparam.
  EXPECT_THAT(IdsOf(h), ElementsAre(WM_CREATE, WM_INITDIALOG));
  EXPECT_EQ(Of(h, WM_INITDIALOG)[0].lparam, 77);
}

TEST_F(WindowManagerTest, CreationFailsForBadOwnerOrRefusedCreate) {
  WindowParams bad_owner;
  // No window has this handle, and naming an owner that does not exist makes creation fail.
  bad_owner.owner = Hwnd{999999999};
  EXPECT_FALSE(MakeWindow(bad_owner));

  const Hwnd refused = MakeTopLevel({}, 0, 0, [](const Message& m) {
    // Returning -1 from WM_CREATE refuses creation, and the refused window is not left among the
    // manager's windows.
    return m.message == WM_CREATE ? std::optional<LRESULT>(-1) : std::nullopt;
  });
  EXPECT_FALSE(refused);
  EXPECT_TRUE(wm_.AllWindows().empty());
}

TEST_F(WindowManagerTest, ClientAreaFollowsTheFrame) {
  static const struct {
    uint32_t style;
    uint32_t ex_style;
    Size client;  // of a 300 x 200 window
  } kCases[] = {
      {WS_POPUP, 0, {300, 200}},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {294, 171}},
      {WS_POPUP | WS_CAPTION, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, {290, 167}},
      {WS_POPUP | WS_BORDER, 0, {294, 194}},
      {WS_POPUP, WS_EX_STATICEDGE, {298, 198}},
  };
  // Worked insets: a caption with a system menu costs 3 per side and 23 on top (300 - 6 = 294, 200
  // - 6 - 23 = 171). Client and window edges together add 2 more per side (290, 167). A border
  // alone costs 3 per side, and a static edge costs 1 per side.
  for (const auto& c : kCases) {
    const Hwnd h = MakeTopLevel({10, 20, 310, 220}, c.style, c.ex_style);
    EXPECT_EQ(wm_.GetClientRect(h)->size(), c.client) << std::hex << c.style;
  }
}

TEST_F(WindowManagerTest, PictureIsKeptUntilClearedOrTheWindowGoes) {
  const Hwnd h = MakeTopLevel({0, 0, 20, 10}, WS_POPUP);
  EXPECT_FALSE(wm_.GetWindowPicture(h).has_value());
  // The picture strings are opaque data here; the test checks only that the last one set comes
  // back unchanged.
  const WindowPicture first{"iVBORw0KGgo=", {20, 10}};
  const WindowPicture second{"iVBORw0KGgoA", {4, 2}};
  ASSERT_TRUE(wm_.SetWindowPicture(h, first));
  EXPECT_EQ(wm_.GetWindowPicture(h), first);
  ASSERT_TRUE(wm_.SetWindowPicture(h, second));
  EXPECT_EQ(wm_.GetWindowPicture(h), second);
  // An empty picture takes it away.
  ASSERT_TRUE(wm_.SetWindowPicture(h, WindowPicture{}));
  EXPECT_FALSE(wm_.GetWindowPicture(h).has_value());

  ASSERT_TRUE(wm_.SetWindowPicture(h, first));
  wm_.DestroyWindow(h);
  // Destroying the window drops its picture, and setting one on the destroyed handle fails.
  EXPECT_FALSE(wm_.GetWindowPicture(h).has_value());
  EXPECT_FALSE(wm_.SetWindowPicture(h, first));
}

TEST_F(WindowManagerTest, RemovingTheCaptionGrowsTheClientArea) {
  const Hwnd h = MakeTopLevel({0, 0, 300, 200}, WS_CAPTION | WS_SYSMENU);
  log_.clear();
  // Dropping the caption and system menu removes the 3-pixel frame and 23-pixel caption. The
  // client becomes the whole 300 by 200 window, and a single WM_SIZE reports it.
  wm_.SetStyle(h, wm_.GetStyle(h) & ~(WS_CAPTION | WS_SYSMENU));
  EXPECT_EQ(wm_.GetClientRect(h)->size(), (Size{300, 200}));
  ASSERT_EQ(Of(h, WM_SIZE).size(), 1u);
  EXPECT_EQ(Of(h, WM_SIZE)[0].lparam, MakeLparam(300, 200));
}

TEST_F(WindowManagerTest, ShowActivatesUnlessNoActivate) {
  const Hwnd a = MakeTopLevel();
  const Hwnd b = MakeTopLevel({}, 0, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  wm_.ShowWindow(a, ShowCommand::kShow);
  EXPECT_EQ(wm_.GetActiveWindow(), a);
  // b becomes visible but, having WS_EX_NOACTIVATE, does not take activation from a.
  EXPECT_FALSE(wm_.ShowWindow(b, ShowCommand::kShow));
  EXPECT_TRUE(wm_.IsWindowVisible(b));
  EXPECT_EQ(wm_.GetActiveWindow(), a);
  const Hwnd c = MakeTopLevel();
  wm_.ShowWindow(c, ShowCommand::kShowNoActivate);
  EXPECT_EQ(wm_.GetActiveWindow(), a);
}

TEST_F(WindowManagerTest, ActivationTellsBothWindowsAboutTheOther) {
  const Hwnd parent = MakeTopLevel({}, WS_VISIBLE);
  WindowParams p;
  p.owner = parent;
  p.style = WS_POPUP | WS_VISIBLE;
  const Hwnd view = MakeWindow(p);
  // An owned popup created visible becomes the active window.
  ASSERT_EQ(wm_.GetActiveWindow(), view);
  log_.clear();
  // The user clicks back into the owner.
  wm_.SetActiveWindow(parent);
  const auto lost = Of(view, WM_ACTIVATE);
  ASSERT_EQ(lost.size(), 1u);
  // Each WM_ACTIVATE carries the other window of the switch in its lparam: the window losing
  // activation learns which one gains it, and the gainer learns which one lost it.
  EXPECT_EQ(LoWord(lost[0].wparam), WA_INACTIVE);
  EXPECT_EQ(HwndFromParam(lost[0].lparam), parent);
  const auto got = Of(parent, WM_ACTIVATE);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(LoWord(got[0].wparam), WA_ACTIVE);
  EXPECT_EQ(HwndFromParam(got[0].lparam), view);
}

TEST_F(WindowManagerTest, HidingTheActiveWindowActivatesItsOwner) {
  const Hwnd owner = MakeTopLevel({}, WS_VISIBLE);
  WindowParams p;
  p.owner = owner;
  p.style = WS_POPUP | WS_VISIBLE;
  const Hwnd popup = MakeWindow(p);
  wm_.ShowWindow(popup, ShowCommand::kHide);
  EXPECT_EQ(wm_.GetActiveWindow(), owner);
  // Hiding a window with no visible owner leaves nothing active.
  wm_.ShowWindow(owner, ShowCommand::kHide);
  EXPECT_FALSE(wm_.GetActiveWindow());
}

TEST_F(WindowManagerTest, PositionChangingCanKeepAWindowHidden) {
  bool allowed = false;
  const Hwnd h = MakeTopLevel({}, 0, 0, [&](const Message& m) {
    if (m.message == WM_WINDOWPOSCHANGING && !allowed) {
      // The procedure clears SWP_SHOWWINDOW in the WindowPos it is handed. The manager honours the
      // edited flags, so the window stays hidden, while the topmost change still applies.
      reinterpret_cast<WindowPos*>(m.lparam)->flags &= ~SWP_SHOWWINDOW;
    }
    return std::optional<LRESULT>();
  });
  wm_.ShowWindow(h, ShowCommand::kShow);
  EXPECT_FALSE(wm_.IsWindowVisible(h));
  wm_.SetWindowPos(h, ZOrder::kTopmost, {},
                   SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  EXPECT_FALSE(wm_.IsWindowVisible(h));
  EXPECT_TRUE(wm_.GetExStyle(h) & WS_EX_TOPMOST);
  allowed = true;
  wm_.SetWindowPos(h, ZOrder::kTopmost, {},
                   SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  EXPECT_TRUE(wm_.IsWindowVisible(h));
  // Once shown, the window is also activated, since it lacks WS_EX_NOACTIVATE.
  EXPECT_EQ(wm_.GetActiveWindow(), h);
}

TEST_F(WindowManagerTest, MoveReportsMoveAndSizeOnlyWhenTheyChange) {
  const Hwnd h = MakeTopLevel({0, 0, 100, 100}, WS_VISIBLE);
  const Hwnd other = MakeTopLevel({0, 0, 10, 10}, WS_VISIBLE);
  log_.clear();
  wm_.MoveWindow(h, {50, 60, 150, 160}, true);
  EXPECT_EQ(Of(h, WM_MOVE).size(), 1u);
  EXPECT_TRUE(Of(h, WM_SIZE).empty());
  // other was created last and visible, so it holds activation; moving h leaves that alone.
  EXPECT_EQ(wm_.GetActiveWindow(), other);  // moving does not activate
  wm_.MoveWindow(h, {50, 60, 250, 160}, false);
  ASSERT_EQ(Of(h, WM_SIZE).size(), 1u);
  // Only the width changed (100 to 200), so this move reports WM_SIZE with width 200 and height
  // 100 packed into lparam.
  EXPECT_EQ(Of(h, WM_SIZE)[0].lparam, MakeLparam(200, 100));
  EXPECT_EQ(*wm_.GetWindowRect(h), (Rect{50, 60, 250, 160}));
}

TEST_F(WindowManagerTest, LayeredAttributesNeedTheLayeredStyle) {
  const Hwnd h = MakeTopLevel();
  // Without WS_EX_LAYERED the attributes are refused, and clearing the style later drops the
  // stored ones.
  EXPECT_FALSE(wm_.SetLayeredAttributes(h, 0, 128, LWA_ALPHA));
  wm_.SetExStyle(h, wm_.GetExStyle(h) | WS_EX_LAYERED);
  EXPECT_TRUE(wm_.SetLayeredAttributes(h, Rgb(255, 0, 0), 0, LWA_COLORKEY));
  EXPECT_EQ(*wm_.GetLayeredAttributes(h),
            (LayeredAttributes{Rgb(255, 0, 0), 0, LWA_COLORKEY}));
  wm_.SetExStyle(h, wm_.GetExStyle(h) & ~WS_EX_LAYERED);
  EXPECT_FALSE(wm_.GetLayeredAttributes(h).has_value());

  // With layering reported as unsupported, setting attributes fails even on a layered window.
  wm_.set_layered_supported(false);
  wm_.SetExStyle(h, wm_.GetExStyle(h) | WS_EX_LAYERED);
  EXPECT_FALSE(wm_.SetLayeredAttributes(h, 0, 200, LWA_ALPHA));
}

TEST_F(WindowManagerTest, DestroyTakesOwnedWindowsAndChildren) {
  const Hwnd owner = MakeTopLevel({}, WS_VISIBLE);
  WindowParams owned_params;
  owned_params.owner = owner;
  const Hwnd owned = MakeWindow(owned_params);
  WindowParams child_params;
  child_params.parent = owner;
  child_params.style = WS_CHILD | WS_VISIBLE;
  child_params.control_id = 201;
  const Hwnd child = MakeWindow(child_params);
  wm_.SetTimer(owner, 1, 100);
  log_.clear();
  EXPECT_TRUE(wm_.DestroyWindow(owner));
  std::vector<std::pair<Hwnd, MessageId>> order;
  for (const auto& l : log_) {
    if (l.message == WM_DESTROY || l.message == WM_NCDESTROY) {
      order.emplace_back(l.hwnd, l.message);
    }
  }
  // An owned window is destroyed completely before its owner gets WM_DESTROY. Children are
  // destroyed between the parent's WM_DESTROY and its WM_NCDESTROY.
  EXPECT_THAT(
      order,
      ElementsAre(std::pair{owned, WM_DESTROY}, std::pair{owned, WM_NCDESTROY},
                  std::pair{owner, WM_DESTROY}, std::pair{child, WM_DESTROY},
                  std::pair{child, WM_NCDESTROY},
                  std::pair{owner, WM_NCDESTROY}));
  for (Hwnd h : {owner, owned, child}) EXPECT_FALSE(wm_.IsWindow(h));
  EXPECT_FALSE(wm_.DestroyWindow(owner));
  EXPECT_FALSE(wm_.GetActiveWindow());
  log_.clear();
  // One second is well past the 100 ms period, yet nothing is logged, so the owner's timer went
  // with it.
  clock_.Advance(1000);  // its timer died with it
  EXPECT_TRUE(log_.empty());
}

TEST_F(WindowManagerTest, WindowMayDestroyItselfInItsProcedure) {
  Hwnd self;
  self = MakeTopLevel({}, 0, 0, [&](const Message& m) {
    if (m.message == WM_USER + 100) wm_.DestroyWindow(self);
    return std::optional<LRESULT>();
  });
  wm_.PostMessage(self, WM_USER + 100, 0, 0);
  // This message is queued behind the one that destroys the window, so it is dropped rather than
  // delivered.
  wm_.PostMessage(self, WM_USER + 101, 0, 0);  // lost: window gone
  loop_.RunPending();
  EXPECT_FALSE(wm_.IsWindow(self));
  EXPECT_TRUE(Of(self, WM_USER + 101).empty());
  EXPECT_FALSE(wm_.PostMessage(self, WM_USER, 0, 0));
}

TEST_F(WindowManagerTest, DefaultCloseDestroysPlainWindowsOnly) {
  const Hwnd plain = MakeTopLevel();
  WindowParams p;
  p.dialog = true;
  const Hwnd dialog = MakeWindow(p);
  // Default WM_CLOSE handling destroys a plain window, but turns into an IDCANCEL command for a
  // dialog, which stays alive.
  wm_.SendMessage(plain, WM_CLOSE, 0, 0);
  wm_.SendMessage(dialog, WM_CLOSE, 0, 0);
  EXPECT_FALSE(wm_.IsWindow(plain));
  EXPECT_TRUE(wm_.IsWindow(dialog));
  ASSERT_EQ(Of(dialog, WM_COMMAND).size(), 1u);
  EXPECT_EQ(LoWord(Of(dialog, WM_COMMAND)[0].wparam), IDCANCEL);
}

TEST_F(WindowManagerTest, ChildrenAreFoundByClassAndControlId) {
  const Hwnd frame = MakeTopLevel({0, 0, 800, 600}, WS_CAPTION);
  WindowParams view;
  view.parent = frame;
  view.style = WS_CHILD;
  view.class_name = u"Shell DocObject View";
  view.rect = {0, 0, 800, 500};
  const Hwnd view_h = MakeWindow(view);
  WindowParams server;
  server.parent = view_h;
  server.style = WS_CHILD;
  server.class_name = u"Internet Explorer_Server";
  server.control_id = 7;
  server.rect = {10, 10, 100, 100};
  const Hwnd server_h = MakeWindow(server);
  EXPECT_EQ(wm_.FindChild(frame, u"Shell DocObject View"), view_h);
  EXPECT_EQ(wm_.FindChild(view_h, u"Internet Explorer_Server"), server_h);
  EXPECT_FALSE(wm_.FindChild(frame, u"Internet Explorer_Server"));  // direct
  // GetDlgItem finds the window with control id 7 under view_h.
  EXPECT_EQ(wm_.GetDlgItem(view_h, 7), server_h);
  EXPECT_EQ(wm_.GetParent(server_h), view_h);
  // A child's screen rectangle is relative to its parent's client area.
  EXPECT_EQ(*wm_.GetWindowRect(server_h),
            (Rect{13, 36, 103, 126}));  // frame border 3, caption 23
}

TEST_F(WindowManagerTest, CaptureRoutesMouseAndReportsItsLoss) {
  const Hwnd panel = MakeTopLevel({100, 100, 248, 136}, WS_VISIBLE);
  const Hwnd other = MakeTopLevel({500, 500, 600, 600}, WS_VISIBLE);
  // SetCapture returns the previous holder: none at first, then the panel. The panel also gets
  // WM_CAPTURECHANGED naming the new holder.
  EXPECT_FALSE(wm_.SetCapture(panel));
  EXPECT_EQ(wm_.SetCapture(other), panel);
  ASSERT_EQ(Of(panel, WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(HwndFromParam(Of(panel, WM_CAPTURECHANGED)[0].lparam), other);
  wm_.SetCapture(panel);
  // The mouse is over `other`, but the panel holds the capture.
  wm_.PostMouse(other, WM_MOUSEMOVE, {550, 550});
  loop_.RunPending();
  ASSERT_EQ(Of(panel, WM_MOUSEMOVE).size(), 1u);
  // The panel has no frame, so its client origin is its corner (100, 100). Screen (550, 550)
  // therefore becomes (450, 450), well beyond its 148 by 36 client.
  EXPECT_EQ(PointFromLparam(Of(panel, WM_MOUSEMOVE)[0].lparam),
            (Point{450, 450}));  // client coordinates, outside the client
  EXPECT_TRUE(Of(other, WM_MOUSEMOVE).empty());
  EXPECT_TRUE(wm_.ReleaseCapture());
  // A second release fails because no window holds the capture any more.
  EXPECT_FALSE(wm_.ReleaseCapture());
  // The cursor is left at the screen point the mouse message was posted at.
  EXPECT_EQ(desktop_.input().GetCursorPos(), (Point{550, 550}));
}

TEST_F(WindowManagerTest, FocusMovesWithKillAndSetFocus) {
  const Hwnd a = MakeTopLevel();
  const Hwnd b = MakeTopLevel();
  wm_.SetFocus(a);
  log_.clear();
  // SetFocus returns the window that had focus; the old one gets WM_KILLFOCUS and the new one
  // WM_SETFOCUS.
  EXPECT_EQ(wm_.SetFocus(b), a);
  EXPECT_THAT(IdsOf(a), ElementsAre(WM_KILLFOCUS));
  EXPECT_THAT(IdsOf(b), ElementsAre(WM_SETFOCUS));
  wm_.DestroyWindow(b);
  // Destroying the focused window leaves no window with focus.
  EXPECT_FALSE(wm_.GetFocus());
}

TEST_F(WindowManagerTest, InvalidatedWindowGetsOnePaint) {
  const Hwnd h = MakeTopLevel();
  wm_.InvalidateWindow(h, true);
  wm_.InvalidateWindow(h, false);
  loop_.RunPending();
  // The two invalidations merge into one paint, and the erase asked for by the first call is kept,
  // giving one WM_ERASEBKGND.
  EXPECT_THAT(IdsOf(h), ElementsAre(WM_CREATE, WM_ERASEBKGND, WM_PAINT));
  EXPECT_EQ(wm_.PaintCount(h), 1);
  wm_.InvalidateWindow(h, false);
  wm_.UpdateWindow(h);  // painted now; the queued paint finds nothing to do
  loop_.RunPending();
  EXPECT_EQ(wm_.PaintCount(h), 2);
}

TEST_F(WindowManagerTest, TitleAndEnabling) {
  const Hwnd h = MakeTopLevel();
  EXPECT_TRUE(wm_.SetWindowText(h, u"오렐린"));
  EXPECT_EQ(*wm_.GetWindowText(h), u"오렐린");
  EXPECT_FALSE(wm_.EnableWindow(h, false));
  EXPECT_FALSE(wm_.IsWindowEnabled(h));
  EXPECT_TRUE(wm_.EnableWindow(h, true));
  // Disabling and re-enabling each send WM_ENABLE, two in all.
  EXPECT_EQ(Of(h, WM_ENABLE).size(), 2u);
  // A null handle has no text.
  EXPECT_FALSE(wm_.GetWindowText(Hwnd{}).has_value());
}

}  // namespace
}  // namespace corvane
