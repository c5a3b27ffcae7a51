// CVeyLumenoBho: the sign-in add-on object, one per browser tab. SetSite
// connects it to the tab's browser events, builds the process's site table
// on first use, enters the tab in the window registry of the toolbar
// button and makes the tab's floating panel and web view container. From
// then on every document of the tab gets a sign-in document handler; when
// the page has downloaded, each handler looks for the login inputs and
// offers the start icon (or the floating panel) and a toast. Exec opens
// the service page in the web view; its account comes back through
// PutAccountInfo, which fills and submits the login form.
//
// Dependencies come in through VeyLumenoEnvironment (module-wide objects
// that outlive every add-on object). The object owns its handler map, the
// controller handle table, the floating panel, the web view container and
// at most one toast.
//
// Pages never receive the object itself: the "dralobho" object a page gets
// is bound to the page's address (vey_script.h), and the windows' external
// objects to the address their browser shows. The object's own IDispatch
// (its binding for the add-on's windows and tests) gives the whole member
// table.
//
// Threads: the tab's thread only.
#ifndef SIGNIN_VEY_LUMENO_BHO_H_
#define SIGNIN_VEY_LUMENO_BHO_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/com/com_object.h"
#include "base/com/site_interfaces.h"
#include "base/keys/crypto_keys.h"
#include "core/module/browser_event_sink.h"
#include "core/module/object_safety.h"
#include "core/net/service_context.h"
#include "core/popup/monitor.h"
#include "platform/api/page/page.h"
#include "platform/api/settings_store.h"
#include "platform/api/uuid_source.h"
#include "platform/api/window/hosted_browser.h"
#include "platform/api/window/window_system.h"
#include "signin/controller_handles.h"
#include "signin/floating_panel.h"
#include "signin/handle_window.h"
#include "signin/signin_document_handler.h"
#include "signin/site_table.h"
#include "signin/toast_popup_host.h"
#include "signin/usage_statistics.h"
#include "signin/vey_lumeno_interfaces.h"
#include "signin/vey_script.h"
#include "signin/web_view_container.h"
#include "signin/window_registry.h"

