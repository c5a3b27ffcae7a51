/*
 * Shows a service page in a captionless popup dialog. Create makes the window. WM_INITDIALOG sizes
 * it to the loading picture, creates a hidden hosted browser, binds the page's external object to
 * the container and starts navigation. DocumentComplete then swaps the picture for the page once
 * the view's own UI handler is in place. window_ref_ keeps the object alive from Create until
 * WM_NCDESTROY, and handlers take a local reference while they run. The key hook is present only
 * while the dialog is active and the control is in-place active. After the grace timer, activation
 * passing to the parent closes the dialog when auto-close is set.
 */
#include "signin/main_view_dialog.h"

#include <algorithm>
#include <utility>

#include "core/popup/fit_hosted_control.h"
#include "core/popup/hosted_dialog_hook.h"
#include "core/popup/loading_picture.h"
#include "platform/api/page/html_document.h"
#include "signin/web_view_container_external.h"

namespace corvane {
namespace {

// A popup dialog without caption.
constexpr uint32_t kDialogStyle = WS_POPUP | DS_SETFONT;

// The view's document UI handler: no context menu; everything else is the
// host's own handler's business.
class CViewUiHandler : public ComClass<CViewUiHandler, IDocHostUiHandler> {
 public:
  // Wraps the host's original handler. Calls other than ShowContextMenu go to it, with fixed
  // answers when there is none.
  explicit CViewUiHandler(ComPtr<IDocHostUiHandler> host_handler)
      : host_(std::move(host_handler)) {}

  // Answering S_OK claims the menu as handled, which is what keeps it from appearing.
  HRESULT ShowContextMenu(uint32_t, Point, IUnknown*) override { return S_OK; }
  HRESULT GetHostInfo(uint32_t* flags) override {
    if (!host_) return E_NOTIMPL;
    return host_->GetHostInfo(flags);
  }
  HRESULT GetExternal(ComPtr<IDispatch>* out) override {
    if (!host_) {
      // With no host handler, the out-parameter is nulled rather than left unset, and S_FALSE is
      // returned.
      if (out) *out = nullptr;
      return S_FALSE;
    }
    return host_->GetExternal(out);
  }
  HRESULT TranslateAccelerator(const Message& message) override {
    if (!host_) return S_FALSE;
    return host_->TranslateAccelerator(message);
  }

