/*
 * Exercises the hook helpers on an in-memory window system: a popup dialog with a hosted browser
 * control, a grandchild window under that control, and an unrelated popup. The hosted browser's
 * recorded accelerator calls show whether Tab reached the page. The window manager's hook count
 * shows how many hooks are installed.
 */
#include "core/popup/hosted_dialog_hook.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/hosted_browser/memory_hosted_browser.h"
#include "platform/testing/page/tab_driver.h"
#include "platform/window_model/memory_window_system.h"

namespace corvane {
namespace {

class HostedDialogHookTest : public ::testing::Test {
 protected:
  HostedDialogHookTest() {
    dialog_ = Make(Hwnd{}, WS_POPUP);
    hosted_ = browsers_.CreateHostedBrowser(dialog_, 201, Rect{0, 0, 10, 10});
    grandchild_ = Make(hosted_->window(), WS_CHILD);
    other_ = Make(Hwnd{}, WS_POPUP);
  }
  Hwnd Make(Hwnd parent, uint32_t style) {
    WindowParams params;
    params.class_name = u"Static";
    params.style = style;
    params.parent = parent;
    params.rect = Rect{0, 0, 10, 10};
    return wm_.CreateWindow(std::move(params));
  }
  MemoryHostedBrowser& hosted() {
    // The test relies on browsers_ making MemoryHostedBrowser objects; the cast reaches their
    // recorded accelerators.
    return *static_cast<MemoryHostedBrowser*>(hosted_.get());
  }

  // Declaration order is construction order: the clock, loop, window system and manager must exist
  // before browsers_ uses wm_ and loop_.
  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  MemoryWindowManager& wm_ = desktop_.memory_windows();
  // A control has an in-place active object only with a browser in it.
  std::unique_ptr<TabDriver> page_;
  MemoryHostedBrowserHost browsers_{wm_, [this](Hwnd control) {
                                      page_ = std::make_unique<TabDriver>(
                                          loop_, ToWindowId(control));
                                      return page_->browser();
                                    }};
  Hwnd dialog_;
  std::unique_ptr<HostedBrowser> hosted_;
  Hwnd grandchild_;
  Hwnd other_;
};

TEST_F(HostedDialogHookTest, OwnWindowsAreTheDialogAndItsDescendants) {
  EXPECT_TRUE(IsDialogWindow(wm_, dialog_, dialog_));
  EXPECT_TRUE(IsDialogWindow(wm_, dialog_, hosted_->window()));
  EXPECT_TRUE(IsDialogWindow(wm_, dialog_, grandchild_));
  EXPECT_FALSE(IsDialogWindow(wm_, dialog_, other_));
  EXPECT_FALSE(IsDialogWindow(wm_, dialog_, Hwnd{}));
  // Before the dialog has a window nothing is its own.
  EXPECT_FALSE(IsDialogWindow(wm_, Hwnd{}, Hwnd{}));
  EXPECT_FALSE(IsDialogWindow(wm_, Hwnd{}, grandchild_));
}

TEST_F(HostedDialogHookTest,
       TabGoesToThePageAndTheWheelIsDroppedUnlessAllowed) {
  static const struct {
    const char* name;
    MessageId message;
    WPARAM wparam;
    bool wheel_enabled;
    bool handled;
    MessageId left;
    size_t accelerators;
  } kCases[] = {
      {"tab", WM_KEYDOWN, VK_TAB, false, true, WM_NULL, 1},
      {"other key", WM_KEYDOWN, 'A', false, false, WM_KEYDOWN, 0},
      {"tab released", WM_KEYUP, VK_TAB, false, false, WM_KEYUP, 0},
      {"wheel", WM_MOUSEWHEEL, 0, false, true, WM_NULL, 0},
      {"wheel allowed", WM_MOUSEWHEEL, 0, true, true, WM_MOUSEWHEEL, 0},
      {"click", WM_LBUTTONDOWN, 0, false, false, WM_LBUTTONDOWN, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Counting from the current size keeps each case's accelerator count independent of the cases
    // before it.
    const size_t before = hosted().accelerators().size();
    Message message;
    // The grandchild stands for a message aimed at a window inside the hosted page.
    message.hwnd = grandchild_;
    message.message = c.message;
    message.wparam = c.wparam;
    EXPECT_EQ(FilterHostedPageKeys(*hosted_, message, c.wheel_enabled),
              c.handled);
    EXPECT_EQ(message.message, c.left);
    EXPECT_EQ(hosted().accelerators().size() - before, c.accelerators);
  }
}

TEST_F(HostedDialogHookTest, OneHookWhileInstalledAndNoneAfterTheHolder) {
  const size_t before = wm_.HookCount();
  int calls = 0;
  auto count = [&calls](Message&) {
    ++calls;
    return HookChain::kCallNext;
  };
  {
    HostedDialogHook hook(wm_);
    hook.Remove();  // nothing to remove
    EXPECT_FALSE(hook.installed());
    hook.Install(count);
    // The second Install is ignored, so the count below stays one above before.
    hook.Install(count);
    EXPECT_TRUE(hook.installed());
    EXPECT_EQ(wm_.HookCount(), before + 1);
    wm_.PostMessage(dialog_, WM_USER, 0, 0);
    // Running the loop delivers the posted message through the message queue, and the hook sees it
    // once.
    loop_.RunPending();
    EXPECT_EQ(calls, 1);
    hook.Remove();
    EXPECT_EQ(wm_.HookCount(), before);
    // After Remove the hook can be installed again, and the end of the block must then remove it
    // through the destructor.
    hook.Install(count);
    EXPECT_EQ(wm_.HookCount(), before + 1);
  }
  EXPECT_EQ(wm_.HookCount(), before);
}

}  // namespace
}  // namespace corvane
