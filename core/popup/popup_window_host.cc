/*
 * Holds at most one popup dialog for an add-on object and forwards the add-on's requests to it.
 * Open first closes any earlier popup, creates the dialog owned by the tab's frame window and, for
 * floating popups, records the opener's URL and moves the window. Every other request returns
 * S_FALSE when no popup is held. ClosePopup destroys the window and detaches the owner, and the
 * destructor calls it too.
 */
#include "core/popup/popup_window_host.h"

#include <optional>
#include <utility>

#include "platform/api/window/hosted_browser.h"

namespace corvane {

PopupWindowHost::PopupWindowHost(const PopupEnvironment& env, PopupOwner& owner)
    : env_(env), owner_(owner) {}

PopupWindowHost::~PopupWindowHost() { ClosePopup(); }

// Returns an empty Hwnd when the owner has no browser or get_HWND fails, so the popup is then
// created without an owner window.
Hwnd PopupWindowHost::FrameWindow() {
  ComPtr<IWebBrowser> browser = owner_.PopupTabBrowser();
  WindowId frame = 0;
  if (!browser || Failed(browser->get_HWND(&frame))) return Hwnd{};
  return HwndFromWindowId(frame);
}

HRESULT PopupWindowHost::OpenPopup(std::u16string_view address, int32_t width,
                                   int32_t height) {
  return Open(nullptr, address, width, height, /*floating=*/false);
}

HRESULT PopupWindowHost::OpenFloatingPopup(IHtmlDocument* opener,
                                           std::u16string_view address,
                                           int32_t width, int32_t height) {
  return Open(opener, address, width, height, /*floating=*/true);
}

HRESULT PopupWindowHost::Open(IHtmlDocument* opener,
                              std::u16string_view address, int32_t width,
                              int32_t height, bool floating) {
  ClosePopup();
  const Hwnd frame = FrameWindow();
  ComPtr<CPopupDialog> popup = MakeComObject<CPopupDialog>(
      env_, std::u16string(address), width, height, floating);
  // On failure popup_ stays empty, having been cleared by ClosePopup above, and the local
  // reference is the only one released.
  if (!popup->Create(frame)) return E_FAIL;
  popup_ = popup;
  popup->SetOwner(&owner_);
  // Captioned popups keep the placement Create gave them; only floating ones are moved below.
  if (!floating) return S_OK;

  if (opener) {
    Bstr url;
    if (Succeeded(opener->get_URL(&url))) popup->set_opener_address(url.str());
  }
  WindowManager& windows = env_.desktop.windows();
  const std::optional<Rect> frame_rect =
      frame ? windows.GetWindowRect(frame) : std::nullopt;
  const std::optional<Rect> current = windows.GetWindowRect(popup->hwnd());
  const Size size{width, height};
  Rect place;
  // A frame narrower than one and a half times the requested width puts the popup beside the
  // cursor, offset by 10 pixels. For width 398, 1.5 x 398 = 597, so a frame 596 wide or less takes
  // this branch; the test fixture's frame is 1000 wide and takes the centred one.
  if (frame_rect && frame_rect->width() < static_cast<int32_t>(1.5 * width)) {
    const Point cursor = env_.desktop.input().GetCursorPos();
    place = Rect::FromOriginSize({cursor.x + 10, cursor.y + 10}, size);
  } else if (current) {
    // The requested size around the centre the window was given.
    place =
        Rect::FromOriginSize({current->left + (current->width() - width) / 2,
                              current->top + (current->height() - height) / 2},
                             size);
  } else {
    // With neither rect there is nothing to place by, so the window stays where Create put it.
    return S_OK;
  }
  popup->PlaceAt(place);
  return S_OK;
}

HRESULT PopupWindowHost::ResizeClientArea(int32_t width, int32_t height) {
  if (!popup_) return S_FALSE;
  popup_->ResizeClientArea(width, height);
  return S_OK;
}

HRESULT PopupWindowHost::NavigatePopup(std::u16string_view address) {
  if (!popup_) return S_FALSE;
  popup_->Navigate(address);
  return S_OK;
}

HRESULT PopupWindowHost::ShowLoadingThenNavigate(int32_t width, int32_t height,
                                                 std::u16string_view address,
                                                 const Bstr& post_data) {
  if (!popup_) return S_FALSE;
  popup_->ShowLoadingThenNavigate(width, height, address, post_data);
  return S_OK;
}

HRESULT PopupWindowHost::SetTitleMargin(int32_t left, int32_t top,
                                        int32_t right, int32_t height) {
  if (!popup_) return S_FALSE;
  popup_->SetTitleMargin(TitleMargin{left, top, right, height});
  return S_OK;
}

HRESULT PopupWindowHost::SetMouseWheel(int32_t enable) {
  if (!popup_) return S_FALSE;
  // Any nonzero value enables the wheel, so 7 acts like 1.
  popup_->SetMouseWheel(enable != 0);
  return S_OK;
}

HRESULT PopupWindowHost::ClosePopup() {
  if (!popup_) return S_FALSE;
  // Moving out of popup_ empties the slot before DestroyWindow runs, so calls made while the
  // window is being destroyed see no popup; the local ComPtr keeps the dialog alive until its
  // owner is detached.
  ComPtr<CPopupDialog> popup = std::move(popup_);
  popup->DestroyWindow();
  popup->SetOwner(nullptr);
  return S_OK;
}

HRESULT PopupWindowHost::ShowPopup(bool show) {
  if (!popup_) return S_FALSE;
  popup_->Show(show);
  return S_OK;
}

}  // namespace corvane
