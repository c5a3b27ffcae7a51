/*
 * Implements the site-row slot and the host's toast operations. Request takes the slot's row,
 * applies the enable, same-key and SkipTime checks, destroys any previous toast, and creates a new
 * one at the rectangle ToastRect gives. The remaining methods forward to the current toast, if
 * there is one.
 */
#include "signin/toast_popup_host.h"

#include <utility>

#include "core/popup/monitor.h"

namespace corvane {

// A later Store overwrites a row that has not yet been taken.
void ToastEntrySlot::Store(const SiteEntry& entry) {
  MutexLock lock(mutex_);
  entry_ = entry;
}

std::optional<SiteEntry> ToastEntrySlot::Take() {
  MutexLock lock(mutex_);
  return std::exchange(entry_, std::nullopt);
}

ToastPopupHost::~ToastPopupHost() { Close(); }

// Example: a 1920 x 1040 work area, margin 12 and a 320 x 100 toast give an inset area with right
// 1908 and bottom 1028, so the result is {1588, 928, 1908, 1028}. An empty work area falls back to
// the primary screen rectangle.
Rect ToastPopupHost::ToastRect(Hwnd tab_window) {
  WindowSystem& desktop = env_.windows.desktop;
  const Rect over =
      desktop.windows().GetWindowRect(tab_window).value_or(Rect{});
  Rect work = CMonitor(desktop.display(), env_.windows.screen, over).WorkArea();
  if (work.IsEmpty()) work = env_.windows.screen.Get(desktop.display());
  const Rect area = work.Inset(env_.config.toast_margin);
  return Rect{area.right - env_.config.toast_width,
              area.bottom - env_.config.toast_height, area.right, area.bottom};
}

HRESULT ToastPopupHost::Request(const Bstr& target_url,
                                IWebBrowser* tab_browser,
                                ComPtr<IDispatch> external) {
  // Taken before any check so that a row never lingers for a later request.
  std::optional<SiteEntry> entry = env_.entries.Take();
  if (env_.config.toast_enable == 0 || !tab_browser) return S_FALSE;
  // Checked before Close, so repeating the last key keeps the current toast.
  if (target_url.str() == last_key_) return S_FALSE;
  const int64_t now = env_.windows.desktop.loop().clock().UnixSeconds();
  if (ToastsSuppressed(ReadSkipTime(env_.settings), now)) return S_FALSE;

  // From here on the old toast is gone, even if this request then fails.
  Close();
  WindowId tab_window_id = 0;
  if (Failed(tab_browser->get_HWND(&tab_window_id))) return S_FALSE;
  const Hwnd tab_window = HwndFromWindowId(tab_window_id);
  if (!tab_window || !env_.windows.desktop.windows().IsWindow(tab_window)) {
    return S_FALSE;
  }
  // Recorded before Create, so a failed creation still blocks the same key.
  last_key_ = target_url.str();
  auto toast = MakeComObject<CToastPopupDialog>(
      env_.windows, env_.config, target_url.str(), ToastRect(tab_window),
      std::move(entry));
  if (!toast->Create(tab_window,
                     env_.windows.service.ServiceUrl(kToastPagePath),
                     std::move(external))) {
    return S_FALSE;
  }
  toast_ = std::move(toast);
  return S_OK;
}

HRESULT ToastPopupHost::Close() {
  if (!toast_) return S_OK;
  // toast_ is emptied before DestroyWindow, so calls made while the window is torn down see no
  // toast; the local reference keeps the object alive until the end.
  ComPtr<CToastPopupDialog> toast = std::move(toast_);
  toast_ = nullptr;
  toast->DestroyWindow();
  return S_OK;
}

HRESULT ToastPopupHost::SetDisplayTime(intptr_t ms) {
  if (toast_) toast_->SetDisplayTime(ms);
  return S_OK;
}

HRESULT ToastPopupHost::Resize(int32_t width, int32_t height) {
  if (toast_) toast_->Resize(width, height);
  return S_OK;
}

HRESULT ToastPopupHost::HideNow() {
  if (toast_) toast_->HideNow();
  return S_OK;
}

HRESULT ToastPopupHost::GetChannelId(Bstr* out) {
  if (!out) return E_POINTER;
  if (toast_) *out = Bstr(toast_->channel_code());
  return S_OK;
}

HRESULT ToastPopupHost::GetSiteUrl(Bstr* out) {
  if (!out) return E_POINTER;
  if (toast_) *out = Bstr(toast_->site_key());
  return S_OK;
}

HRESULT ToastPopupHost::GetCtgCode(Bstr* out) {
  if (!out) return E_POINTER;
  if (toast_) *out = Bstr(toast_->ctg_code());
  return S_OK;
}

void ToastPopupHost::OnWindowStateChanged(uint32_t flags) {
  // Any other value, 1 included, destroys the toast.
  if (flags != 3) Close();
}

}  // namespace corvane
