// IWebBrowser: a browser of a tab, top level or the browser of a frame
// (IWebBrowser2), and its event connection (DWebBrowserEvents2). The
// top-level browser and a frame's browser are told apart by identity
// (IsSameObject).
//
// Events: the sink connected with Advise to the top-level browser receives
// the events of the top level and of its frames, with the browser they
// concern, on the tab's thread, in the order a browser gives them for one
// page: BeforeNavigate2 and NavigateComplete2 of the top level; for each
// frame BeforeNavigate2, NavigateComplete2, DocumentComplete; then
// DownloadComplete and the top level's DocumentComplete.
//
// Tab thread only; every member can fail.
#ifndef PLATFORM_API_PAGE_WEB_BROWSER_H_
#define PLATFORM_API_PAGE_WEB_BROWSER_H_

#include <cstdint>
#include <string_view>

#include "base/com/bstr.h"
#include "base/com/unknown.h"
#include "base/com/variant.h"
#include "platform/api/page/page_types.h"

namespace corvane {

class IHtmlDocument;
class IWebBrowser;

// ExecWB: the optical zoom command and its default option.
inline constexpr uint32_t kOleCmdIdOpticalZoom = 63;
inline constexpr uint32_t kOleCmdExecOptDoDefault = 0;

// The sink the add-on implements. Methods must not throw. URLs come as
// variants, as the platform passes them (a text, normally). cancel may be
// set to true to stop the navigation / the closing.
class IWebBrowserEvents : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("6F8BE06B-1BB8-4DB9-82F3-84E79F1684EB");
  using Base = IUnknown;

  virtual void BeforeNavigate2(IWebBrowser* browser, const Variant& url,
                               const Bstr& post_data, bool* cancel) = 0;
  virtual void NavigateComplete2(IWebBrowser* browser, const Variant& url) = 0;
  virtual void DocumentComplete(IWebBrowser* browser, const Variant& url) = 0;
  virtual void DownloadComplete() = 0;
  virtual void WindowStateChanged(uint32_t flags, uint32_t valid_mask) = 0;
  virtual void OnQuit() = 0;
  virtual void NavigateError(IWebBrowser* browser, const Variant& url,
                             const Variant& frame, int32_t status_code,
                             bool* cancel) = 0;
  virtual void WindowClosing(bool is_child_window, bool* cancel) = 0;

 protected:
  ~IWebBrowserEvents() = default;
};

class IWebBrowser : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("3D89F626-49F9-4B48-B572-4B88AE574E58");
  using Base = IUnknown;

  // The current document; S_FALSE and null before the first load.
  virtual HRESULT get_Document(ComPtr<IHtmlDocument>* out) = 0;
  // True while a page (or one of its frames) is loading.
  virtual HRESULT get_Busy(bool* out) = 0;
  // The browser's frame window.
  virtual HRESULT get_HWND(WindowId* out) = 0;
  // The tab window (the shell browser's window).
  virtual HRESULT get_TabWindow(WindowId* out) = 0;
  // The window that shows the document and receives keyboard messages.
  virtual HRESULT get_ContentWindow(WindowId* out) = 0;

  // Starts a navigation; the completion arrives as DocumentComplete.
  // post_data null or empty means a plain GET.
  virtual HRESULT Navigate2(std::u16string_view url, const Bstr& post_data) = 0;
  virtual HRESULT put_Width(int32_t pixels) = 0;
  virtual HRESULT put_Height(int32_t pixels) = 0;
  virtual HRESULT get_Width(int32_t* out) = 0;
  virtual HRESULT get_Height(int32_t* out) = 0;
  virtual HRESULT put_Visible(bool visible) = 0;
  virtual HRESULT get_Visible(bool* out) = 0;
  // Silent: no script error dialogs.
  virtual HRESULT put_Silent(bool silent) = 0;
  virtual HRESULT get_Silent(bool* out) = 0;
  // Commands of the browser; kOleCmdIdOpticalZoom with a kI4 percent sets
  // the zoom (out, may be null, receives the zoom now in effect).
  virtual HRESULT ExecWB(uint32_t command, uint32_t option, const Variant& in,
                         Variant* out) = 0;
  virtual HRESULT Quit() = 0;

  // Posts a keyboard message to the content window. It is delivered when
  // the tab pumps its messages, to the focused element of the document.
  virtual HRESULT PostKeyMessage(const KeyMessage& message) = 0;

  // The event connection; see the header comment. *cookie is never 0.
  virtual HRESULT Advise(IWebBrowserEvents* sink, uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(uint32_t cookie) = 0;

 protected:
  ~IWebBrowser() = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_WEB_BROWSER_H_
