// BrowserEventSink<Owner>: the DWebBrowserEvents2 sink an add-on object
// connects to its tab's browser (IWebBrowser::Advise). It is an object of
// its own, so the add-on object's QueryInterface never reaches it, and it
// forwards six events to its owner while connected:
//
//   BeforeNavigate2    -> owner.OnBeforeNavigate2(browser, url)
//   NavigateComplete2  -> owner.OnNavigateComplete2(browser, url)
//   DocumentComplete   -> owner.OnDocumentComplete(browser, url)
//   DownloadComplete   -> owner.OnDownloadComplete()
//   WindowStateChanged -> owner.OnWindowStateChanged(flags)
//   OnQuit             -> owner.OnQuit()
//
// NavigateError and WindowClosing are ignored. Owner is a ComClass
// object; it is kept alive (a reference) for the length of each event it
// receives, since the event may drop its last other reference.
//
// Ownership: the owner creates the sink and keeps a reference to it; the
// browser holds another while connected. The sink points at its owner
// without a reference: the owner calls Disconnect before it goes (from
// its FinalRelease), after which events reach nobody. Threads: the tab's
// thread only.
#ifndef CORE_MODULE_BROWSER_EVENT_SINK_H_
#define CORE_MODULE_BROWSER_EVENT_SINK_H_

#include <cstdint>

#include "base/com/com_object.h"
#include "base/com/variant.h"
#include "platform/api/page/web_browser.h"

namespace corvane {

template <class Owner>
class BrowserEventSink
    : public ComClass<BrowserEventSink<Owner>, IWebBrowserEvents> {
 public:
  explicit BrowserEventSink(Owner* owner) : owner_(owner) {}
  void Disconnect() { owner_ = nullptr; }
  bool connected() const { return owner_ != nullptr; }

  void BeforeNavigate2(IWebBrowser* browser, const Variant& url, const Bstr&,
                       bool*) override {
    if (owner_) Keep()->OnBeforeNavigate2(browser, url);
  }
  void NavigateComplete2(IWebBrowser* browser, const Variant& url) override {
    if (owner_) Keep()->OnNavigateComplete2(browser, url);
  }
  void DocumentComplete(IWebBrowser* browser, const Variant& url) override {
    if (owner_) Keep()->OnDocumentComplete(browser, url);
  }
  void DownloadComplete() override {
    if (owner_) Keep()->OnDownloadComplete();
  }
  void WindowStateChanged(uint32_t flags, uint32_t) override {
    if (owner_) Keep()->OnWindowStateChanged(flags);
  }
  void OnQuit() override {
    if (owner_) Keep()->OnQuit();
  }
  void NavigateError(IWebBrowser*, const Variant&, const Variant&, int32_t,
                     bool*) override {}
  void WindowClosing(bool, bool*) override {}

 private:
  ComPtr<Owner> Keep() { return ComPtr<Owner>(owner_); }

  Owner* owner_;
};

}  // namespace corvane

#endif  // CORE_MODULE_BROWSER_EVENT_SINK_H_
