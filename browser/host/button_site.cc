/*
 * Lets a pressed toolbar button reach its tab: QueryService answers only kSidShellBrowser, with an
 * object whose GetWindow returns the tab window, and returns E_NOINTERFACE otherwise; QueryStatus
 * and Exec accept every call and do nothing.
 */
#include "browser/host/button_site.h"

namespace corvane {

HRESULT CShellBrowserWindow::GetWindow(WindowId* out) {
  if (!out) return E_POINTER;
  *out = window_;
  return S_OK;
}

CButtonSite::CButtonSite(WindowId tab_window)
    : shell_browser_(MakeComObject<CShellBrowserWindow>(tab_window)) {}

HRESULT CButtonSite::QueryService(const Guid& service, const IID& iid,
                                  void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (service != kSidShellBrowser) return E_NOINTERFACE;
  return shell_browser_->QueryInterface(iid, out);
}

HRESULT CButtonSite::QueryStatus(const Guid*, std::span<OleCommand>) {
  return S_OK;
}

HRESULT CButtonSite::Exec(const Guid*, uint32_t, uint32_t, const Variant*,
                          Variant*) {
  return S_OK;
}

}  // namespace corvane
