/*
 * Implements reference counting and interface lookup for the test site. The service accessors are
 * inline in the class.
 */
#include "platform/memory/addon_host/memory_addon_host.h"

namespace corvane {

ComPtr<CMemoryAddonHost> CMemoryAddonHost::Make(
    const MemoryAddonHostParts& parts, ComPtr<IWebBrowser> browser) {
  return ComPtr<CMemoryAddonHost>(
      new CMemoryAddonHost(parts, std::move(browser)));
}

HRESULT CMemoryAddonHost::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IUnknown::kIid || iid == IAddonHost::kIid) {
    *out = static_cast<IAddonHost*>(this);
    AddRef();
    return S_OK;
  }
  // The browser answers this query itself, so the caller receives the browser's reference. Without
  // a browser the query gives E_NOINTERFACE.
  if (iid == IWebBrowser::kIid && browser_) {
    return browser_->QueryInterface(iid, out);
  }
  return E_NOINTERFACE;
}

uint32_t CMemoryAddonHost::AddRef() {
  return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CMemoryAddonHost::Release() {
  const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  // acq_rel makes other holders' earlier writes visible before the last release deletes the site.
  if (left == 0) delete this;
  return left;
}

}  // namespace corvane
