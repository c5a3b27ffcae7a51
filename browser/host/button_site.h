// CButtonSite: the site a tab hands a toolbar button it presses. A browser
// button reaches its tab through the site: IServiceProvider answers the
// shell browser (SID_SShellBrowser) as IOleWindow with the tab's window —
// the window the tab's browser reports as its tab window, so the button
// finds the add-on object registered under it — and the site is the
// browser's command target (IOleCommandTarget; the browser runs no
// commands for a button, so both methods do nothing).
//
// Ownership: reference-counted (MakeComObject); the tab makes one per
// press. Threads: the tab's.
#ifndef BROWSER_HOST_BUTTON_SITE_H_
#define BROWSER_HOST_BUTTON_SITE_H_

#include "base/com/com_object.h"
#include "platform/api/page/shell_browser.h"

namespace corvane {

// The shell browser's window of a tab.
class CShellBrowserWindow : public ComClass<CShellBrowserWindow, IOleWindow> {
 public:
  explicit CShellBrowserWindow(WindowId window) : window_(window) {}
  HRESULT GetWindow(WindowId* out) override;

 private:
  WindowId window_;
};

class CButtonSite
    : public ComClass<CButtonSite, IServiceProvider, IOleCommandTarget> {
 public:
  // `tab_window`: the tab's window (IWebBrowser::get_TabWindow).
  explicit CButtonSite(WindowId tab_window);

  HRESULT QueryService(const Guid& service, const IID& iid,
                       void** out) override;
  HRESULT QueryStatus(const Guid* group,
                      std::span<OleCommand> commands) override;
  HRESULT Exec(const Guid* group, uint32_t id, uint32_t options,
               const Variant* in, Variant* out) override;

 private:
  ComPtr<CShellBrowserWindow> shell_browser_;
};

}  // namespace corvane

#endif  // BROWSER_HOST_BUTTON_SITE_H_
