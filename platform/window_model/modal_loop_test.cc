/*
 * Tests the virtual modal dialog loop of the in-memory window manager. DoModal runs messages and
 * timers on the virtual clock until the dialog ends, and returns its result. While it runs, the
 * owner is disabled, and the dialog is destroyed at the end. Each test answers its dialogs with
 * posted messages or tasks, because DoModal keeps running until something ends it or the loop runs
 * dry.
 */
#include <gtest/gtest.h>

#include "platform/window_model/window_test_fixture.h"

namespace corvane {
namespace {

class ModalLoopTest : public WindowTest {
 protected:
  // A modal-frame popup dialog, 400 by 120 at the origin; with no owner given, no other window is
  // disabled while it runs.
  Hwnd MakeDialog(Hwnd owner = {}) {
    WindowParams p;
    p.dialog = true;
    p.owner = owner;
    p.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    p.rect = {0, 0, 400, 120};
    return MakeWindow(p);
  }
};

TEST_F(ModalLoopTest, ModalDialogKeepsTheMainWindowsTimersRunning) {
  // The main dialog fades in with a 20 ms timer and has an 8 s timer; the
  // retry dialog is answered after 10 s.
  const Hwnd main = MakeTopLevel({}, WS_VISIBLE);
  wm_.SetTimer(main, 1002, 20);
  wm_.SetTimer(main, 1003, 8000);
  intptr_t result = 0;
  int64_t ended_at = -1;
  // DoModal is entered from inside a task, so RunPending spans the whole modal run, during which
  // the virtual clock moves forward.
  loop_.PostTask([&] {
    const Hwnd ask = MakeDialog();
    loop_.PostDelayedTask(10000, [&, ask] {
      EXPECT_EQ(wm_.GetActiveWindow(), ask);
      wm_.PostMessage(ask, WM_COMMAND, MakeCommandWparam(IDOK), 0);
    });
    result = wm_.DoModal(ask);
    ended_at = clock_.NowMs();
    EXPECT_FALSE(wm_.IsWindow(ask));
  });
  loop_.RunPending();
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ended_at, 10000);
  // Ticks over 10000 ms: 10000 / 20 = 500 of timer 1002, plus one of timer 1003 at 8000.
  EXPECT_EQ(Of(main, WM_TIMER).size(), 500u + 1u);
}

TEST_F(ModalLoopTest, CloseBoxAndEscapeEndLikeCancel) {
  static const struct {
    const char* what;
    MessageId message;
    WPARAM wparam;
  } kCases[] = {
      {"close box", WM_CLOSE, 0},
      {"escape", WM_KEYDOWN, VK_ESCAPE},
      {"cancel button", WM_COMMAND, static_cast<WPARAM>(IDCANCEL)},
  };
  for (const auto& c : kCases) {
    const Hwnd ask = MakeDialog();
    wm_.PostMessage(ask, c.message, c.wparam, 0);
    EXPECT_EQ(wm_.DoModal(ask), IDCANCEL) << c.what;
  }
  const Hwnd ask = MakeDialog();
  wm_.PostMessage(ask, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(wm_.DoModal(ask), IDOK);
}

TEST_F(ModalLoopTest, OwnerIsDisabledWhileTheDialogRuns) {
  const Hwnd owner = MakeTopLevel({}, WS_VISIBLE);
  const Hwnd ask = MakeDialog(owner);
  bool owner_enabled = true;
  loop_.PostTask([&] {
    owner_enabled = wm_.IsWindowEnabled(owner);
    wm_.EndDialog(ask, 42);
  });
  EXPECT_EQ(wm_.DoModal(ask), 42);
  EXPECT_FALSE(owner_enabled);
  EXPECT_TRUE(wm_.IsWindowEnabled(owner));
  EXPECT_EQ(wm_.GetActiveWindow(), owner);
}

TEST_F(ModalLoopTest, RepeatedDialogsCountAttempts) {
  // Retry twice, then cancel: three dialogs, each a fresh window.
  const int32_t kAnswers[] = {IDOK, IDOK, IDCANCEL};
  int attempt = 0;
  for (;;) {
    const Hwnd ask = MakeDialog();
    wm_.PostMessage(ask, WM_COMMAND, MakeCommandWparam(kAnswers[attempt]), 0);
    ++attempt;
    // Each answer is posted before DoModal starts, so each dialog ends on its first message; the
    // third answer, IDCANCEL, stops the loop after three dialogs.
    if (wm_.DoModal(ask) != IDOK) break;
  }
  EXPECT_EQ(attempt, 3);
}

TEST_F(ModalLoopTest, DestroyedDialogAndDryLoopGiveMinusOne) {
  const Hwnd ask = MakeDialog();
  wm_.PostMessage(ask, WM_USER, 0, 0);
  loop_.PostTask([&] { wm_.DestroyWindow(ask); });
  // The queued WM_USER keeps the loop from running dry until the task destroys the dialog; a
  // dialog that vanishes this way yields -1, as does a null handle.
  EXPECT_EQ(wm_.DoModal(ask), -1);
  EXPECT_EQ(wm_.DoModal(Hwnd{}), -1);
  // Nobody will ever answer: the virtual loop gives up instead of hanging.
  const Hwnd silent = MakeDialog();
  EXPECT_EQ(wm_.DoModal(silent), -1);
  EXPECT_FALSE(wm_.IsWindow(silent));
  // EndDialog fails for a dialog that is not inside DoModal.
  EXPECT_FALSE(wm_.EndDialog(MakeDialog(), 1));  // not modal
}

TEST_F(ModalLoopTest, RunModalLoopUntilAFlag) {
  const Hwnd h = MakeTopLevel();
  bool closed = false;
  int ticks = 0;
  Hwnd timer_window = MakeTopLevel({}, 0, 0, [&](const Message& m) {
    if (m.message == WM_TIMER && ++ticks == 3) closed = true;
    return std::optional<LRESULT>();
  });
  wm_.SetTimer(timer_window, 1, 100);
  // RunModalLoop advances the clock until the predicate holds; the third 100 ms tick sets the flag
  // at 300.
  EXPECT_TRUE(wm_.RunModalLoop([&] { return closed; }));
  EXPECT_EQ(clock_.NowMs(), 300);
  EXPECT_TRUE(wm_.IsWindow(h));
}

}  // namespace
}  // namespace corvane
