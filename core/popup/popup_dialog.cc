/*
 * Runs one popup window. Create builds a hidden dialog whose messages go to OnMessage; at
 * WM_INITDIALOG it adds the picture control and the hosted browser, becomes the browser's event
 * sink, starts the first navigation and centres the window. Later moves and resizes go through
 * ClampToWorkArea. The first DocumentComplete shows the window, close requests and navigation
 * errors post kHideMessage, and a completed page swaps out the loading picture that
 * ShowLoadingThenNavigate put in. OnDestroy disconnects the sink and the hook held through the
 * module state.
 */
#include "core/popup/popup_dialog.h"

#include <optional>
#include <utility>

#include "core/popup/fit_hosted_control.h"
#include "core/popup/hosted_dialog_hook.h"
#include "core/popup/loading_picture.h"
#include "platform/api/page/html_document.h"

namespace corvane {
namespace {

// Styles of the dialog template: caption and system menu, not visible.
constexpr uint32_t kDialogStyle = WS_CAPTION | WS_SYSMENU | DS_SETFONT;
constexpr uint32_t kDialogExStyle =
    WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
// What a floating popup drops from them.
constexpr uint32_t kFloatingRemovedStyle =
    WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
// A floating popup clears these bits after creation, leaving no caption, system menu or sizing
// frame; this is why it needs the title-area drag in FilterHookMessage.
constexpr uint32_t kFloatingRemovedExStyle =
    WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME;

}  // namespace

CPopupDialog::CPopupDialog(const PopupEnvironment& env,
                           std::u16string target_address, int32_t width,
                           int32_t height, bool floating)
    : env_(env),
      target_address_(std::move(target_address)),
      width_(width),
      height_(height),
      floating_(floating) {}

void CPopupDialog::FinalRelease() {
  // The sink holds a reference while connected, so the window is normally
  // gone by now; this covers a window whose creation never completed.
  env_.module.ClearIfActive(this);
  env_.module.ReleaseHook(this);
  hosted_.reset();
}

bool CPopupDialog::Create(Hwnd owner_window) {
  // Calling Create again while a window exists does nothing and reports success.
  if (hwnd_) return true;
  // An owner handle that no longer names a window is dropped, so the popup becomes unowned instead
  // of failing to be created.
  if (owner_window && !windows().IsWindow(owner_window)) owner_window = Hwnd{};
  owner_window_ = owner_window;
  WindowParams params;
  params.class_name = u"#32770";
  params.title = kCaption;
  params.style = kDialogStyle;
  params.ex_style = kDialogExStyle;
  params.rect = Rect::FromOriginSize({0, 0}, kDialogClientSize);
  params.owner = owner_window;
  params.dialog = true;
  // Every message for the dialog goes through OnMessage. A nullopt result means OnMessage did not
  // handle it.
  params.proc = [this](const Message& message) { return OnMessage(message); };
  const Hwnd created = windows().CreateWindow(std::move(params));
  if (!created) {
    hwnd_ = Hwnd{};
    return false;
  }
  hwnd_ = created;
  return true;
}

void CPopupDialog::DestroyWindow() {
  if (hwnd_ && windows().IsWindow(hwnd_)) windows().DestroyWindow(hwnd_);
}

void CPopupDialog::SetOwner(PopupOwner* owner) {
  owner_ = owner;
  if (hosted_) {
    hosted_->SetExternalDispatch(owner ? owner->PopupExternal() : nullptr);
  }
}

std::optional<LRESULT> CPopupDialog::OnMessage(const Message& message) {
  // Handlers may end the last outside reference (a script closing the
  // popup from a nested loop); stay alive until the message is done.
  ComPtr<CPopupDialog> self(this);
  switch (message.message) {
    case WM_INITDIALOG:
      OnInitDialog(message.hwnd);
      return 1;
    // Closing only hides the popup. Posting the private message defers the hide until the current
    // message has returned.
    case WM_CLOSE:
      windows().PostMessage(message.hwnd, kHideMessage, 0, 0);
      return 0;
    case kHideMessage:
      windows().ShowWindow(message.hwnd, ShowCommand::kHide);
      return 0;
    // The module state records which popup is active; only that popup gets the hook's messages
    // through FilterHookMessage.
    case WM_ACTIVATE:
      if (LoWord(message.wparam) != WA_INACTIVE) {
        env_.module.SetActive(this);
      } else {
        env_.module.ClearIfActive(this);
      }
      return 0;
    // Returning 1 reports the background as erased, so no default erase happens under the child
    // windows.
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      // The hosted control is refitted to the new client size carried in lparam.
      FitHostedControl(windows(), hosted_.get(), message.lparam);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    // Clearing hwnd_ here turns every later hwnd_ guard (Show, PlaceAt, the browser events) into a
    // no-op once the window is gone.
    case WM_NCDESTROY:
      hwnd_ = Hwnd{};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void CPopupDialog::OnInitDialog(Hwnd hwnd) {
  // hwnd_ is set here because FitWindowToClient and CenterOverOwner below read it, and Create
  // assigns it only after CreateWindow returns.
  hwnd_ = hwnd;
  FitWindowToClient(kDialogClientSize);

  // The picture control, hidden until a page is being loaded.
  WindowParams picture;
  picture.class_name = u"Static";
  picture.style = WS_CHILD;
  picture.rect = Rect::FromOriginSize({0, 0}, kLoadingPictureSize);
  picture.parent = hwnd;
  picture.control_id = kPictureControlId;
  picture_ = windows().CreateWindow(std::move(picture));

  const Rect client = windows().GetClientRect(hwnd).value_or(Rect{});
  hosted_ = env_.browsers.CreateHostedBrowser(hwnd, kBrowserControlId, client);
  if (hosted_) web_browser_ = hosted_->browser();
  // A failed Advise leaves the cookie at 0, which tells OnDestroy there is nothing to Unadvise.
  if (web_browser_ && Failed(web_browser_->Advise(this, &sink_cookie_))) {
    sink_cookie_ = 0;
  }

  if (floating_) {
    windows().SetStyle(hwnd, windows().GetStyle(hwnd) & ~kFloatingRemovedStyle);
    windows().SetExStyle(hwnd,
                         windows().GetExStyle(hwnd) & ~kFloatingRemovedExStyle);
  }

  if (web_browser_) {
    web_browser_->put_Width(width_);
    web_browser_->put_Height(height_);
    web_browser_->put_Visible(true);
    web_browser_->put_Silent(true);
    web_browser_->Navigate2(target_address_, Bstr::Null());
    // The hook is taken only when the hosted control has an in-place active object.
    // in_place_active_ gates FilterHookMessage the same way, so a popup without one never filters
    // messages.
    if (hosted_->HasInPlaceActiveObject()) {
      in_place_active_ = true;
      env_.module.SetActive(this);
      env_.module.AcquireHook(windows(), this);
    }
  }
  // Centring runs last, after FitWindowToClient has set the window size.
  CenterOverOwner();
}

void CPopupDialog::OnDestroy() {
  env_.module.ClearIfActive(this);
  env_.module.ReleaseHook(this);
  // The external object is the add-on; do not keep it past the window.
  if (hosted_) hosted_->SetExternalDispatch(nullptr);
  if (web_browser_ && sink_cookie_ != 0) {
    // Zeroing the cookie before Unadvise means a second pass through OnDestroy finds nothing left
    // to disconnect.
    const uint32_t cookie = std::exchange(sink_cookie_, 0);
    web_browser_->Unadvise(cookie);
  }
}

// The frame is the window size minus the client size, and it is added to the wanted client size.
// For example, a 300 x 200 window with a 284 x 161 client has a 16 x 39 frame, so a 355 x 390
// client needs a 371 x 429 window. The top-left corner stays where it is.
void CPopupDialog::FitWindowToClient(Size client) {
  const std::optional<Rect> window = windows().GetWindowRect(hwnd_);
  const std::optional<Rect> current = windows().GetClientRect(hwnd_);
  if (!window || !current) return;
  const Size size{client.width + window->width() - current->width(),
                  client.height + window->height() - current->height()};
  windows().MoveWindow(hwnd_, Rect::FromOriginSize(window->origin(), size),
                       false);
}

void CPopupDialog::CenterOverOwner() {
  const std::optional<Rect> window = windows().GetWindowRect(hwnd_);
  if (!window) return;
  // The work area belongs to the owner window's monitor, or to the popup's own monitor when there
  // is no owner rectangle. The popup is centred over the owner, or else over that work area.
  Display& display = env_.desktop.display();
  std::optional<Rect> over;
  if (owner_window_) over = windows().GetWindowRect(owner_window_);
  const Rect work =
      CMonitor(display, env_.screen, over ? *over : *window).WorkArea();
  const Rect reference = over ? *over : work;
  int32_t left = reference.left + (reference.width() - window->width()) / 2;
  int32_t top = reference.top + (reference.height() - window->height()) / 2;
  // Kept inside the work area, the top-left corner winning.
  if (left + window->width() > work.right) left = work.right - window->width();
  if (left < work.left) left = work.left;
  if (top + window->height() > work.bottom)
    top = work.bottom - window->height();
  if (top < work.top) top = work.top;
  windows().MoveWindow(hwnd_, Rect::FromOriginSize({left, top}, window->size()),
                       false);
}

void CPopupDialog::PlaceAt(const Rect& rect) {
  if (!hwnd_) return;
  const Rect clamped = ClampToWorkArea(env_.desktop.display(), env_.screen,
                                       rect, kWorkAreaInset);
  windows().MoveWindow(hwnd_, clamped, false);
}

// Keeps the window's centre: a window at left 100 and 371 wide, shrinking to 250 wide, moves to
// 100 + 121 / 2 = 160 before the clamp. The final true asks for a repaint.
void CPopupDialog::ResizeClient(int32_t width, int32_t height) {
  if (!hwnd_) return;
  const std::optional<Rect> window = windows().GetWindowRect(hwnd_);
  const std::optional<Rect> client = windows().GetClientRect(hwnd_);
  if (!window || !client) return;
  const Size size{width + window->width() - client->width(),
                  height + window->height() - client->height()};
  const Rect centred =
      Rect::FromOriginSize({window->left + (window->width() - size.width) / 2,
                            window->top + (window->height() - size.height) / 2},
                           size);
  windows().MoveWindow(hwnd_,
                       ClampToWorkArea(env_.desktop.display(), env_.screen,
                                       centred, kWorkAreaInset),
                       true);
}

// Unlike ResizeClient, this also stores the size, which is the size SwitchBackFromLoadingPicture
// returns to.
void CPopupDialog::ResizeClientArea(int32_t width, int32_t height) {
  ResizeClient(width, height);
  width_ = width;
  height_ = height;
}

void CPopupDialog::Navigate(std::u16string_view address) {
  if (web_browser_) web_browser_->Navigate2(address, Bstr::Null());
}

void CPopupDialog::ShowLoadingThenNavigate(int32_t width, int32_t height,
                                           std::u16string_view address,
                                           const Bstr& post_data) {
  width_ = width;
  height_ = height;
  loading_picture_shown_ = true;
  // The browser is hidden, the picture shown and the window shrunk to the picture's 230 x 85
  // client, while width_ and height_ keep the page size for the switch back.
  if (hosted_) windows().ShowWindow(hosted_->window(), ShowCommand::kHide);
  if (picture_) windows().ShowWindow(picture_, ShowCommand::kShowNoActivate);
  ResizeClient(kLoadingPictureSize.width, kLoadingPictureSize.height);
  if (web_browser_) web_browser_->Navigate2(address, post_data);
}

// Reverses ShowLoadingThenNavigate: shows the browser again, hides the picture and resizes to the
// stored page size.
void CPopupDialog::SwitchBackFromLoadingPicture() {
  loading_picture_shown_ = false;
  if (hosted_) {
    windows().ShowWindow(hosted_->window(), ShowCommand::kShowNoActivate);
  }
  if (picture_) windows().ShowWindow(picture_, ShowCommand::kHide);
  ResizeClient(width_, height_);
}

void CPopupDialog::Show(bool show) {
  if (!hwnd_) return;
  const bool visible = windows().IsWindowVisible(hwnd_);
  // Only a change of visibility acts, so showing a popup that is already visible does not activate
  // it again.
  if (show && !visible) {
    windows().ShowWindow(hwnd_, ShowCommand::kShow);
    windows().SetActiveWindow(hwnd_);
  } else if (!show && visible) {
    windows().ShowWindow(hwnd_, ShowCommand::kHide);
  }
}

Rect CPopupDialog::TitleArea() {
  if (!hwnd_) return Rect{};
  const std::optional<Rect> window = windows().GetWindowRect(hwnd_);
  if (!window) return Rect{};
  // With the default margin (0, 0, 36, 36) and a window at 100, 100, 500, 300, the drag area is
  // 100, 100, 464, 136.
  const int32_t top = window->top + title_margin_.top;
  return Rect{window->left + title_margin_.left, top,
              window->right - title_margin_.right, top + title_margin_.height};
}

HookChain CPopupDialog::FilterHookMessage(Message& message) {
  // Messages pass on untouched unless this popup has a window, an in-place active browser and a
  // hosted control, and the message is for one of its windows.
  if (!hwnd_ || !in_place_active_ || !hosted_) return HookChain::kCallNext;
  if (!IsDialogWindow(windows(), hwnd_, message.hwnd)) {
    return HookChain::kCallNext;
  }
  if (FilterHostedPageKeys(*hosted_, message, mouse_wheel_enabled_)) {
    return HookChain::kCallNext;
  }
  // A left click in a floating popup's title area is reposted as a caption click, so the window is
  // dragged as if by its caption. The original message becomes WM_NULL and the chain stops, so the
  // page never sees the click.
  if (message.message == WM_LBUTTONDOWN && floating_ &&
      TitleArea().ContainsStrictly(message.pt)) {
    windows().PostMessage(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION,
                          MakeLparam(message.pt.x, message.pt.y));
    message.message = WM_NULL;
    return HookChain::kStop;
  }
  return HookChain::kCallNext;
}

bool CPopupDialog::IsHostedBrowser(IWebBrowser* browser) const {
  // Only events from the hosted control itself, compared by object identity, are acted on.
  return browser && web_browser_ && IsSameObject(browser, web_browser_.get());
}

// These events need no handling.
void CPopupDialog::BeforeNavigate2(IWebBrowser*, const Variant&, const Bstr&,
                                   bool*) {}
void CPopupDialog::NavigateComplete2(IWebBrowser*, const Variant&) {}
void CPopupDialog::DownloadComplete() {}
void CPopupDialog::WindowStateChanged(uint32_t, uint32_t) {}
void CPopupDialog::OnQuit() {}

void CPopupDialog::DocumentComplete(IWebBrowser* browser, const Variant&) {
  if (!IsHostedBrowser(browser) || !hwnd_) return;
  // Showing the window or setting its text can run code that drops the last outside reference;
  // this reference keeps the object alive until the handler ends.
  ComPtr<CPopupDialog> self(this);
  if (first_show_pending_) {
    first_show_pending_ = false;
    windows().ShowWindow(hwnd_, ShowCommand::kShow);
  }
  ComPtr<IHtmlDocument> document;
  // When the document or its title cannot be read, the handler stops here, so the zoom, the title
  // and the switch back from the loading picture wait for a later DocumentComplete.
  if (web_browser_->get_Document(&document) != S_OK || !document) return;
  Bstr title;
  if (Failed(document->get_title(&title))) return;
  SetOpticalZoom(web_browser_.get(), 100);
  windows().SetWindowText(hwnd_, title.view());
  if (loading_picture_shown_) SwitchBackFromLoadingPicture();
}

void CPopupDialog::NavigateError(IWebBrowser* browser, const Variant&,
                                 const Variant&, int32_t, bool* cancel) {
  if (!IsHostedBrowser(browser) || !hwnd_) return;
  ComPtr<CPopupDialog> self(this);
  MessageBoxRequest box;
  box.owner = hwnd_;
  box.text = kErrorText;
  box.caption = kErrorCaption;
  box.buttons = MessageBoxButtons::kOk;
  // The error box is owned by the popup; after it closes, the navigation is cancelled and the
  // popup hidden.
  env_.desktop.message_boxes().Show(box);
  if (cancel) *cancel = true;
  // The box ran a nested loop: the window may be gone by now.
  if (hwnd_) windows().PostMessage(hwnd_, kHideMessage, 0, 0);
}

// The close is always refused: it is cancelled, the browser is told to quit and the window is only
// hidden by the posted message.
void CPopupDialog::WindowClosing(bool, bool* cancel) {
  if (!hwnd_) return;
  ComPtr<CPopupDialog> self(this);
  if (cancel) *cancel = true;
  if (web_browser_) web_browser_->Quit();
  windows().PostMessage(hwnd_, kHideMessage, 0, 0);
}

}  // namespace corvane
