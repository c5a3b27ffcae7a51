// The add-on object's toast slot and the rules of a toast request.
//
// ToastEntrySlot is the process-wide hand-over of a site row from the
// document event handler (which stores the row of the page whose login
// inputs it found) to the toast request that follows (which takes it,
// leaving the slot empty). It locks, as several tabs may use it.
//
// ToastPopupHost keeps at most one CToastPopupDialog and the key of the
// last site it was requested for, and runs the operations behind the
// add-on object's toast methods: a request (shown at most once per site
// key and tab; never while TP_ENABLE is 0 or SkipTime lies ahead), close,
// display time, resize, hide now, the entry's codes, and the tab's window
// state (anything but visible-and-enabled destroys the toast).
//
// Ownership: the module owns the slot; each add-on object owns one host,
// which owns its toast and destroys it when destroyed. Threads: the
// host on the tab's thread only; the slot on any.
#ifndef SIGNIN_TOAST_POPUP_HOST_H_
#define SIGNIN_TOAST_POPUP_HOST_H_

#include <cstdint>
#include <optional>
#include <string>

#include "base/com/bstr.h"
#include "base/mutex.h"
#include "platform/api/page/web_browser.h"
#include "platform/api/settings_store.h"
#include "signin/toast_popup.h"

namespace corvane {

class ToastEntrySlot {
 public:
  void Store(const SiteEntry& entry);
  // The stored row, and the slot is empty afterwards.
  std::optional<SiteEntry> Take();

 private:
  Mutex mutex_;
  std::optional<SiteEntry> entry_ GUARDED_BY(mutex_);
};

// What toasts work with; every reference outlives the hosts.
struct ToastEnvironment {
  ViewWindowEnvironment windows;
  // The per-user store that holds SkipTime.
  SettingsStore& settings;
  // TP_* values (read at each request).
  const SigninSettings& config;
  ToastEntrySlot& entries;
};

class ToastPopupHost {
 public:
  explicit ToastPopupHost(const ToastEnvironment& env) : env_(env) {}
  ToastPopupHost(const ToastPopupHost&) = delete;
  ToastPopupHost& operator=(const ToastPopupHost&) = delete;
  ~ToastPopupHost();

  // A toast for the site `target_url` (a site key) of the tab shown by
  // `tab_browser` (null: the add-on has no browser), owned by the tab's
  // window, with `external` (the add-on's script interface) as its page's
  // window.external. Takes the slot's row first, whatever happens next.
  // S_OK when a toast was created; S_FALSE when toasts are off, the key is
  // the last one toasted in this tab, SkipTime lies ahead, or there is no
  // tab window.
  HRESULT Request(const Bstr& target_url, IWebBrowser* tab_browser,
                  ComPtr<IDispatch> external);
  // Destroys the toast's window and the toast, if any.
  HRESULT Close();
  // The rest do nothing (S_OK) without a toast.
  HRESULT SetDisplayTime(intptr_t ms);
  HRESULT Resize(int32_t width, int32_t height);
  HRESULT HideNow();
  // The toast's entry codes; without a toast *out is left as it is.
  HRESULT GetChannelId(Bstr* out);
  HRESULT GetSiteUrl(Bstr* out);
  HRESULT GetCtgCode(Bstr* out);
  // The tab's window state changed (3: visible and enabled).
  void OnWindowStateChanged(uint32_t flags);

  CToastPopupDialog* toast() const { return toast_.get(); }
  const std::u16string& last_key() const { return last_key_; }

 private:
  // The toast's rectangle for a tab window: the bottom-right corner of its
  // monitor's work area less TP_MARGIN.
  Rect ToastRect(Hwnd tab_window);

  ToastEnvironment env_;
  ComPtr<CToastPopupDialog> toast_;
  std::u16string last_key_;
};

}  // namespace corvane

#endif  // SIGNIN_TOAST_POPUP_HOST_H_
