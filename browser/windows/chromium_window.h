// ChromiumWindow: one Chromium window with one page target, opened to show
// a window of the add-ons' window model on the screen. It is the model
// window's mirror (WindowMirror): its bounds follow the model window's
// rectangle (Browser.setWindowBounds), a hidden model window minimises it
// (the page's visibilityState turns "hidden"), and the model's layered
// opacity becomes the page's opacity style, since a Chromium window has no
// opacity of its own.
//
// The target starts at a blank page whose address carries a marker
// (IsWindowTarget), so the browser host can tell these windows from the
// user's tabs when they attach and gives them no add-ons.
//
// A Chromium window keeps room for the browser's own parts (a headless
// window too keeps room for a tab strip and toolbar), so its page would
// get less than the model window's area: the page's viewport is set to
// the model window's size (Emulation.setDeviceMetricsOverride), and the
// page lays out and draws exactly as the window it stands for.
//
// In a windowed Chromium the window is opened as a popup window through a
// PopupLauncher (no tab strip, no toolbar, a read-only address line above
// the page): its page area is the model window's client area, at the
// client area's place on the screen, measured from the window's own frame
// when it opens. A hidden model window's popup is moved off the screen and
// minimised (without a window manager minimising does nothing).
// On an X display (DisplayStacking) the popup's own window is found by a
// title its page gets when it opens: a model window kept topmost stays
// above the browser windows, and the focus the new popup takes is handed
// back to the window that had it (opening is not activation; Activate
// is).
//
// When Chromium closes the window (the user closed it, or the browser
// ended) the window is closed, the optional on_gone callback runs on the
// loop, and further calls do nothing.
//
// Ownership: whoever opened it (a hosted browser control); the loop
// outlives it, the connection need not (later calls then fail quietly).
// Threads: the window thread (the loop's); Open blocks that thread for the
// protocol's round trips.
#ifndef BROWSER_WINDOWS_CHROMIUM_WINDOW_H_
#define BROWSER_WINDOWS_CHROMIUM_WINDOW_H_

#include <json/json.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "browser/devtools/devtools_connection.h"
#include "browser/windows/screen_stacking.h"
#include "browser/windows/window_input_script.h"
#include "platform/api/message_loop.h"
#include "platform/api/window/window_types.h"
#include "platform/window_model/window_mirror.h"

namespace corvane {

// The outer bounds of a Chromium window and whether it is minimised.
struct ChromiumWindowBounds {
  Rect rect;
  bool minimized = false;
};

// Where windows are opened: the connection to Chromium, asked each time a
// window is opened; null while there is none (not yet, or no longer).
using ConnectionSource = std::function<DevToolsConnection*()>;

class PopupLauncher;

class ChromiumWindow : public WindowMirror {
 public:
  // Deadline of each protocol call the window makes.
  static constexpr int64_t kCallTimeoutMs = 10000;
  // How long a popup's window may take to carry its page's title on the
  // display (the browser sets it a moment after the page).
  static constexpr int kFindOnScreenMs = 3000;

  // Where a hidden popup window goes: off every screen.
  static constexpr Rect kOffScreen{-20000, 0, -19800, 200};

  // Whether a target (the protocol's TargetInfo) is a window opened here
  // (a marked page, or a popup a PopupLauncher opened).
  static bool IsWindowTarget(const Json::Value& target_info);

  // Opens a new window over `rect` (screen coordinates), minimised unless
  // `visible`. `label` (letters, digits and '-' only; may be empty) is
  // added to the blank page's address marker, so that the window can be
  // told by its address. With a `launcher` the window is a popup window
  // whose page area covers `rect`. nullptr with *error when Chromium
  // refused or did not answer.
  static std::unique_ptr<ChromiumWindow> Open(
      DevToolsConnection& connection, MessageLoop& loop, const Rect& rect,
      bool visible, std::string* error, std::string_view label = {},
      PopupLauncher* launcher = nullptr);
  // Closes the target.
  ~ChromiumWindow() override;
  ChromiumWindow(const ChromiumWindow&) = delete;
  ChromiumWindow& operator=(const ChromiumWindow&) = delete;

  // The page target's session (attached and running).
  const std::shared_ptr<DevToolsSession>& page() const { return page_; }
  int64_t window_id() const { return window_id_; }
  bool closed() const { return closed_; }
  // Runs on the loop once Chromium reports the target gone (not after
  // Close).
  void set_on_gone(std::function<void()> on_gone) {
    on_gone_ = std::move(on_gone);
  }

  // Makes the outer window `room` larger than the model window (to the
  // right and bottom) from the next change on, for the browser's own
  // parts; the page's viewport stays the model window's size. A window too
  // small for those parts has a hidden page (no frames, no input): a
  // headless window needs some 90 pixels of height.
  void set_room(Size room) { room_ = room; }

  // Whether the window is a popup window (opened through a launcher).
  bool popup() const { return popup_; }
  // The page's press, mouse move and mouse leave reports, on the loop,
  // from now on (WatchPageInput).
  void WatchInput(std::function<void(const PageInput&)> on_input);

  // WindowMirror.
  void Apply(const MirroredState& state) override;
  void Activate() override;
  void Destroyed() override { Close(); }

  // Sets the page's opacity style again (a new document came).
  void ReapplyStyle();
  // Closes the target; idempotent.
  void Close();

  // Finds the window on the display by a title given to its page, and
  // hands the focus it took when it opened back to `focused` (popups do
  // this as they open). Blocks up to kFindOnScreenMs.
  void FindOnScreen(ScreenStacking& stacking, ScreenStacking::WindowId focused);

  // The window's bounds as Chromium reports them now.
  std::optional<ChromiumWindowBounds> QueryBounds();

 private:
  ChromiumWindow(std::shared_ptr<DevToolsSession> browser, MessageLoop& loop)
      : browser_(std::move(browser)), loop_(loop) {}
  static std::unique_ptr<ChromiumWindow> OpenPopup(
      DevToolsConnection& connection, MessageLoop& loop, const Rect& rect,
      std::string* error, std::string_view label, PopupLauncher& launcher);
  void ApplyPopup(const MirroredState& state);

  void SetBounds(const Json::Value& bounds);
  void ApplyOpacity();
  void ApplyViewport(const Rect& rect);
  void OnTargetGone();

  // The browser's session: it stays a valid (closed) object after the
  // connection is gone, so a window closed late does no harm.
  std::shared_ptr<DevToolsSession> browser_;
  MessageLoop& loop_;
  std::shared_ptr<DevToolsSession> page_;
  // The marker of the page's first address.
  std::string marker_;
  int64_t window_id_ = 0;
  DevToolsSession::SubscriptionId detach_subscription_ = 0;
  // Lets the reader thread's detach notice find out whether this still
  // exists when its task runs.
  std::shared_ptr<ChromiumWindow*> self_ =
      std::make_shared<ChromiumWindow*>(this);
  std::optional<MirroredState> shown_;
  // The page's viewport size last set.
  Size viewport_;
  Size room_;
  bool popup_ = false;
  // A popup window's own parts around its page: the address line's height
  // (and any side borders' width).
  Size frame_;
  DevToolsSession::SubscriptionId input_subscription_ = 0;
  // A popup's window on the display, when there is one and it was found.
  ScreenStacking* stacking_ = nullptr;
  ScreenStacking::WindowId screen_id_ = 0;
  bool screen_topmost_ = false;
  std::function<void()> on_gone_;
  bool closed_ = false;
};

}  // namespace corvane

#endif  // BROWSER_WINDOWS_CHROMIUM_WINDOW_H_
