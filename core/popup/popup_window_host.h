// PopupWindowHost: the add-on object's popup window slot and the
// operations its script methods drive: open a captioned or floating popup
// (closing any previous one), resize, navigate, show the loading picture
// then navigate, set the title margin and the wheel, show or hide with the
// tab, and close. At most one popup exists at a time.
//
// Every operation except the two openings does nothing and answers
// S_FALSE when there is no popup (the script methods answer S_OK either
// way). A popup whose window was destroyed with its owner window stays
// in the slot until ClosePopup or the next opening.
//
// Ownership: a member of the add-on object; it owns the popup (one
// reference) and closes it when destroyed. `owner` is the add-on object
// and outlives the host. Threads: the tab's window thread only.
#ifndef CORE_POPUP_POPUP_WINDOW_HOST_H_
#define CORE_POPUP_POPUP_WINDOW_HOST_H_

#include <cstdint>
#include <string_view>

#include "base/com/bstr.h"
#include "core/popup/popup_dialog.h"
#include "core/popup/popup_owner.h"
#include "platform/api/page/html_document.h"

namespace corvane {

class PopupWindowHost {
 public:
  PopupWindowHost(const PopupEnvironment& env, PopupOwner& owner);
  PopupWindowHost(const PopupWindowHost&) = delete;
  PopupWindowHost& operator=(const PopupWindowHost&) = delete;
  ~PopupWindowHost();

  // A captioned popup owned by the tab's frame window, navigating to
  // address; width and height go to the hosted browser. E_FAIL when no
  // window could be made (no popup is kept then).
  HRESULT OpenPopup(std::u16string_view address, int32_t width, int32_t height);
  // A floating popup; `opener` (may be null) is the page it was opened
  // from, whose address is recorded. Placed width x height at the cursor
  // (10 pixels right and below) when the frame window is narrower than
  // 1.5 x width, else centred over the frame window; either way kept 10
  // pixels inside the monitor's work area.
  HRESULT OpenFloatingPopup(IHtmlDocument* opener, std::u16string_view address,
                            int32_t width, int32_t height);
  HRESULT ResizeClientArea(int32_t width, int32_t height);
  HRESULT NavigatePopup(std::u16string_view address);
  HRESULT ShowLoadingThenNavigate(int32_t width, int32_t height,
                                  std::u16string_view address,
                                  const Bstr& post_data);
  HRESULT SetTitleMargin(int32_t left, int32_t top, int32_t right,
                         int32_t height);
  // Non-zero enables the wheel in the hosted page.
  HRESULT SetMouseWheel(int32_t enable);
  // Destroys the popup's window if it still exists and drops the popup.
  HRESULT ClosePopup();
  // The tab's window state changed: shown (true) or hidden.
  HRESULT ShowPopup(bool show);

  CPopupDialog* popup() const { return popup_.get(); }

 private:
  HRESULT Open(IHtmlDocument* opener, std::u16string_view address,
               int32_t width, int32_t height, bool floating);
  Hwnd FrameWindow();

  PopupEnvironment env_;
  PopupOwner& owner_;
  ComPtr<CPopupDialog> popup_;
};

}  // namespace corvane

#endif  // CORE_POPUP_POPUP_WINDOW_HOST_H_
