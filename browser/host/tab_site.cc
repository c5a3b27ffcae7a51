/*
 * Builds tab sites and counts their references: the count starts at zero, and Release deletes the
 * object when it brings the count back to zero.
 */
#include "browser/host/tab_site.h"

namespace corvane {

ComPtr<CTabSite> CTabSite::Make(HostServices& services, TabParts parts,
                                ComPtr<IWebBrowser> browser) {
  return ComPtr<CTabSite>(new CTabSite(services, parts, std::move(browser)));
}

HRESULT CTabSite::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Out is cleared first, so every failure leaves it null.
  if (iid == IUnknown::kIid || iid == IAddonHost::kIid) {
    *out = static_cast<IAddonHost*>(this);
    AddRef();
    return S_OK;
  }
  // IWebBrowser is forwarded to the tab's browser and fails once DropBrowser has cleared it.
  if (iid == IWebBrowser::kIid && browser_) {
    return browser_->QueryInterface(iid, out);
  }
  return E_NOINTERFACE;
}

uint32_t CTabSite::AddRef() {
  return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CTabSite::Release() {
  const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

}  // namespace corvane
