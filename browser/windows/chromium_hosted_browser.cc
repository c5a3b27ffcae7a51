#include "browser/windows/chromium_hosted_browser.h"

#include "browser/devtools/json_read.h"
#include "browser/windows/hosted_page_script.h"
#include "platform/api/page/html_document.h"
#include "platform/api/page/page_operations.h"

namespace corvane {
namespace {

// The control's own document UI handler: default menus, the control's
// flags and external object, no accelerators of its own.
class CDefaultUiHandler
    : public ComClass<CDefaultUiHandler, IDocHostUiHandler> {
 public:
  explicit CDefaultUiHandler(
      std::shared_ptr<ChromiumHostedBrowser::State> state)
      : state_(std::move(state)) {}

  HRESULT ShowContextMenu(uint32_t, Point, IUnknown*) override {
    return S_FALSE;
  }
  HRESULT GetHostInfo(uint32_t* flags) override {
    if (!flags) return E_POINTER;
    *flags = state_->host_flags;
    return S_OK;
  }
  HRESULT GetExternal(ComPtr<IDispatch>* out) override {
    if (!out) return E_POINTER;
    *out = state_->external;
    return *out ? S_OK : S_FALSE;
  }
  HRESULT TranslateAccelerator(const Message&) override { return S_FALSE; }

 private:
  std::shared_ptr<ChromiumHostedBrowser::State> state_;
};

}  // namespace

ChromiumHostedBrowser::ChromiumHostedBrowser(
    MirroringWindowManager& windows, Hwnd control, Hwnd top,
    std::unique_ptr<ChromiumWindow> window,
    std::shared_ptr<std::function<void()>> on_control_destroyed)
    : windows_(windows),
      control_(control),
      top_(top),
      window_(std::move(window)),
      on_control_destroyed_(std::move(on_control_destroyed)),
      default_handler_(MakeComObject<CDefaultUiHandler>(state_)) {
  if (!window_) return;
  // However the control's window ends (with its top-level window, by the
  // default handling of WM_CLOSE, ...), the Chromium window ends with it.
  if (on_control_destroyed_) {
    *on_control_destroyed_ = [this] {
      if (window_) window_->Close();
    };
  }
  const std::shared_ptr<DevToolsSession>& page = window_->page();

  // The page's own world gets window.external and window.close() of a
  // control before any of its scripts run.
  const std::string close_binding = RandomBindingName("cvc");
  Json::Value binding(Json::objectValue);
  binding["name"] = close_binding;
  page->Send("Runtime.addBinding", binding, nullptr);
  Json::Value script(Json::objectValue);
  script["source"] = HostedPageScript(close_binding);
  page->Send("Page.addScriptToEvaluateOnNewDocument", script, nullptr);

  const WindowId id = ToWindowId(control_);
  tab_ = ChromiumTab::Attach(page, windows_.loop(), TabWindows{id, id, id});
  // The window's target is running already, and a navigation is started by
  // the browser process while the set-up above is handled by the page's
  // renderer: wait until the renderer has handled it, or the first
  // document could come without the scripts.
  Json::Value barrier(Json::objectValue);
  barrier["expression"] = "0";
  page->Call("Runtime.evaluate", barrier, ChromiumWindow::kCallTimeoutMs);
  CHostedWebBrowser::Hooks hooks;
  hooks.on_new_document = [this] { PublishExternal(); };
  hooks.on_document_complete = [this] {
    PublishExternal();
    if (window_) window_->ReapplyStyle();
  };
  hooks.on_close = [this] {
    if (windows_.IsWindow(top_)) windows_.PostMessage(top_, WM_CLOSE, 0, 0);
  };
  browser_ =
      MakeComObject<CHostedWebBrowser>(tab_->browser(), page, std::move(hooks));
  // Binding calls come on the loop (the page model set it); this object
  // unsubscribes before it goes, which drops calls still queued.
  close_subscription_ = page->Subscribe(
      "Runtime.bindingCalled", [this, close_binding](const DevToolsEvent& e) {
        if (JsonStringField(e.params, "name") == close_binding && browser_) {
          browser_->RaiseWindowClosing();
        }
      });
  // The document is there once its worlds are: publish as early as that,
  // so that the page's first calls wait as little as possible.
  context_subscription_ =
      page->Subscribe("Runtime.executionContextCreated",
                      [this](const DevToolsEvent&) { PublishExternal(); });
  window_->set_on_gone([this] { OnWindowGone(); });
  windows_.Attach(top_, window_.get());
}

ChromiumHostedBrowser::~ChromiumHostedBrowser() {
  if (on_control_destroyed_) *on_control_destroyed_ = nullptr;
  if (window_) {
    window_->page()->Unsubscribe(close_subscription_);
    window_->page()->Unsubscribe(context_subscription_);
    // Also when the top-level window is gone: the mirror must not stay
    // listed.
    windows_.Detach(top_);
  }
  // The add-on let go of the control: no OnQuit reaches it.
  if (browser_) browser_->Detach();
  if (tab_) tab_->Close();
  tab_.reset();
  // The window's page may still send events until Chromium has closed its
  // target, and the loop they were posted to may end before that (the
  // tab's thread ending with its add-ons): from now on they are dropped on
  // the reader thread.
  if (window_) window_->page()->SetEventLoop(nullptr);
  window_.reset();
  // An installed handler may hold the default handler, which holds the
  // state: let go of what the state holds so that nothing keeps it alive.
  state_->installed.reset();
  state_->external.reset();
  published_to_ = nullptr;
  if (windows_.IsWindow(control_)) windows_.DestroyWindow(control_);
}

void ChromiumHostedBrowser::OnWindowGone() {
  if (tab_) tab_->DetachSession(window_->page()->session_id());
  if (windows_.IsWindow(top_)) {
    windows_.Detach(top_);
    windows_.PostMessage(top_, WM_CLOSE, 0, 0);
  }
}

ComPtr<IWebBrowser> ChromiumHostedBrowser::browser() {
  return ComPtr<IWebBrowser>(browser_.get());
}

HRESULT ChromiumHostedBrowser::SetExternalDispatch(ComPtr<IDispatch> external) {
  state_->external = std::move(external);
  // A document already shown gets the new object at once.
  published_to_ = nullptr;
  PublishExternal();
  return S_OK;
}

HRESULT ChromiumHostedBrowser::SetDocHostFlags(uint32_t flags) {
  state_->host_flags = flags;
  return S_OK;
}

ComPtr<IDocHostUiHandler> ChromiumHostedBrowser::GetUiHandler() {
  return state_->installed ? state_->installed : default_handler_;
}

HRESULT ChromiumHostedBrowser::SetUiHandler(ComPtr<IDocHostUiHandler> handler) {
  // The handler belongs to the document: no document, no handler.
  ComPtr<IHtmlDocument> document;
  if (!browser_ || browser_->get_Document(&document) != S_OK || !document) {
    return E_FAIL;
  }
  state_->installed = std::move(handler);
  return S_OK;
}

HRESULT ChromiumHostedBrowser::TranslateAccelerator(const Message& message) {
  if (!browser_) return E_FAIL;
  if (GetUiHandler()->TranslateAccelerator(message) == S_OK) return S_OK;
  // Chromium moves the focus between the page's fields itself.
  return message.message == WM_KEYDOWN && message.wparam == VK_TAB ? S_OK
                                                                   : S_FALSE;
}

void ChromiumHostedBrowser::PublishExternal() {
  if (!browser_) return;
  ComPtr<IDispatch> external;
  GetUiHandler()->GetExternal(&external);
  if (!external) return;
  ComPtr<IHtmlDocument> document;
  if (browser_->get_Document(&document) != S_OK || !document) return;
  if (IsSameObject(document, published_to_)) return;
  // Fails while the new document has no world for page script yet; the
  // next of its worlds to appear tries again.
  if (PublishScriptObject(document.get(), u"external", external) == S_OK) {
    published_to_ = document;
  }
}

std::unique_ptr<HostedBrowser> ChromiumHostedBrowserHost::CreateHostedBrowser(
    Hwnd parent, int32_t control_id, const Rect& rect) {
  if (!windows_.IsWindow(parent)) return nullptr;
  WindowParams params;
  params.class_name = u"HostedBrowser";
  params.style = WS_CHILD | WS_VISIBLE;
  params.parent = parent;
  params.control_id = control_id;
  params.rect = rect;
  auto on_destroyed = std::make_shared<std::function<void()>>();
  params.proc = [on_destroyed](const Message& m) -> std::optional<LRESULT> {
    if (m.message == WM_DESTROY && *on_destroyed) (*on_destroyed)();
    return std::nullopt;
  };
  const Hwnd control = windows_.CreateWindow(std::move(params));
  if (!control) return nullptr;
  Hwnd top = parent;
  while (Hwnd up = windows_.GetParent(top)) top = up;
  Rect bounds = windows_.GetWindowRect(top).value_or(rect);
  if (launcher_) {
    // A popup's page covers the client area.
    const std::optional<Rect> client = windows_.GetClientRect(top);
    const std::optional<Point> origin = windows_.ClientToScreen(top, {0, 0});
    if (client && origin)
      bounds = Rect::FromOriginSize(*origin, client->size());
  }
  std::string error = "no connection to Chromium";
  std::unique_ptr<ChromiumWindow> window;
  if (DevToolsConnection* connection = connection_ ? connection_() : nullptr) {
    window = ChromiumWindow::Open(*connection, windows_.loop(), bounds,
                                  windows_.IsWindowVisible(top), &error, {},
                                  launcher_);
  }
  if (window && on_input_) {
    window->WatchInput([on_input = on_input_, top](const PageInput& input) {
      on_input(top, input);
    });
  }
  if (!window && log_) *log_ << "corvane-browser: " << error << "\n";
  return std::make_unique<ChromiumHostedBrowser>(
      windows_, control, top, std::move(window), std::move(on_destroyed));
}

}  // namespace corvane
