// HostedBrowser: a web browser control inside one of the add-on's own
// windows (the WebBrowser control's place in the popup, toast and web view
// dialogs), and HostedBrowserHost, which makes them.
//
// The control is a child window of its host window. Its browser object is
// the page model's IWebBrowser (platform/api/page): the host navigates it
// (Navigate2, with optional post data), reads the document and its title,
// sets the optical zoom (ExecWB, helpers below), calls Quit, and receives
// DocumentComplete, NavigateError and WindowClosing (both cancellable)
// through its event connection (Advise). What the control adds to the
// browser is its hosting: the external object the page reaches as
// window.external, the document host flags, the document UI handler, and
// keyboard accelerators (Tab moving between the page's fields).
//
// Ownership: the host window's owner (the dialog object) owns the
// HostedBrowser; destroying it destroys the control window. Threads: the
// window thread of the host window.
// Implementations: platform/memory/hosted_browser (pages from a factory the
// test gives, normally the in-memory page model), and the browser host's
// Chromium views (browser/windows).
#ifndef PLATFORM_API_WINDOW_HOSTED_BROWSER_H_
#define PLATFORM_API_WINDOW_HOSTED_BROWSER_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "base/com/hresult.h"
#include "base/com/unknown.h"
#include "base/com/variant.h"
#include "platform/api/page/page_types.h"
#include "platform/api/page/web_browser.h"
#include "platform/api/window/window_types.h"

namespace corvane {

// Document host flags (put_DocHostFlags).
inline constexpr uint32_t DOCHOSTUIFLAG_NO3DBORDER = 0x00000004;
inline constexpr uint32_t DOCHOSTUIFLAG_SCROLL_NO = 0x00000008;
inline constexpr uint32_t DOCHOSTUIFLAG_NO3DOUTERBORDER = 0x00200000;

// ExecWB option: ask without prompting the user.
inline constexpr uint32_t kOleCmdExecOptDontPromptUser = 2;

// The document UI handler: the browser asks it before showing a context
// menu, for the host flags, for the external object and for keyboard
// accelerators. A host may install its own and forward what it does not
// decide to the control's default handler (GetUiHandler before installing).
class IDocHostUiHandler : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("BD3F23C0-D43E-11CF-893B-00AA00BDCE1A");
  using Base = IUnknown;

  // S_OK: the handler dealt with the menu (none is shown); S_FALSE: the
  // browser shows its own. `id` is the kind of menu, `screen` where.
  virtual HRESULT ShowContextMenu(uint32_t id, Point screen,
                                  IUnknown* target) = 0;
  // The DOCHOSTUIFLAG_* bits.
  virtual HRESULT GetHostInfo(uint32_t* flags) = 0;
  // The page's window.external; S_FALSE and null when there is none.
  virtual HRESULT GetExternal(ComPtr<IDispatch>* out) = 0;
  // S_OK when the message was used as an accelerator, S_FALSE otherwise.
  virtual HRESULT TranslateAccelerator(const Message& message) = 0;

 protected:
  ~IDocHostUiHandler() = default;
};

class HostedBrowser {
 public:
  virtual ~HostedBrowser() = default;

  // The control's child window (give it the host's client area on WM_SIZE,
  // hide or show it).
  virtual Hwnd window() = 0;
  // The control's browser; null when the control has none (then nothing
  // can be navigated).
  virtual ComPtr<IWebBrowser> browser() = 0;

  // The object the page reaches as window.external (null: none).
  virtual HRESULT SetExternalDispatch(ComPtr<IDispatch> external) = 0;
  // DOCHOSTUIFLAG_* bits for the documents shown from now on.
  virtual HRESULT SetDocHostFlags(uint32_t flags) = 0;
  virtual uint32_t GetDocHostFlags() = 0;

  // The handler in effect: the control's default one until SetUiHandler.
  virtual ComPtr<IDocHostUiHandler> GetUiHandler() = 0;
  // Installs handler (null restores the default). E_FAIL when the control
  // has no document to install it on.
  virtual HRESULT SetUiHandler(ComPtr<IDocHostUiHandler> handler) = 0;

  // Keyboard accelerators of the in-place active control.
  virtual bool HasInPlaceActiveObject() = 0;
  // S_OK when the browser used the message (Tab moves the focus inside
  // the page), S_FALSE when not, E_FAIL without an in-place active object.
  virtual HRESULT TranslateAccelerator(const Message& message) = 0;
};

class HostedBrowserHost {
 public:
  virtual ~HostedBrowserHost() = default;
  // Makes a control as child `control_id` of `parent` over `rect` (client
  // coordinates of parent), visible. Null when parent is not a window.
  virtual std::unique_ptr<HostedBrowser> CreateHostedBrowser(
      Hwnd parent, int32_t control_id, const Rect& rect) = 0;
};

// The page model names windows by WindowId; the window substrate by Hwnd.
inline WindowId ToWindowId(Hwnd h) { return static_cast<WindowId>(h.value); }
inline Hwnd HwndFromWindowId(WindowId id) {
  return Hwnd{static_cast<uint64_t>(id)};
}

// Sets the browser's optical zoom in percent.
inline HRESULT SetOpticalZoom(IWebBrowser* browser, int32_t percent) {
  if (!browser) return E_POINTER;
  return browser->ExecWB(kOleCmdIdOpticalZoom, kOleCmdExecOptDoDefault,
                         Variant(percent), nullptr);
}

// The browser's optical zoom in percent; nullopt when it cannot be read.
inline std::optional<int32_t> GetOpticalZoom(IWebBrowser* browser) {
  if (!browser) return std::nullopt;
  Variant out;
  if (Failed(browser->ExecWB(kOleCmdIdOpticalZoom, kOleCmdExecOptDontPromptUser,
                             Variant(), &out))) {
    return std::nullopt;
  }
  return out.AsI4();
}

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_HOSTED_BROWSER_H_
