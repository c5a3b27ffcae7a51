// CPopupDialog: the add-on's own window that shows a service page in a
// hosted browser control, either captioned or floating (borderless, dragged
// by a title area near its top). It is created hidden and shown at its
// page's first DocumentComplete; closing it (caption button, the page's
// window.close, a navigation error) only hides it. It can swap its page
// for the loading picture while the next page loads.
//
// The popup is its hosted browser's event sink. The message hook of
// PopupModuleState hands the active popup the thread's messages
// (FilterHookMessage): Tab goes to the page's accelerators, the wheel is
// dropped unless enabled, and a left click in a floating popup's title
// area starts dragging the window.
//
// Ownership: PopupWindowHost (for the add-on object) holds the one
// reference that matters; the hosted browser holds another while the sink
// is connected (until the window is destroyed). The window is destroyed by
// DestroyWindow, with its owner window, or when the object goes. Threads:
// the tab's window thread only.
#ifndef CORE_POPUP_POPUP_DIALOG_H_
#define CORE_POPUP_POPUP_DIALOG_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/com/com_object.h"
#include "core/popup/monitor.h"
#include "core/popup/popup_module_state.h"
#include "core/popup/popup_owner.h"
#include "platform/api/page/web_browser.h"
#include "platform/api/window/hosted_browser.h"
#include "platform/api/window/window_system.h"

namespace corvane {

// What a popup works with; every reference outlives the popup.
struct PopupEnvironment {
  WindowSystem& desktop;
  HostedBrowserHost& browsers;
  PopupModuleState& module;
  ScreenRectangle& screen;
};

// The drag area of a floating popup: the window rectangle narrowed to
// left + left, top + top, right - right, top + top + height.
struct TitleMargin {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 36;
  int32_t height = 36;
  friend bool operator==(const TitleMargin&, const TitleMargin&) = default;
};

class CPopupDialog : public ComClass<CPopupDialog, IWebBrowserEvents> {
 public:
  // The popup's private message: hide the window.
  static constexpr MessageId kHideMessage = 1124;
  static constexpr int32_t kBrowserControlId = 201;
  static constexpr int32_t kPictureControlId = 204;
  // The dialog: its caption, and its client size (237 x 260 dialog units
  // of its 9-point font, whose base units are 6 x 12 pixels).
  static constexpr char16_t kCaption[] = u"오렐린";
  static constexpr Size kDialogClientSize{355, 390};
  // The navigation error box.
  static constexpr char16_t kErrorText[] =
      u"현재 서비스를 이용할 수 없습니다.\n잠시 후 다시 시도 하세요.";
  static constexpr char16_t kErrorCaption[] = u"알림";
  // Insets of every placement on a monitor's work area.
  static constexpr int32_t kWorkAreaInset = 10;

  CPopupDialog(const PopupEnvironment& env, std::u16string target_address,
               int32_t width, int32_t height, bool floating);

  // Creates the window, hidden, as a top-level window owned by
  // `owner_window` (none when null or not a window), and initialises it:
  // the hosted browser, the floating styles, the first navigation to the
  // target address, the hook, and a place centred over the owner on its
  // monitor. False when no window could be made.
  bool Create(Hwnd owner_window);
  // Destroys the window if it still exists.
  void DestroyWindow();

  // The add-on back reference; the owner's external object becomes the
  // hosted page's window.external. `owner` outlives the popup (or is
  // replaced with null first).
  void SetOwner(PopupOwner* owner);
  void set_opener_address(std::u16string address) {
    opener_address_ = std::move(address);
  }

  // Moves the window to `rect`'s top-left corner, kept in its monitor's
  // work area (less kWorkAreaInset), with size width x height of the
  // rectangle; no repainting.
  void PlaceAt(const Rect& rect);
  // Resizes the window so that its client area is width x height, keeping
  // its centre, kept on the monitor; repaints. Stores the size.
  void ResizeClientArea(int32_t width, int32_t height);
  void Navigate(std::u16string_view address);
  // Stores the size, shows the loading picture at its own size and
  // navigates (with post data); the page and the stored size come back at
  // the page's DocumentComplete.
  void ShowLoadingThenNavigate(int32_t width, int32_t height,
                               std::u16string_view address,
                               const Bstr& post_data);
  void SetTitleMargin(const TitleMargin& margin) { title_margin_ = margin; }
  void SetMouseWheel(bool enabled) { mouse_wheel_enabled_ = enabled; }
  // Shows and activates the window when hidden / hides it when shown.
  void Show(bool show);

  // The message hook's work for the active popup (see header comment).
  // Only messages for this popup's windows are touched.
  HookChain FilterHookMessage(Message& message);

  // --- State ---
  Hwnd hwnd() const { return hwnd_; }
  bool floating() const { return floating_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool first_show_pending() const { return first_show_pending_; }
  const TitleMargin& title_margin() const { return title_margin_; }
  bool mouse_wheel_enabled() const { return mouse_wheel_enabled_; }
  bool loading_picture_shown() const { return loading_picture_shown_; }
  const std::u16string& target_address() const { return target_address_; }
  const std::u16string& opener_address() const { return opener_address_; }
  ComPtr<IWebBrowser> web_browser() const { return web_browser_; }
  // The hosted control (null before Create).
  HostedBrowser* hosted_browser() const { return hosted_.get(); }
  // The drag area in screen coordinates (empty without a window).
  Rect TitleArea();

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
  void OnDestroy();
  void CenterOverOwner();
  void FitWindowToClient(Size client);
  // The client-area resize: keeps the centre, clamps, repaints.
  void ResizeClient(int32_t width, int32_t height);
  void SwitchBackFromLoadingPicture();
  bool IsHostedBrowser(IWebBrowser* browser) const;
  WindowManager& windows() { return env_.desktop.windows(); }

  PopupEnvironment env_;
  std::u16string target_address_;
  int32_t width_;
  int32_t height_;
  bool floating_;
  bool first_show_pending_ = true;
  TitleMargin title_margin_;
  bool mouse_wheel_enabled_ = false;
  bool loading_picture_shown_ = false;
  ComPtr<IWebBrowser> web_browser_;
  bool in_place_active_ = false;
  std::u16string opener_address_;
  PopupOwner* owner_ = nullptr;

  Hwnd hwnd_;
  Hwnd owner_window_;
  Hwnd picture_;
  std::unique_ptr<HostedBrowser> hosted_;
  uint32_t sink_cookie_ = 0;
};

}  // namespace corvane

#endif  // CORE_POPUP_POPUP_DIALOG_H_
