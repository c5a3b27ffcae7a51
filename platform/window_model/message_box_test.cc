/*
 * Tests the in-memory message boxes through the fixture's desktop. Answers queued with QueueAnswer
 * are used in order by Show, and each box shown is recorded with its request, whether it was
 * scripted, and its show and answer times. An unscripted box gets a dismissal answer that depends
 * on its buttons. A box with a delayed answer keeps the loop's timers running and disables its
 * owner while it waits. The keyboard language names, and the layout and cursor shape set through
 * one interface and read through the other, are checked too.
 */
#include <gtest/gtest.h>

#include "platform/api/window/language.h"
#include "platform/window_model/window_test_fixture.h"

namespace corvane {
namespace {

class MessageBoxTest : public WindowTest {
 protected:
  // Builds a warning box with fixed text and caption, so tests can compare the recorded request
  // field by field; owner defaults to no window.
  MessageBoxRequest Box(MessageBoxButtons buttons, Hwnd owner = {}) {
    MessageBoxRequest r;
    r.owner = owner;
    r.text = u"현재 서비스를 이용할 수 없습니다.\n잠시 후 다시 시도 하세요.";
    r.caption = u"알림";
    r.buttons = buttons;
    r.icon = MessageBoxIcon::kWarning;
    return r;
  }
  MemoryMessageBoxes& boxes() { return desktop_.boxes(); }
};

TEST_F(MessageBoxTest, ScriptedAnswersInOrderAndRecorded) {
  boxes().QueueAnswer(IDRETRY);
  boxes().QueueAnswer(IDCANCEL);
  EXPECT_EQ(desktop_.message_boxes().Show(Box(MessageBoxButtons::kRetryCancel)),
            IDRETRY);
  EXPECT_EQ(desktop_.message_boxes().Show(Box(MessageBoxButtons::kRetryCancel)),
            IDCANCEL);
  // Every box is recorded, scripted or not; two queued answers meet two Show calls, so the queue
  // ends empty.
  ASSERT_EQ(boxes().shown().size(), 2u);
  const auto& first = boxes().shown()[0];
  EXPECT_EQ(first.request.caption, u"알림");
  EXPECT_EQ(first.request.text,
            u"현재 서비스를 이용할 수 없습니다.\n잠시 후 다시 시도 하세요.");
  EXPECT_EQ(first.request.icon, MessageBoxIcon::kWarning);
  EXPECT_TRUE(first.scripted);
  EXPECT_EQ(boxes().pending_answers(), 0u);
}

TEST_F(MessageBoxTest, UnscriptedBoxIsDismissed) {
  static const struct {
    MessageBoxButtons buttons;
    int32_t answer;
  } kCases[] = {
      {MessageBoxButtons::kOk, IDOK},
      {MessageBoxButtons::kOkCancel, IDCANCEL},
      {MessageBoxButtons::kYesNo, IDNO},
      {MessageBoxButtons::kYesNoCancel, IDCANCEL},
      {MessageBoxButtons::kRetryCancel, IDCANCEL},
      {MessageBoxButtons::kAbortRetryIgnore, IDABORT},
  };
  // Each row pairs a button set with the answer an unscripted box gives: Cancel where the set has
  // one, otherwise No, Abort or OK.
  for (const auto& c : kCases) {
    EXPECT_EQ(desktop_.message_boxes().Show(Box(c.buttons)), c.answer);
    EXPECT_FALSE(boxes().shown().back().scripted);
  }
}

TEST_F(MessageBoxTest, BoxThatWaitsKeepsTimersRunningAndDisablesItsOwner) {
  const Hwnd owner = MakeTopLevel({}, WS_VISIBLE);
  const Hwnd other = MakeTopLevel();
  wm_.SetTimer(other, 1, 100);
  bool owner_enabled_during_box = true;
  wm_.SetTimer(owner, 2, 250);
  // WM_CREATE is ignored and the log cleared, so Of() counts only what happens while the box is
  // up.
  ignored_ = {WM_CREATE};
  log_.clear();
  // The owner's own timer looks at its state while the box is up.
  boxes().QueueAnswer(IDOK, 1000);
  loop_.PostTask([&] {
    desktop_.message_boxes().Show(Box(MessageBoxButtons::kOk, owner));
  });
  // Runs at 500 ms, halfway through the box, to catch the owner disabled; once answered it is
  // enabled again.
  loop_.PostDelayedTask(
      500, [&] { owner_enabled_during_box = wm_.IsWindowEnabled(owner); });
  loop_.RunPending();
  EXPECT_EQ(clock_.NowMs(), 1000);
  EXPECT_EQ(Of(other, WM_TIMER).size(), 10u);
  EXPECT_EQ(Of(owner, WM_TIMER).size(), 4u);
  EXPECT_FALSE(owner_enabled_during_box);
  EXPECT_TRUE(wm_.IsWindowEnabled(owner));
  // Times are virtual clock times: shown at 0 when the posted task ran, answered after the 1000 ms
  // delay.
  EXPECT_EQ(boxes().shown()[0].shown_at_ms, 0);
  EXPECT_EQ(boxes().shown()[0].answered_at_ms, 1000);
}

TEST(KeyboardLanguageTest, EnglishNames) {
  static const struct {
    LangId id;
    std::string_view name;
  } kCases[] = {
      {0x0412, "Korean"},  {0x0812, "Korean"},   {0x0409, "English"},
      {0x0809, "English"}, {0x0411, "Japanese"}, {0x0000, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(EnglishLanguageName(c.id), c.name);
}

TEST_F(MessageBoxTest, KeyboardLayoutIsSetByTheTest) {
  // The layout set on the test control is what the WindowSystem-facing InputState reports, and the
  // cursor shape set on the interface side is read back on the test control.
  EXPECT_EQ(desktop_.input().KeyboardLayoutLanguage(), 0x0409);
  desktop_.input_state().SetKeyboardLayoutLanguage(0x0412);
  EXPECT_EQ(EnglishLanguageName(desktop_.input().KeyboardLayoutLanguage()),
            "Korean");
  desktop_.input().SetCursorShape(CursorShape::kHand);
  EXPECT_EQ(desktop_.input_state().cursor_shape(), CursorShape::kHand);
}

}  // namespace
}  // namespace corvane
