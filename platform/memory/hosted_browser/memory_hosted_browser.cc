/*
 * Implements the in-memory hosted browser control and the host that makes it. The host creates a
 * visible child window under the given parent, asks the test's factory for a browser and records a
 * raw pointer to each control. Each control keeps a shared State that holds its external object,
 * host flags, installed UI handler and recorded accelerators. A private default handler serves
 * that state whenever no handler is installed. External, ShowContextMenu and TranslateAccelerator
 * all ask the handler in effect, so an installed handler that forwards to the default one still
 * exposes the control's settings.
 */
#include "platform/memory/hosted_browser/memory_hosted_browser.h"

#include "base/com/com_object.h"
#include "platform/api/page/html_document.h"

namespace corvane {
namespace {

// The control's own document UI handler: default menus, the control's
// flags and external object, no accelerators of its own.
class CDefaultUiHandler
    : public ComClass<CDefaultUiHandler, IDocHostUiHandler> {
 public:
  explicit CDefaultUiHandler(std::shared_ptr<MemoryHostedBrowser::State> state)
      : state_(std::move(state)) {}

  HRESULT ShowContextMenu(uint32_t, Point, IUnknown*) override {
    // S_FALSE leaves the menu to the default, which MemoryHostedBrowser::ShowContextMenu reports
    // as shown.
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
    // S_FALSE marks the case where no external object has been set.
    return *out ? S_OK : S_FALSE;
  }
  HRESULT TranslateAccelerator(const Message&) override { return S_FALSE; }

 private:
  std::shared_ptr<MemoryHostedBrowser::State> state_;
};

}  // namespace

MemoryHostedBrowser::MemoryHostedBrowser(MemoryWindowManager& windows,
                                         Hwnd window,
                                         ComPtr<IWebBrowser> browser,
                                         bool in_place_active)
    : windows_(windows),
      window_(window),
      browser_(std::move(browser)),
      in_place_active_(in_place_active && browser_),
      default_handler_(MakeComObject<CDefaultUiHandler>(state_)) {}

MemoryHostedBrowser::~MemoryHostedBrowser() {
  // An installed handler may hold the default handler, which holds the
  // state: let go of what the state holds so that nothing keeps it alive.
  state_->installed.reset();
  state_->external.reset();
  // Destroys the window only if it still exists, for example when the dialog has not already taken
  // it down.
  if (windows_.IsWindow(window_)) windows_.DestroyWindow(window_);
}

HRESULT MemoryHostedBrowser::SetExternalDispatch(ComPtr<IDispatch> external) {
  state_->external = std::move(external);
  return S_OK;
}

HRESULT MemoryHostedBrowser::SetDocHostFlags(uint32_t flags) {
  state_->host_flags = flags;
  return S_OK;
}

ComPtr<IDocHostUiHandler> MemoryHostedBrowser::GetUiHandler() {
  // A handler that is installed takes full precedence, so the default handler is used only while
  // none is installed.
  return state_->installed ? state_->installed : default_handler_;
}

HRESULT MemoryHostedBrowser::SetUiHandler(ComPtr<IDocHostUiHandler> handler) {
  // The handler belongs to the document (ICustomDoc): no document, no
  // handler.
  ComPtr<IHtmlDocument> document;
  // A browser that fails get_Document, or returns S_OK with a null document, is treated the same
  // as having no browser.
  if (!browser_ || browser_->get_Document(&document) != S_OK || !document) {
    return E_FAIL;
  }
  state_->installed = std::move(handler);
  return S_OK;
}

HRESULT MemoryHostedBrowser::TranslateAccelerator(const Message& message) {
  if (!in_place_active_) return E_FAIL;
  // Every message offered while active is recorded, whether or not it is handled.
  state_->accelerators.push_back(message);
  if (GetUiHandler()->TranslateAccelerator(message) == S_OK) return S_OK;
  // The page uses Tab itself (focus to its next field).
  return message.message == WM_KEYDOWN && message.wparam == VK_TAB ? S_OK
                                                                   : S_FALSE;
}

ComPtr<IDispatch> MemoryHostedBrowser::External() {
  ComPtr<IDispatch> external;
  GetUiHandler()->GetExternal(&external);
  return external;
}

bool MemoryHostedBrowser::ShowContextMenu(Point screen) {
  // Only S_OK means the handler showed or suppressed its own menu; any other result counts as a
  // menu shown.
  return GetUiHandler()->ShowContextMenu(0, screen, nullptr) != S_OK;
}

std::unique_ptr<HostedBrowser> MemoryHostedBrowserHost::CreateHostedBrowser(
    Hwnd parent, int32_t control_id, const Rect& rect) {
  if (!windows_.IsWindow(parent)) return nullptr;
  WindowParams params;
  params.class_name = u"HostedBrowser";
  params.style = WS_CHILD | WS_VISIBLE;
  params.parent = parent;
  params.control_id = control_id;
  params.rect = rect;
  const Hwnd window = windows_.CreateWindow(std::move(params));
  if (!window) return nullptr;
  // Without a factory, or when it returns null, the control has no browser and so is never
  // in-place active.
  ComPtr<IWebBrowser> browser = factory_ ? factory_(window) : nullptr;
  auto control = std::make_unique<MemoryHostedBrowser>(
      windows_, window, std::move(browser), in_place_active_);
  // The host keeps only a raw pointer, and the caller owns the control.
  created_.push_back(control.get());
  return control;
}

}  // namespace corvane
