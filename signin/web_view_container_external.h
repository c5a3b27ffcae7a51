// What the sign-in add-on's own windows (the web view and the toast) hand
// to their pages as window.external, and the address checks behind it.
//
// CPageBoundExternal wraps a script object (the web view container, or the
// add-on object's interface) for the page of one hosted browser: at each
// call it asks whether the page the browser shows right now is on the
// service host, and only then forwards the call. A refused call has no
// effect and no script error: S_FALSE with an empty result. Looking up
// member names is always answered, so a page can tell a refused member
// from a missing one only by its effect.
//
// Ownership: the hosted browser control holds the wrapper (its external
// object); the wrapper holds a reference on the target and on the browser
// it checks, never on the window that shows them. Threads: the tab's
// thread only.
#ifndef SIGNIN_WEB_VIEW_CONTAINER_EXTERNAL_H_
#define SIGNIN_WEB_VIEW_CONTAINER_EXTERNAL_H_

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/com/com_object.h"
#include "base/com/variant.h"
#include "core/net/service_context.h"
#include "platform/api/page/web_browser.h"

namespace corvane {

// Whether address is on the service host: the configured base address (or
// the same host over https) followed by '/', '?', '#' or nothing. Scheme
// and host compare without letter case.
bool IsServiceHostAddress(const ServiceContext& service,
                          std::u16string_view address);
// Whether address is a web address: "http://" or "https://" (any letter
// case) followed by a host. Script, data and file addresses are not.
bool IsWebAddress(std::u16string_view address);

// The address of the document browser shows now; "" without one.
std::u16string ShownDocumentAddress(IWebBrowser* browser);

class CPageBoundExternal : public ComClass<CPageBoundExternal, IDispatch> {
 public:
  // `caller_trusted` is asked at every call.
  CPageBoundExternal(ComPtr<IDispatch> target,
                     std::function<bool()> caller_trusted)
      : target_(std::move(target)),
        caller_trusted_(std::move(caller_trusted)) {}

  // An external object for the page that `browser` shows, answering only
  // while that page is on the service host.
  static ComPtr<IDispatch> ForServicePage(ComPtr<IDispatch> target,
                                          ComPtr<IWebBrowser> browser,
                                          const ServiceContext& service);

  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override;
  HRESULT Invoke(DISPID id, uint16_t flags, std::span<const Variant> args,
                 Variant* result) override;

 private:
  ComPtr<IDispatch> target_;
  std::function<bool()> caller_trusted_;
};

}  // namespace corvane

#endif  // SIGNIN_WEB_VIEW_CONTAINER_EXTERNAL_H_
