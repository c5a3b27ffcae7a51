// The composite page operations the add-ons share, written against the
// page-model interfaces only: publishing a script object into a page,
// firing an HTML event the way the document supports, pumping the tab's
// queue, and posting keystrokes. Tab thread only.
#ifndef PLATFORM_API_PAGE_PAGE_OPERATIONS_H_
#define PLATFORM_API_PAGE_PAGE_OPERATIONS_H_

#include <span>
#include <string>
#include <string_view>

#include "base/com/variant.h"
#include "platform/api/message_loop.h"
#include "platform/api/page/html_document.h"
#include "platform/api/page/html_element.h"
#include "platform/api/page/html_events.h"
#include "platform/api/page/html_window.h"
#include "platform/api/page/page_types.h"
#include "platform/api/page/web_browser.h"

namespace corvane {

// Sets the window property `name` of document's window to object, so page
// script reaches it as a global name. Publishing the same name again
// replaces the value (one property). S_OK when assigned, S_FALSE when any
// step failed (no document, no window, no IDispatchEx, refused name).
inline HRESULT PublishScriptObject(IHtmlDocument* document,
                                   std::u16string_view name,
                                   const ComPtr<IDispatch>& object) {
  if (!document || !object) return S_FALSE;
  ComPtr<IHtmlWindow> window;
  if (Failed(document->get_parentWindow(&window)) || !window) return S_FALSE;
  ComPtr<IDispatchEx> expando = window.As<IDispatchEx>();
  if (!expando) return S_FALSE;
  DISPID id = DISPID_UNKNOWN;
  if (Failed(expando->GetDispID(name, kFdexNameEnsure, &id))) return S_FALSE;
  const Variant arg(object);
  if (Failed(expando->Invoke(id, DISPATCH_PROPERTYPUT,
                             std::span<const Variant>(&arg, 1), nullptr))) {
    return S_FALSE;
  }
  return S_OK;
}

// Fires the event `name` ("change", "keydown"...) at element. When document
// (or, when document is null, the element's own document) offers
// IDocumentEvent: createEvent("HTMLEvents"), initEvent(name, bubbles,
// cancelable), dispatchEvent. Otherwise element->fireEvent("on" + name).
inline HRESULT FireHtmlEvent(IHtmlDocument* document, IHtmlElement* element,
                             std::u16string_view name, bool bubbles,
                             bool cancelable) {
  if (!element) return E_POINTER;
  ComPtr<IHtmlDocument> owner(document);
  if (!owner && Failed(element->get_document(&owner))) owner = nullptr;
  if (ComPtr<IDocumentEvent> factory = owner.As<IDocumentEvent>()) {
    ComPtr<IDomEvent> event;
    if (Failed(factory->createEvent(u"HTMLEvents", &event)) || !event) {
      return E_FAIL;
    }
    if (HRESULT hr = event->initEvent(name, bubbles, cancelable); Failed(hr)) {
      return hr;
    }
    ComPtr<IHtmlElement> keep(element);
    ComPtr<IEventTarget> target = keep.As<IEventTarget>();
    if (!target) return E_NOINTERFACE;
    return target->dispatchEvent(event.get(), nullptr);
  }
  std::u16string on_name = u"on";
  on_name.append(name);
  return element->fireEvent(on_name, nullptr);
}

// Runs everything waiting in the tab's queue, including what those tasks
// queue, so the page's handlers and notifications run before the next
// step.
inline void PumpMessages(MessageLoop& loop) {
  while (loop.RunPending()) {
  }
}

// Posts keyboard messages to the browser's content window, in order.
// Stops at the first refused message and returns its result.
inline HRESULT PostKeystrokes(IWebBrowser* browser,
                              std::span<const KeyMessage> messages) {
  if (!browser) return E_POINTER;
  for (const KeyMessage& message : messages) {
    if (HRESULT hr = browser->PostKeyMessage(message); Failed(hr)) return hr;
  }
  return S_OK;
}

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_PAGE_OPERATIONS_H_
