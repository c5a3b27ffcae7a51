// PopupOwner: what a popup window needs of the add-on object that owns it
// (the add-on's script interface as the hosted page's window.external, and
// the tab's browser whose frame window the popup belongs to).
//
// Implemented by the add-on object, which outlives its popup. Called on the
// tab's thread only.
#ifndef CORE_POPUP_POPUP_OWNER_H_
#define CORE_POPUP_POPUP_OWNER_H_

#include "base/com/unknown.h"
#include "base/com/variant.h"
#include "platform/api/page/web_browser.h"

namespace corvane {

class PopupOwner {
 public:
  // The object the hosted page reaches as window.external; null for none.
  virtual ComPtr<IDispatch> PopupExternal() = 0;
  // The tab's top-level browser; its frame window (get_HWND) owns the
  // popup. Null when the add-on has no browser (the popup then has no
  // owner window).
  virtual ComPtr<IWebBrowser> PopupTabBrowser() = 0;

 protected:
  ~PopupOwner() = default;
};

}  // namespace corvane

#endif  // CORE_POPUP_POPUP_OWNER_H_