 private:
  ComPtr<IDocHostUiHandler> host_;
};

}  // namespace

CMainViewDialog::CMainViewDialog(const ViewWindowEnvironment& env,
                                 IWebViewContainer* container,
                                 std::u16string view_address, int32_t caller)
    : env_(env),
      container_(container),
      view_address_(std::move(view_address)),
      caller_(caller),
      hook_(env_.desktop.windows()) {}

void CMainViewDialog::FinalRelease() {
  RemoveHook();
  hosted_.reset();
}

bool CMainViewDialog::Create(Hwnd parent) {
  // A second call keeps the existing window. A parent that is no longer a window is dropped, so
  // the dialog becomes ownerless instead of failing.
  if (hwnd_) return true;
  if (parent && !windows().IsWindow(parent)) parent = Hwnd{};
  parent_ = parent;
  WindowParams params;
  params.class_name = u"#32770";
  params.style = kDialogStyle;
  params.rect = Rect::FromOriginSize({0, 0}, kDialogClientSize);
  params.owner = parent;
  params.dialog = true;
  params.proc = [this](const Message& message) { return OnMessage(message); };
  // Taken before CreateWindow so that it already holds if messages arrive while the window is
  // being made. WM_NCDESTROY releases it.
  window_ref_ = ComPtr<CMainViewDialog>(this);
  const Hwnd created = windows().CreateWindow(std::move(params));
  if (!created) {
    // On failure the self-reference is dropped again, so a window that never existed does not keep
    // the object alive.
    hwnd_ = Hwnd{};
    window_ref_ = nullptr;
    return false;
  }
  hwnd_ = created;
  return true;
}

void CMainViewDialog::Show() {
  if (hwnd_) windows().ShowWindow(hwnd_, ShowCommand::kShow);
}

void CMainViewDialog::DestroyWindow() {
  if (hwnd_ && windows().IsWindow(hwnd_)) windows().DestroyWindow(hwnd_);
}

void CMainViewDialog::PostClose() {
  if (hwnd_) windows().PostMessage(hwnd_, kCloseMessage, 0, 0);
}

std::optional<LRESULT> CMainViewDialog::OnMessage(const Message& message) {
  // A handler may drop the last outside reference; stay until it is done.
  ComPtr<CMainViewDialog> self(this);
  switch (message.message) {
    case WM_INITDIALOG:
      OnInitDialog(message.hwnd);
      return 1;
    case WM_ACTIVATE:
      OnActivate(message);
      return 0;
    case WM_TIMER:
      // Only the grace timer is acted on; any other timer id is swallowed.
      if (message.wparam == kGraceTimerId) OnGraceTimer();
      return 0;
    case WM_CLOSE:
    case kCloseMessage:
      windows().DestroyWindow(message.hwnd);
      return 0;
    case WM_COMMAND:
      // Esc and Enter reach the page, not the dialog.
      return 0;
    case WM_SIZE:
      FitHostedControl(windows(), hosted_.get(), message.lparam);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_NCDESTROY:
      // The last message for the window. Clearing hwnd_ turns later calls into no-ops. Dropping
      // window_ref_ may release the object, which the local self keeps alive until return. nullopt
      // leaves default processing to run.
      hwnd_ = Hwnd{};
      window_ref_ = nullptr;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void CMainViewDialog::OnInitDialog(Hwnd hwnd) {
  // Stored here too, since this message can arrive before Create has stored the handle.
  hwnd_ = hwnd;
  // Starts the grace period; until it ends, deactivation never closes the dialog.
  windows().SetTimer(hwnd, kGraceTimerId, kGracePeriodMs);

  // The loading picture sets the size; the page waits hidden behind it.
  const std::optional<Rect> window = windows().GetWindowRect(hwnd);
  const std::optional<Rect> client = windows().GetClientRect(hwnd);
  if (window && client) {
    // The new size is the picture size plus the frame. For example, a 410×310 window around a
    // 400×300 client adds 10×10 to the picture.
    const Size size{
        kLoadingPictureSize.width + window->width() - client->width(),
        kLoadingPictureSize.height + window->height() - client->height()};
    windows().MoveWindow(hwnd, Rect::FromOriginSize(window->origin(), size),
                         false);
  }
  WindowParams picture;
  picture.class_name = u"Static";
  picture.style = WS_CHILD | WS_VISIBLE;
  picture.rect = Rect::FromOriginSize({0, 0}, kLoadingPictureSize);
  picture.parent = hwnd;
  picture.control_id = kPictureControlId;
  picture_ = windows().CreateWindow(std::move(picture));

  // Read after the resize, so the browser fills the picture-sized client area while it waits
  // hidden.
  const Rect area = windows().GetClientRect(hwnd).value_or(Rect{});
  hosted_ = env_.browsers.CreateHostedBrowser(hwnd, kBrowserControlId, area);
  if (hosted_) {
    windows().ShowWindow(hosted_->window(), ShowCommand::kHide);
    web_browser_ = hosted_->browser();
    if (container_) {
      hosted_->SetExternalDispatch(CPageBoundExternal::ForServicePage(
          ComPtr<IDispatch>(container_), web_browser_, env_.service));
    }
    hosted_->SetDocHostFlags(kDocHostFlags);
  }
  // A failed Advise leaves the cookie at 0, which OnDestroy reads as nothing to unadvise.
  if (web_browser_ && Failed(web_browser_->Advise(this, &sink_cookie_))) {
    sink_cookie_ = 0;
  }
  if (web_browser_) {
    web_browser_->Navigate2(view_address_, Bstr::Null());
    // The hook needs an in-place active object. in_place_active_ lets OnActivate reinstall the
    // hook later.
    if (hosted_->HasInPlaceActiveObject()) {
      in_place_active_ = true;
      InstallHook();
    }
  }
  Center();
}

// Centres over the parent when it is visible and not minimised; otherwise it centres over the work
// area of the monitor under the dialog, falling back to the screen rect when that area is empty.
// The result is then clamped into the work area. For example, over a parent spanning 0..800, a
// 400-wide dialog gets left = 0 + (800 − 400) / 2 = 200.
void CMainViewDialog::Center() {
  const std::optional<Rect> window = windows().GetWindowRect(hwnd_);
  if (!window) return;
  std::optional<Rect> over;
  if (parent_ && windows().IsWindowVisible(parent_) &&
      (windows().GetStyle(parent_) & WS_MINIMIZE) == 0) {
    over = windows().GetWindowRect(parent_);
  }
  Display& display = env_.desktop.display();
  Rect work = CMonitor(display, env_.screen, over ? *over : *window).WorkArea();
  if (work.IsEmpty()) work = env_.screen.Get(display);
  const Rect reference = over ? *over : work;
  const Rect centred = Rect::FromOriginSize(
      {reference.left + (reference.width() - window->width()) / 2,
       reference.top + (reference.height() - window->height()) / 2},
      window->size());
  windows().MoveWindow(hwnd_, ClampToArea(centred, work), false);
}

void CMainViewDialog::OnActivate(const Message& message) {
  // Any activation state other than WA_INACTIVE counts as active.
  active_ = LoWord(message.wparam) != WA_INACTIVE;
  if (active_) {
    // Back in front: the page gets its Tab key again.
    if (in_place_active_) InstallHook();
    return;
  }
  RemoveHook();
  // Closing on deactivation needs three things: the grace period over, auto-close on, and
  // activation moving to the parent itself, whose handle arrives in lparam.
  if (grace_over_ && auto_close_ && parent_ &&
      HwndFromParam(message.lparam) == parent_) {
    windows().PostMessage(message.hwnd, WM_CLOSE, 0, 0);
  }
}

void CMainViewDialog::OnGraceTimer() {
  grace_over_ = true;
  // Covers the parent having taken activation during the grace period, when OnActivate could not
  // close yet.
  if (!active_ && auto_close_ && parent_ &&
      windows().GetActiveWindow() == parent_) {
    windows().PostMessage(hwnd_, WM_CLOSE, 0, 0);
  }
}

void CMainViewDialog::OnDestroy() {
  RemoveHook();
  if (hosted_) hosted_->SetExternalDispatch(nullptr);
  if (web_browser_ && sink_cookie_ != 0) {
    // The cookie is zeroed before Unadvise, so a second destroy finds nothing left to unadvise.
    const uint32_t cookie = std::exchange(sink_cookie_, 0);
    web_browser_->Unadvise(cookie);
  }
}

bool CMainViewDialog::Resize(int32_t width, int32_t height) {
  if (!hwnd_) return false;
  const std::optional<Rect> window = windows().GetWindowRect(hwnd_);
  const std::optional<Rect> client = windows().GetClientRect(hwnd_);
  if (!window || !client) return false;
  double zoom = 1.0;
  if (std::optional<int32_t> percent = GetOpticalZoom(web_browser_.get())) {
    // Optical zoom is in percent and scales the requested client size. For example, at 125 a width
    // of 400 becomes 500 plus the frame width.
    zoom = *percent / 100.0;
  }
  const int32_t new_height = static_cast<int32_t>(zoom * height) +
                             (window->height() - client->height());
  const int32_t new_width =
      static_cast<int32_t>(width * zoom) + (window->width() - client->width());
  int32_t top = window->top;
  int32_t left = window->left;
  // The window grows about its centre, but the upward shift is capped at the current top. With top
  // 20 and a growth of 100, it moves up by 20, not 50. Left has no such cap.
  top -= std::min(top, (new_height - window->height()) / 2);
  left -= (new_width - window->width()) / 2;
  windows().MoveWindow(
      hwnd_, Rect::FromOriginSize({left, top}, {new_width, new_height}), true);
  return true;
}

// --- Message hook ---

void CMainViewDialog::InstallHook() {
  hook_.Install(
      [this](Message& message) { return FilterHookMessage(message); });
}

void CMainViewDialog::RemoveHook() { hook_.Remove(); }

HookChain CMainViewDialog::FilterHookMessage(Message& message) {
  // Only messages that IsDialogWindow ties to this dialog are filtered; the chain continues in
  // every case.
  if (!hwnd_ || !hosted_ || !IsDialogWindow(windows(), hwnd_, message.hwnd)) {
    return HookChain::kCallNext;
  }
  ComPtr<CMainViewDialog> self(this);
  FilterHostedPageKeys(*hosted_, message, /*wheel_enabled=*/false);
  return HookChain::kCallNext;
}

// --- Browser events ---

bool CMainViewDialog::IsHostedBrowser(IWebBrowser* browser) const {
  // Compared by COM identity, so events from any other browser are ignored.
  return browser && web_browser_ && IsSameObject(browser, web_browser_.get());
}

void CMainViewDialog::NotifyContainer(int32_t code) {
  if (container_) container_->NotifyDone(code);
}

// These events need no action in this view.
void CMainViewDialog::BeforeNavigate2(IWebBrowser*, const Variant&, const Bstr&,
                                      bool*) {}
void CMainViewDialog::NavigateComplete2(IWebBrowser*, const Variant&) {}
void CMainViewDialog::DownloadComplete() {}
void CMainViewDialog::WindowStateChanged(uint32_t, uint32_t) {}
void CMainViewDialog::OnQuit() {}

void CMainViewDialog::DocumentComplete(IWebBrowser* browser, const Variant&) {
  if (!IsHostedBrowser(browser) || !hwnd_) return;
  ComPtr<CMainViewDialog> self(this);
  ComPtr<IHtmlDocument> document;
  bool installed = false;
  if (web_browser_->get_Document(&document) == S_OK && document) {
    ComPtr<IDocHostUiHandler> current = hosted_->GetUiHandler();
    // A later page finds the view's own handler in place: it keeps
    // forwarding to the host's handler underneath.
    if (!own_ui_handler_ || !IsSameObject(current, own_ui_handler_)) {
      host_ui_handler_ = current;
      // The current handler is wrapped once. A null current handler leaves no own handler, so
      // installation fails and the container is told.
      own_ui_handler_ = current ? ComPtr<IDocHostUiHandler>(
                                      MakeComObject<CViewUiHandler>(current))
                                : nullptr;
    }
    if (own_ui_handler_) {
      installed = Succeeded(hosted_->SetUiHandler(own_ui_handler_));
    }
  }
  // Failing to read the document or set the handler keeps the picture showing and reports
  // kUiHandlerFailed.
  if (!installed) {
    NotifyContainer(kUiHandlerFailed);
    return;
  }
  page_shown_ = true;
  // Shows the page without taking activation away from whichever window holds it.
  windows().ShowWindow(hosted_->window(), ShowCommand::kShowNoActivate);
  if (picture_) windows().ShowWindow(picture_, ShowCommand::kHide);
}

void CMainViewDialog::NavigateError(IWebBrowser* browser, const Variant&,
                                    const Variant&, int32_t, bool* cancel) {
  if (!IsHostedBrowser(browser) || !hwnd_) return;
  ComPtr<CMainViewDialog> self(this);
  // Cancelling keeps the control from going on with the failed navigation. The message box is
  // owned by the dialog, and the container then learns of the failure.
  if (cancel) *cancel = true;
  MessageBoxRequest box;
  box.owner = hwnd_;
  box.text = kErrorText;
  box.caption = kErrorCaption;
  box.buttons = MessageBoxButtons::kOk;
  env_.desktop.message_boxes().Show(box);
  NotifyContainer(kNavigationFailed);
}

void CMainViewDialog::WindowClosing(bool, bool* cancel) {
  if (!hwnd_) return;
  // The page asked to close: the view goes, the control stays ours until
  // then.
  if (cancel) *cancel = true;
  windows().PostMessage(hwnd_, WM_CLOSE, 0, 0);
}

}  // namespace corvane
