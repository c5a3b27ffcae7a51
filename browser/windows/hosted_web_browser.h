// CHostedWebBrowser: the browser object of a hosted browser control shown
// in a Chromium window. It stands in front of the page model's top-level
// browser of the window's page (CChromiumBrowser) and adds what a hosted
// control's browser has and a tab's has not:
//   - NavigateError: a top-level navigation that ended on Chromium's error
//     page is reported with the address that failed (status
//     kNavigateErrorStatus), one whose document came with an HTTP error
//     status (400 and up) with its address and that status; when a sink
//     cancels it, that document's NavigateComplete2 and DocumentComplete
//     are not passed on;
//   - WindowClosing: the page's window.close() asks the sinks
//     (RaiseWindowClosing); unless one cancels, the control's on_close runs;
//   - Navigate2 succeeds once the navigation started, even when it ends on
//     the error page (which NavigateError then reports), as a control's
//     does; Quit stops loading and leaves the control in place.
// Events of the top level carry this object as their browser, so a sink
// compares them with the control's browser by identity; frames' browsers
// are passed as they are. Every other member goes to the page model's
// browser.
//
// Ownership: reference-counted; the control holds one reference, the
// add-on its own. It holds the page model's browser and a relay sink
// connected to it; Detach (the control going) ends the connection.
// Threads: the window thread.
#ifndef BROWSER_WINDOWS_HOSTED_WEB_BROWSER_H_
#define BROWSER_WINDOWS_HOSTED_WEB_BROWSER_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/com/com_object.h"
#include "browser/devtools/devtools_session.h"
#include "platform/api/page/web_browser.h"

namespace corvane {

class CHostedWebBrowser : public ComClass<CHostedWebBrowser, IWebBrowser> {
 public:
  // The status NavigateError reports: the resource could not be reached.
  static constexpr int32_t kNavigateErrorStatus =
      static_cast<int32_t>(0x800C0005);
  // Deadline of the look at a new document's HTTP status.
  static constexpr int64_t kStatusTimeoutMs = 5000;

  struct Hooks {
    // A new top-level document committed (publish the page's objects).
    std::function<void()> on_new_document;
    // The top-level document completed.
    std::function<void()> on_document_complete;
    // The page closed its window and nobody cancelled.
    std::function<void()> on_close;
  };

  CHostedWebBrowser(ComPtr<IWebBrowser> inner,
                    std::shared_ptr<DevToolsSession> page, Hooks hooks);
  ~CHostedWebBrowser() override;

  // The page asked to close its window.
  void RaiseWindowClosing();
  // Ends the connection to the page model's browser; later events are not
  // passed on. Idempotent.
  void Detach();

  HRESULT get_Document(ComPtr<IHtmlDocument>* out) override;
  HRESULT get_Busy(bool* out) override;
  HRESULT get_HWND(WindowId* out) override;
  HRESULT get_TabWindow(WindowId* out) override;
  HRESULT get_ContentWindow(WindowId* out) override;
  HRESULT Navigate2(std::u16string_view url, const Bstr& post_data) override;
  HRESULT put_Width(int32_t pixels) override;
  HRESULT put_Height(int32_t pixels) override;
  HRESULT get_Width(int32_t* out) override;
  HRESULT get_Height(int32_t* out) override;
  HRESULT put_Visible(bool visible) override;
  HRESULT get_Visible(bool* out) override;
  HRESULT put_Silent(bool silent) override;
  HRESULT get_Silent(bool* out) override;
  HRESULT ExecWB(uint32_t command, uint32_t option, const Variant& in,
                 Variant* out) override;
  HRESULT Quit() override;
  HRESULT PostKeyMessage(const KeyMessage& message) override;
  HRESULT Advise(IWebBrowserEvents* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;

 private:
  class CRelay;
  friend class CRelay;

  // The events of the page model's browser, as the relay passes them.
  void OnBeforeNavigate2(IWebBrowser* browser, const Variant& url,
                         const Bstr& post_data, bool* cancel);
  void OnNavigateComplete2(IWebBrowser* browser, const Variant& url);
  void OnDocumentComplete(IWebBrowser* browser, const Variant& url);
  void OnDownloadComplete();
  void OnQuit();
  // This object for the top level's browser, else the browser itself.
  IWebBrowser* Outer(IWebBrowser* browser);
  std::vector<ComPtr<IWebBrowserEvents>> Sinks() const;

  ComPtr<IWebBrowser> inner_;
  std::shared_ptr<DevToolsSession> page_;
  Hooks hooks_;
  ComPtr<CRelay> relay_;
  uint32_t relay_cookie_ = 0;
  std::vector<std::pair<uint32_t, ComPtr<IWebBrowserEvents>>> sinks_;
  uint32_t next_cookie_ = 1;
  // The address of the top level's navigation under way.
  std::u16string pending_url_;
  // The HTTP status of the top level's document (0 when it has none).
  int32_t DocumentHttpStatus();
  // Raises NavigateError; whether a sink cancelled it.
  bool RaiseNavigateError(const Variant& url, int32_t status);

  // The document of a cancelled navigation (the error page, or the page of
  // an HTTP error) is not reported.
  bool suppress_document_ = false;
};

}  // namespace corvane

#endif  // BROWSER_WINDOWS_HOSTED_WEB_BROWSER_H_
