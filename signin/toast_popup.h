// CToastPopupDialog: the small borderless tool window in the bottom-right
// corner of the screen that tells the user the sign-in service knows the
// site in front of them. It shows a service page (which drives the toast
// through the add-on object's script interface, its window.external) and
// never takes the activation when it appears.
//
// Life of a toast: created hidden while its page loads; at the page's
// first DocumentComplete it waits TP_DELAY (timer 5003), then shows,
// fading in by layered opacity when TP_EFFECT asks for it (timer 5004);
// after the display time (timer 5001, first period display time +
// TP_DELAY) it hides, fading out (timer 5005) — but only once the cursor
// is outside it; while the cursor rests on it the check repeats. Hiding
// at once (message 1124, WM_CLOSE, the page starting the service, a
// navigation error, the page's window.close) skips the fade. A hidden
// toast stays hidden; the object lives until ToastPopupHost destroys it.
// Where layered windows are not supported there are no fades.
//
// While it exists, a message hook of the thread gives Tab to the page
// (moving between its fields) and drops mouse-wheel messages, for this
// toast only while it is the active window.
//
// Ownership: ToastPopupHost holds one reference; the window holds another
// from Create until it is destroyed, so posted messages always find the
// object. Threads: the tab's window thread only.
#ifndef SIGNIN_TOAST_POPUP_H_
#define SIGNIN_TOAST_POPUP_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/com/com_object.h"
#include "core/popup/hosted_dialog_hook.h"
#include "platform/api/page/web_browser.h"
#include "platform/api/window/hosted_browser.h"
#include "signin/main_view_dialog.h"
#include "signin/signin_settings.h"
#include "signin/site_entry.h"

namespace corvane {

inline constexpr char16_t kToastPagePath[] = u"/html/dralo_view_toast.html";

class CToastPopupDialog
    : public ComClass<CToastPopupDialog, IWebBrowserEvents> {
 public:
  // The toast's private message: hide now (WM_USER + 100).
  static constexpr MessageId kHideMessage = 1124;
  static constexpr int32_t kBrowserControlId = 201;
  static constexpr uintptr_t kAutoHideTimer = 5001;
  static constexpr uintptr_t kShowDelayTimer = 5003;
  static constexpr uintptr_t kFadeInTimer = 5004;
  static constexpr uintptr_t kFadeOutTimer = 5005;
  // 176 x 159 dialog units of a font whose base units are 6 x 12 pixels;
  // the toast is moved to its own rectangle right after.
  static constexpr Size kDialogClientSize{264, 238};
  static constexpr char16_t kErrorText[] =
      u"현재 서비스를 이용할 수 없습니다.\n잠시 후 다시 시도 하세요.";
  static constexpr char16_t kErrorCaption[] = u"알림";
  // TP_EFFECT bits.
  static constexpr int32_t kFadeInBit = 1;
  static constexpr int32_t kFadeOutBit = 2;

  // `config` (TP_* values) outlives the toast; `entry` is copied.
  CToastPopupDialog(const ViewWindowEnvironment& env,
                    const SigninSettings& config, std::u16string target_key,
                    const Rect& rect, std::optional<SiteEntry> entry);

  // Creates the window, hidden, owned by `owner`, and initialises it: the
  // hosted browser sized to the toast, navigating to `page_address`, the
  // hook, the toast's rectangle. `external` becomes the page's
  // window.external, answering only while the page is on the service
  // host. False when no window could be made.
  bool Create(Hwnd owner, std::u16string_view page_address,
              ComPtr<IDispatch> external);
  // Destroys the window if it still exists.
  void DestroyWindow();

  // Display time in ms: 0 or less stops the auto-hide check, otherwise it
  // restarts with that period.
  void SetDisplayTime(int64_t ms);
  // New size width x height, the bottom-right corner kept, then kept 10
  // pixels inside its monitor's work area.
  void Resize(int32_t width, int32_t height);
  // Marks the toast hidden, stops its timers and hides the window.
  void HideNow();

  // --- State ---
  Hwnd hwnd() const { return hwnd_; }
  const std::u16string& target_key() const { return target_key_; }
  // The entry copy's codes; empty texts without an entry.
  std::u16string channel_code() const;
  std::u16string site_key() const;
  std::u16string ctg_code() const;
  const Rect& rect() const { return rect_; }
  int64_t display_time() const { return display_time_; }
  bool first_document() const { return first_document_; }
  bool hidden() const { return hidden_; }
  int32_t alpha() const { return alpha_; }
  ComPtr<IWebBrowser> web_browser() const { return web_browser_; }
  HostedBrowser* hosted_browser() const { return hosted_.get(); }

  // IWebBrowserEvents.
  void BeforeNavigate2(IWebBrowser* browser, const Variant& url,
                       const Bstr& post_data, bool* cancel) override;
  void NavigateComplete2(IWebBrowser* browser, const Variant& url) override;
  void DocumentComplete(IWebBrowser* browser, const Variant& url) override;
  void DownloadComplete() override;
  void WindowStateChanged(uint32_t flags, uint32_t valid_mask) override;
  void OnQuit() override;
  void NavigateError(IWebBrowser* browser, const Variant& url,
                     const Variant& frame, int32_t status_code,
                     bool* cancel) override;
  void WindowClosing(bool is_child_window, bool* cancel) override;

  void FinalRelease();

 private:
  std::optional<LRESULT> OnMessage(const Message& message);
  void OnInitDialog(Hwnd hwnd);
  void OnTimer(uintptr_t id);
  void OnDestroy();
  void Show();
  void HideWithEffect();
  void FadeInStep();
  void FadeOutStep();
  bool Fades(int32_t bit);
  void ApplyAlpha();
  void SetLayered(bool layered);
  HookChain FilterHookMessage(Message& message);
  bool IsHostedBrowser(IWebBrowser* browser) const;
  WindowManager& windows() { return env_.desktop.windows(); }

  ViewWindowEnvironment env_;
  const SigninSettings& config_;
  std::u16string target_key_;
  std::optional<SiteEntry> entry_;
  Rect rect_;
  int64_t display_time_;
  bool first_document_ = true;
  bool hidden_ = false;
  int32_t alpha_ = 255;
  bool active_ = false;

  std::u16string page_address_;
  Hwnd hwnd_;
  std::unique_ptr<HostedBrowser> hosted_;
  ComPtr<IWebBrowser> web_browser_;
  uint32_t sink_cookie_ = 0;
  HostedDialogHook hook_;
  ComPtr<CToastPopupDialog> window_ref_;
};

}  // namespace corvane

#endif  // SIGNIN_TOAST_POPUP_H_