namespace corvane {

struct VeyLumenoEnvironment {
  const ServiceContext& service;
  SiteTable& sites;
  SettingsStore& settings;
  UuidSource& uuids;
  const CryptoKeys& keys;
  WindowSystem& desktop;
  HostedBrowserHost& browsers;
  ScreenRectangle& screen;
  UsageStatistics& statistics;
  HandleWindowSlot& keystroke_window;
  ToastEntrySlot& toast_entries;
  WindowRegistry& window_registry;
};

// The message box of Exec on a page the add-on cannot serve.
inline constexpr char16_t kNotReadyText[] = u"준비중인 사이트 입니다.";
inline constexpr char16_t kNotReadyCaption[] = u"루메노";

// Addresses every browser event ignores: those beginning with these texts
// (case-sensitive).
bool IsSkippedSigninAddress(std::u16string_view url);

class CVeyLumenoBho : public ComClass<CVeyLumenoBho, IVeyLumenoBho,
                                      IObjectWithSite, IObjectSafety>,
                      public SigninPageHost {
 public:
  explicit CVeyLumenoBho(const VeyLumenoEnvironment& env);
  ~CVeyLumenoBho() override;
  void FinalRelease();

  // IObjectWithSite.
  HRESULT SetSite(IUnknown* site) override;
  HRESULT GetSite(const IID& iid, void** out) override;
  // IObjectSafety (the module's rule).
  HRESULT GetInterfaceSafetyOptions(const IID& iid, uint32_t* supported,
                                    uint32_t* enabled) override;
  HRESULT SetInterfaceSafetyOptions(const IID& iid, uint32_t mask,
                                    uint32_t enabled) override;
  // IDispatch: the whole member table.
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override {
    return VeyGetIDsOfNames(name, id);
  }
  HRESULT Invoke(DISPID id, uint16_t, std::span<const Variant> args,
                 Variant* result) override {
    return VeyInvoke(*this, id, args, result);
  }

  // IVeyLumenoBho.
  HRESULT Deinitialize() override;
  HRESULT Exec(intptr_t param) override;
  HRESULT PutAccountInfo(const Bstr& user_id, const Bstr& passwd,
                         intptr_t param) override;
  HRESULT StartClient(IUnknown* document) override;
  HRESULT GetPopupOpenType(int32_t* open_type) override;
  HRESULT GetToastPopupChannelID(Bstr* channel_id) override;
  HRESULT GetToastPopupSiteUrl(Bstr* site_url) override;
  HRESULT GetToastPopupCtgCode(Bstr* ctg_code) override;
  HRESULT ToastPopupWindow(const Bstr& target_url) override;
  HRESULT ToastPopupClose() override;
  HRESULT ToastPopupDisplayTime(intptr_t param) override;
  HRESULT ToastPopupSkipMinute(intptr_t param) override;
  HRESULT ToastPopupStartClient(IUnknown* document) override;
  HRESULT ToastPopupResizeWindow(int32_t width, int32_t height) override;
  HRESULT DocumentEventHandlerClose(IUnknown* document) override;
  HRESULT CloseIconBar(IUnknown* document) override;

  // SigninPageHost.
  void ExposeScriptObject(IHtmlDocument* document) override;
  void ShowStartIcon(IHtmlDocument* document,
                     LoginFieldController& controller) override;
  int32_t PanelWidth() override;
  void ShowPanel(LoginFieldController& controller, Point at) override;
  void HidePanel() override;
  bool UsageEnabled() override;
  void ReportPanelShown(std::u16string_view channel_code) override;
  HRESULT RequestToast(const SiteEntry* entry,
                       std::u16string_view key) override;

  // --- Browser events (through the internal sink) ---
  void OnBeforeNavigate2(IWebBrowser* browser, const Variant& url);
  void OnNavigateComplete2(IWebBrowser* browser, const Variant& url);
  // Nothing: the document handler publishes the page's script object
  // itself once it has found a sign-in form.
  void OnDocumentComplete(IWebBrowser*, const Variant&) {}
  void OnDownloadComplete();
  void OnWindowStateChanged(uint32_t flags);
  void OnQuit() { Deinitialize(); }

  // --- State, for tests and the module ---
  // Handlers by document identity, in ascending key order.
  using HandlerMap = std::map<uintptr_t, ComPtr<vey::CDocumentEventHandler>>;
  const HandlerMap& handlers() const { return handlers_; }
  vey::CDocumentEventHandler* current_handler() const {
    return current_handler_.get();
  }
  // The handler of document (by identity), or null.
  vey::CDocumentEventHandler* HandlerOf(IHtmlDocument* document) const;
  ControllerHandles& controller_handles() { return handles_; }
  CWebViewContainer* web_view() const { return web_view_.get(); }
  CFloatingPanel* floating_panel() const { return panel_.get(); }
  ToastPopupHost& toasts() { return toasts_; }
  bool initialized() const { return initialized_; }
  Hwnd browser_window() const { return browser_window_; }
  Hwnd tab_window() const { return tab_window_; }
  int32_t open_type() const { return open_type_; }

 private:
  // Deinitialize without holding a reference (also run by FinalRelease).
  void Shutdown();
  void DetachAll();
  void DropHandler(const ComPtr<vey::CDocumentEventHandler>& handler);
  // The controller Exec(0) works on: the first handler with both inputs
  // found, else the first whose page step succeeds now; null when none.
  LoginFieldController* ChooseController();
  // Opens the service with controller (may be null), as Exec does.
  HRESULT OpenService(LoginFieldController* controller);
  HRESULT StartClientAs(int32_t open_type);

  VeyLumenoEnvironment env_;
  ComPtr<IUnknown> site_;
  ObjectSafetyOptions safety_;
  ComPtr<IWebBrowser> browser_;
  Hwnd browser_window_;
  Hwnd tab_window_;
  uint32_t sink_cookie_ = 0;
  bool sink_connected_ = false;
  ComPtr<BrowserEventSink<CVeyLumenoBho>> sink_;
  HandlerMap handlers_;
  ComPtr<vey::CDocumentEventHandler> current_handler_;
  ControllerHandles handles_;
  ComPtr<CWebViewContainer> web_view_;
  std::unique_ptr<CFloatingPanel> panel_;
  int32_t open_type_ = kOpenTypeIcon;
  ToastPopupHost toasts_;
  bool initialized_ = false;
};

}  // namespace corvane

#endif  // SIGNIN_VEY_LUMENO_BHO_H_
