// TabWindowTree: the windows a browser tab has on its desktop, as the
// add-ons find them under a browser: the frame window (class "IEFrame",
// top-level, covering the screen's work area), its document view child
// ("Shell DocObject View", the tab window) and that view's document window
// ("Internet Explorer_Server", the content window), which takes keyboard
// messages and passes them to the tab's page as posted keys.
//
// The frame is a model window only: no Chromium window mirrors it (the
// tab's own Chromium window is the one people see). It is made the active
// window, as a browser window is while its user works in it.
//
// Ownership: the tab's thread makes it on its desktop after the page model
// and before the add-ons are sited, and destroys it after they are
// released; the window manager and the page model's browser outlive it.
// Threads: the tab's thread.
#ifndef BROWSER_HOST_TAB_WINDOW_TREE_H_
#define BROWSER_HOST_TAB_WINDOW_TREE_H_

#include "base/com/unknown.h"
#include "platform/api/page/web_browser.h"
#include "platform/api/window/window_manager.h"
#include "platform/api/window/window_system.h"

namespace corvane {

inline constexpr char16_t kTabFrameClass[] = u"IEFrame";
inline constexpr char16_t kTabViewClass[] = u"Shell DocObject View";
inline constexpr char16_t kTabDocumentClass[] = u"Internet Explorer_Server";

class TabWindowTree {
 public:
  // Makes the three windows on `desktop`; keys posted to the document
  // window go to `browser` (PostKeyMessage).
  TabWindowTree(WindowSystem& desktop, ComPtr<IWebBrowser> browser);
  ~TabWindowTree();
  TabWindowTree(const TabWindowTree&) = delete;
  TabWindowTree& operator=(const TabWindowTree&) = delete;

  Hwnd frame() const { return frame_; }
  Hwnd view() const { return view_; }
  Hwnd document_window() const { return document_; }

 private:
  std::optional<LRESULT> OnDocumentMessage(const Message& message);

  WindowManager& windows_;
  ComPtr<IWebBrowser> browser_;
  Hwnd frame_;
  Hwnd view_;
  Hwnd document_;
};

}  // namespace corvane

#endif  // BROWSER_HOST_TAB_WINDOW_TREE_H_
