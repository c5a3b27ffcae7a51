/*
 * Runs a toast popup as a hidden, non-activating dialog that hosts a web browser control, and
 * steps it through page load, delayed show, timed hide and optional fades. Create makes the
 * window. The WM_INITDIALOG that arrives during creation builds the hosted browser, subscribes to
 * its events, navigates and installs the message hook. The first DocumentComplete starts the
 * show-delay and auto-hide timers, and OnTimer routes each timer id to showing, the cursor-aware
 * hide check or one fade step. hidden_ is one-way: once it is set, Show does nothing, and alpha_
 * carries the current opacity from one fade step to the next.
 */
#include "signin/toast_popup.h"

#include <algorithm>
#include <utility>

#include "core/popup/fit_hosted_control.h"
#include "core/popup/hosted_dialog_hook.h"
#include "platform/api/page/html_document.h"
#include "signin/web_view_container_external.h"

namespace corvane {
namespace {

// A popup with no caption bits, so only the hosted page draws the toast.
constexpr uint32_t kToastStyle = WS_POPUP | DS_SETFONT;
// WS_EX_NOACTIVATE keeps the toast from taking activation from the tab when it appears, and
// WS_EX_TOOLWINDOW keeps it off the taskbar.
constexpr uint32_t kToastExStyle = WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
// Shown where it is, as it is, without taking the activation.
constexpr uint32_t kShowFlags =
    SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW;
// The margin Resize passes to ClampToWorkArea.
constexpr int32_t kWorkAreaInset = 10;

}  // namespace

// Only stores state, and no window exists until Create. display_time_ starts from the settings'
// toast time, and SetDisplayTime can change it later.
CToastPopupDialog::CToastPopupDialog(const ViewWindowEnvironment& env,
                                     const SigninSettings& config,
                                     std::u16string target_key,
                                     const Rect& rect,
                                     std::optional<SiteEntry> entry)
    : env_(env),
      config_(config),
      target_key_(std::move(target_key)),
      entry_(std::move(entry)),
      rect_(rect),
      display_time_(config.toast_time_ms),
      hook_(env_.desktop.windows()) {}

// Runs when the last reference goes. The hook is removed first because its callback captures this
// and must not run on a freed object; the hosted browser is released after it.
void CToastPopupDialog::FinalRelease() {
  hook_.Remove();
  hosted_.reset();
}

// Each of these getters returns an empty string when the toast was made without an entry.
std::u16string CToastPopupDialog::channel_code() const {
  return entry_ ? entry_->channel_code : u"";
}
std::u16string CToastPopupDialog::site_key() const {
  return entry_ ? entry_->url_key : u"";
}
std::u16string CToastPopupDialog::ctg_code() const {
  return entry_ ? entry_->ctg_code : u"";
}

// A second call on a live window returns true and changes nothing. An owner that is no longer a
// window is dropped, so creation can still succeed with no owner.
bool CToastPopupDialog::Create(Hwnd owner, std::u16string_view page_address,
                               ComPtr<IDispatch> external) {
  if (hwnd_) return true;
  if (owner && !windows().IsWindow(owner)) owner = Hwnd{};
  page_address_ = std::u16string(page_address);
  WindowParams params;
  // #32770 is the system dialog class; because dialog is set, WM_INITDIALOG is what initialises
  // the toast.
  params.class_name = u"#32770";
  params.style = kToastStyle;
  params.ex_style = kToastExStyle;
  // Only a starting size: OnInitDialog moves the window to rect_.
  params.rect = Rect::FromOriginSize({0, 0}, kDialogClientSize);
  params.owner = owner;
  params.dialog = true;
  params.proc = [this](const Message& message) { return OnMessage(message); };
  // Taken before CreateWindow because messages, WM_INITDIALOG among them, arrive during creation
  // and need the object alive. It is dropped again on failure or at WM_NCDESTROY.
  window_ref_ = ComPtr<CToastPopupDialog>(this);
  const Hwnd created = windows().CreateWindow(std::move(params));
  if (!created) {
    hwnd_ = Hwnd{};
    window_ref_ = nullptr;
    return false;
  }
  hwnd_ = created;
  // hosted_ exists here only if OnInitDialog ran inside CreateWindow and a browser could be
  // hosted; without it the external object is not attached.
  if (hosted_ && external) {
    hosted_->SetExternalDispatch(CPageBoundExternal::ForServicePage(
        std::move(external), web_browser_, env_.service));
  }
  return true;
}

void CToastPopupDialog::DestroyWindow() {
  if (hwnd_ && windows().IsWindow(hwnd_)) windows().DestroyWindow(hwnd_);
}

std::optional<LRESULT> CToastPopupDialog::OnMessage(const Message& message) {
  // A handler may drop the last outside reference; stay until it is done.
  ComPtr<CToastPopupDialog> self(this);
  switch (message.message) {
    case WM_INITDIALOG:
      OnInitDialog(message.hwnd);
      // Returning 1 from WM_INITDIALOG leaves default focus handling to the dialog manager.
      return 1;
    case WM_TIMER:
      OnTimer(message.wparam);
      return 0;
    case WM_CLOSE:
    case kHideMessage:
      HideNow();
      return 0;
    case WM_COMMAND:
      // Esc and Enter belong to the page.
      return 0;
    case WM_ACTIVATE:
      // Read by FilterHookMessage, which acts only while the toast is the active window.
      active_ = LoWord(message.wparam) != WA_INACTIVE;
      return 0;
    case WM_SIZE:
      FitHostedControl(windows(), hosted_.get(), message.lparam);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    // The last message the window gets. Clearing hwnd_ turns later window calls into no-ops, and
    // dropping window_ref_ may release the object, which self keeps alive until the return.
    case WM_NCDESTROY:
      hwnd_ = Hwnd{};
      window_ref_ = nullptr;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// hwnd_ is set here too because this runs inside CreateWindow, before Create has stored the
// returned handle.
void CToastPopupDialog::OnInitDialog(Hwnd hwnd) {
  hwnd_ = hwnd;
  const Rect client = windows().GetClientRect(hwnd).value_or(Rect{});
  hosted_ = env_.browsers.CreateHostedBrowser(hwnd, kBrowserControlId, client);
  if (hosted_) web_browser_ = hosted_->browser();
  if (web_browser_) {
    // A failed Advise leaves the cookie at 0, which OnDestroy reads as nothing to undo.
    if (Failed(web_browser_->Advise(this, &sink_cookie_))) sink_cookie_ = 0;
    web_browser_->put_Width(rect_.width());
    web_browser_->put_Height(rect_.height());
    web_browser_->put_Visible(true);
    web_browser_->put_Silent(true);
    web_browser_->Navigate2(page_address_, Bstr::Null());
    // The hook goes in only when the control reports an in-place active object.
    if (hosted_->HasInPlaceActiveObject()) {
      hook_.Install(
          [this](Message& message) { return FilterHookMessage(message); });
    }
  }
  // Moved without repainting because the window is still hidden.
  windows().MoveWindow(hwnd, rect_, false);
}

void CToastPopupDialog::OnDestroy() {
  hook_.Remove();
  // The external object is the add-on; do not keep it past the window.
  if (hosted_) hosted_->SetExternalDispatch(nullptr);
  if (web_browser_ && sink_cookie_ != 0) {
    // The cookie is reset to 0 as it is passed, so a second call does nothing.
    web_browser_->Unadvise(std::exchange(sink_cookie_, 0));
  }
}

// --- Showing and hiding ---

bool CToastPopupDialog::Fades(int32_t bit) {
  // In toast_effect, [0] is the fade bit mask, [1] the starting alpha of a fade-in and the floor
  // of a fade-out, [2] the timer period in ms and [3] the step per tick. A period of 0 or less
  // means no fade.
  return (config_.toast_effect[0] & bit) != 0 && config_.toast_effect[2] > 0 &&
         windows().SupportsLayeredWindows();
}

// Fade-in ends by removing the style; fade-out adds it back at its first step.
void CToastPopupDialog::SetLayered(bool layered) {
  const uint32_t ex = windows().GetExStyle(hwnd_);
  windows().SetExStyle(hwnd_,
                       layered ? (ex | WS_EX_LAYERED) : (ex & ~WS_EX_LAYERED));
}

void CToastPopupDialog::ApplyAlpha() {
  windows().SetLayeredAttributes(hwnd_, 0, static_cast<uint8_t>(alpha_),
                                 LWA_ALPHA);
}

// With a fade, the window is made layered at the starting alpha before it is shown, so it first
// appears at that alpha; kFadeInTimer then raises it. For example, toast_effect {3, 128, 16, 16}
// shows at 128.
void CToastPopupDialog::Show() {
  if (hidden_ || !hwnd_) return;
  if (Fades(kFadeInBit)) {
    SetLayered(true);
    alpha_ = std::clamp(config_.toast_effect[1], 0, 255);
    ApplyAlpha();
    windows().SetWindowPos(hwnd_, ZOrder::kNoChange, Rect{}, kShowFlags);
    windows().SetTimer(hwnd_, kFadeInTimer, config_.toast_effect[2]);
    return;
  }
  // Without a fade, alpha_ goes back to fully opaque so that a later fade-out starts from 255.
  alpha_ = 255;
  windows().SetWindowPos(hwnd_, ZOrder::kNoChange, Rect{}, kShowFlags);
}

// With a step of 16 from 128 the values are 144, 160 and so on up to 240; then 256 exceeds 254, so
// alpha is pinned to 255, the timer stops and layering is removed.
void CToastPopupDialog::FadeInStep() {
  alpha_ += config_.toast_effect[3];
  if (alpha_ > 254) {
    alpha_ = 255;
    windows().KillTimer(hwnd_, kFadeInTimer);
    SetLayered(false);
    return;
  }
  ApplyAlpha();
}

void CToastPopupDialog::HideWithEffect() {
  if (hidden_) return;
  windows().KillTimer(hwnd_, kAutoHideTimer);
  // A fade-in still running would undo the fade-out step by step.
  windows().KillTimer(hwnd_, kFadeInTimer);
  // Set before the fade starts, so Show refuses from now on; the window stays visible until
  // FadeOutStep ends.
  hidden_ = true;
  if (Fades(kFadeOutBit)) {
    windows().SetTimer(hwnd_, kFadeOutTimer, config_.toast_effect[2]);
    return;
  }
  windows().ShowWindow(hwnd_, ShowCommand::kHide);
}

void CToastPopupDialog::FadeOutStep() {
  // An alpha_ of 255 means the window is not layered, because the fade-in finished or never ran,
  // so the style is added before the first lower alpha is applied.
  if (alpha_ == 255) SetLayered(true);
  alpha_ -= config_.toast_effect[3];
  // From 255 with a step of 16 and a floor of 128 the values are 239, 223 and so on down to 143;
  // then 127 reaches the floor, so alpha becomes 0 and the window hides.
  if (alpha_ <= config_.toast_effect[1]) {
    alpha_ = 0;
    windows().KillTimer(hwnd_, kFadeOutTimer);
    windows().ShowWindow(hwnd_, ShowCommand::kHide);
    return;
  }
  ApplyAlpha();
}

// hidden_ is set even without a window, so the toast can never be shown later. All four timers
// stop, which cuts off any running fade, and the window hides at once.
void CToastPopupDialog::HideNow() {
  hidden_ = true;
  if (!hwnd_) return;
  for (uintptr_t id :
       {kAutoHideTimer, kFadeOutTimer, kShowDelayTimer, kFadeInTimer}) {
    windows().KillTimer(hwnd_, id);
  }
  windows().ShowWindow(hwnd_, ShowCommand::kHide);
}

void CToastPopupDialog::OnTimer(uintptr_t id) {
  switch (id) {
    case kShowDelayTimer:
      // The delay fires only once, so it is killed before Show.
      windows().KillTimer(hwnd_, kShowDelayTimer);
      Show();
      return;
    // The timer keeps running while the cursor is over the toast, so the check repeats every
    // period until the cursor leaves. A window rectangle that cannot be read counts as outside.
    case kAutoHideTimer: {
      if (hidden_) {
        windows().KillTimer(hwnd_, kAutoHideTimer);
        return;
      }
      const std::optional<Rect> window = windows().GetWindowRect(hwnd_);
      const Point cursor = env_.desktop.input().GetCursorPos();
      if (!window || !window->Contains(cursor)) HideWithEffect();
      return;
    }
    case kFadeInTimer:
      FadeInStep();
      return;
    case kFadeOutTimer:
      FadeOutStep();
      return;
    default:
      return;
  }
}

// The value is stored even without a window. With a window, SetTimer on the same id restarts the
// check from now with the new period.
void CToastPopupDialog::SetDisplayTime(int64_t ms) {
  display_time_ = ms;
  if (!hwnd_) return;
  if (ms <= 0) {
    windows().KillTimer(hwnd_, kAutoHideTimer);
  } else {
    windows().SetTimer(hwnd_, kAutoHideTimer, ms);
  }
}

// Example: window {1638, 758, 1918, 1038} and Resize(300, 120) ask for {1618, 918, 1918, 1038}; in
// a 1920 x 1040 work area with the 10-pixel inset the result is {1610, 910, 1910, 1030}. rect_
// keeps the clamped result.
void CToastPopupDialog::Resize(int32_t width, int32_t height) {
  if (!hwnd_) return;
  const std::optional<Rect> window = windows().GetWindowRect(hwnd_);
  if (!window) return;
  const Rect wanted{window->right - width, window->bottom - height,
                    window->right, window->bottom};
  rect_ = ClampToWorkArea(env_.desktop.display(), env_.screen, wanted,
                          kWorkAreaInset);
  // The control gets the requested size, not the size of the clamped rectangle.
  if (web_browser_) {
    web_browser_->put_Width(width);
    web_browser_->put_Height(height);
  }
  windows().MoveWindow(hwnd_, rect_, true);
}

// --- Message hook ---

HookChain CToastPopupDialog::FilterHookMessage(Message& message) {
  // Acts only while the toast is active, alive and hosting a page, and only for messages addressed
  // to a window of this dialog; everything else is passed on untouched.
  if (!active_ || !hwnd_ || !hosted_ ||
      !IsDialogWindow(windows(), hwnd_, message.hwnd)) {
    return HookChain::kCallNext;
  }
  // Keeps the toast alive in case the page's key handling drops the last outside reference.
  ComPtr<CToastPopupDialog> self(this);
  FilterHostedPageKeys(*hosted_, message, /*wheel_enabled=*/false);
  return HookChain::kCallNext;
}

// --- Browser events ---

bool CToastPopupDialog::IsHostedBrowser(IWebBrowser* browser) const {
  // Events from any other browser are ignored. The identity check goes through IsSameObject rather
  // than comparing pointers.
  return browser && web_browser_ && IsSameObject(browser, web_browser_.get());
}

void CToastPopupDialog::BeforeNavigate2(IWebBrowser*, const Variant&,
                                        const Bstr&, bool*) {}
void CToastPopupDialog::NavigateComplete2(IWebBrowser*, const Variant&) {}
void CToastPopupDialog::DownloadComplete() {}
void CToastPopupDialog::WindowStateChanged(uint32_t, uint32_t) {}
void CToastPopupDialog::OnQuit() {}

// Timers are scheduled only on the first completed document; later documents only refresh the zoom
// and title. The first auto-hide period counts from the load, so it includes the delay: a 1500 ms
// delay and a 5000 ms display time fire it 6500 ms after the load, which is 5000 ms after showing.
// A negative delay counts as 0.
void CToastPopupDialog::DocumentComplete(IWebBrowser* browser, const Variant&) {
  if (!IsHostedBrowser(browser) || !hwnd_) return;
  ComPtr<CToastPopupDialog> self(this);
  if (first_document_) {
    first_document_ = false;
    const int32_t delay = config_.toast_delay_ms;
    if (delay <= 0) {
      Show();
    } else {
      windows().SetTimer(hwnd_, kShowDelayTimer, delay);
    }
    if (display_time_ > 0) {
      windows().SetTimer(hwnd_, kAutoHideTimer,
                         display_time_ + std::max(delay, 0));
    }
  }
  ComPtr<IHtmlDocument> document;
  // Without a document or title the scheduling above still stands; only the zoom and title update
  // are skipped.
  if (web_browser_->get_Document(&document) != S_OK || !document) return;
  Bstr title;
  if (Failed(document->get_title(&title))) return;
  // The control's zoom goes back to 100 after each load.
  SetOpticalZoom(web_browser_.get(), 100);
  windows().SetWindowText(hwnd_, title.view());
}

// Cancels the failed navigation and tells the user in a box owned by the toast, then hides the
// toast through a posted kHideMessage.
void CToastPopupDialog::NavigateError(IWebBrowser* browser, const Variant&,
                                      const Variant&, int32_t, bool* cancel) {
  if (!IsHostedBrowser(browser) || !hwnd_) return;
  ComPtr<CToastPopupDialog> self(this);
  if (cancel) *cancel = true;
  MessageBoxRequest box;
  box.owner = hwnd_;
  box.text = kErrorText;
  box.caption = kErrorCaption;
  box.buttons = MessageBoxButtons::kOk;
  env_.desktop.message_boxes().Show(box);
  // The box ran a nested loop: the window may be gone by now.
  if (hwnd_) windows().PostMessage(hwnd_, kHideMessage, 0, 0);
}

// The page's window.close is refused. The control is told to quit and the toast hides through
// kHideMessage, but its window remains until the host closes it.
void CToastPopupDialog::WindowClosing(bool, bool* cancel) {
  if (!hwnd_) return;
  ComPtr<CToastPopupDialog> self(this);
  if (cancel) *cancel = true;
  if (web_browser_) web_browser_->Quit();
  windows().PostMessage(hwnd_, kHideMessage, 0, 0);
}

}  // namespace corvane
