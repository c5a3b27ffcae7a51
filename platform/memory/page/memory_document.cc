/*
 * Implements CMemoryDocument, mostly by forwarding to its MemoryPage: url, title, ready state,
 * body, focus and the document event sinks. The collection getters build a new CMemoryCollection
 * over the page root on each call. The file also holds AddListener, RemoveListener and DispatchAt,
 * which keep listeners on DomNode objects and are shared with element objects, so documents and
 * elements register and dispatch events the same way.
 */
#include "platform/memory/page/memory_document.h"

#include <algorithm>

#include "platform/memory/page/memory_collection.h"
#include "platform/memory/page/memory_element.h"
#include "platform/memory/page/memory_events.h"
#include "platform/memory/page/memory_window.h"
#include "platform/memory/page/out_param.h"

namespace corvane {

CMemoryDocument* AsMemoryDocument(IUnknown* document) {
  return dynamic_cast<CMemoryDocument*>(document);
}

HRESULT CMemoryDocument::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  // The class implements both interfaces, but they are refused whenever the page's options leave
  // them out, so callers that ask for an interface see only the features the page offers.
  if ((iid == IHtmlDocument6::kIid && !page_->options().has_document_mode) ||
      (iid == IDocumentEvent::kIid && !page_->options().has_document_event)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return ComClass::QueryInterface(iid, out);
}

HRESULT CMemoryDocument::get_URL(Bstr* out) {
  return SetOut(out, Bstr(page_->url()));
}

HRESULT CMemoryDocument::get_parentWindow(ComPtr<IHtmlWindow>* out) {
  return SetOutObject(out, page_->Window());
}

HRESULT CMemoryDocument::get_title(Bstr* out) {
  return SetOut(out, Bstr(page_->Title()));
}

HRESULT CMemoryDocument::get_readyState(Bstr* out) {
  return SetOut(out, Bstr(page_->ready_state()));
}

HRESULT CMemoryDocument::get_all(ComPtr<IHtmlElementCollection>* out) {
  // Each call makes a new live collection. Its cache belongs to that collection alone and is not
  // shared with earlier results.
  return SetOutObject(out, MakeComObject<CMemoryCollection>(
                               page_, page_->root().shared_from_this(),
                               CMemoryCollection::Scope::kDescendants));
}

HRESULT CMemoryDocument::get_body(ComPtr<IHtmlElement>* out) {
  return SetOutObject(out, page_->Wrap(page_->Body()));
}

HRESULT CMemoryDocument::get_forms(ComPtr<IHtmlElementCollection>* out) {
  return SetOutObject(out, MakeComObject<CMemoryCollection>(
                               page_, page_->root().shared_from_this(),
                               CMemoryCollection::Scope::kForms));
}

HRESULT CMemoryDocument::getElementById(std::u16string_view id,
                                        ComPtr<IHtmlElement>* out) {
  if (!out) return E_POINTER;
  DomNode* found = nullptr;
  // An empty id finds nothing. The callback returns false once a match is found, which ends the
  // walk, so the first matching element in walk order wins.
  if (!id.empty()) {
    ForEachElement(page_->root(), [&](DomNode& node) {
      const std::u16string* value = node.FindAttribute(u"id");
      if (value && *value == id) found = &node;
      return found == nullptr;
    });
  }
  return SetOutObject(out, page_->Wrap(found));
}

HRESULT CMemoryDocument::get_activeElement(ComPtr<IHtmlElement>* out) {
  return SetOutObject(out, page_->Wrap(page_->focused()));
}

HRESULT CMemoryDocument::Advise(IHtmlDocumentEvents* sink, uint32_t* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = page_->AddSink(ComPtr<IHtmlDocumentEvents>(sink));
  return S_OK;
}

HRESULT CMemoryDocument::Unadvise(uint32_t cookie) {
  // An unknown cookie gives E_INVALIDARG.
  return page_->RemoveSink(cookie) ? S_OK : E_INVALIDARG;
}

HRESULT CMemoryDocument::addEventListener(std::u16string_view type,
                                          IDomEventListener* listener,
                                          bool use_capture) {
  return AddListener(page_->root(), type, listener, use_capture);
}

HRESULT CMemoryDocument::removeEventListener(std::u16string_view type,
                                             IDomEventListener* listener,
                                             bool use_capture) {
  return RemoveListener(page_->root(), type, listener, use_capture);
}

HRESULT CMemoryDocument::dispatchEvent(IDomEvent* event, bool* not_cancelled) {
  return DispatchAt(*page_, &page_->root(), event, not_cancelled);
}

HRESULT CMemoryDocument::get_documentMode(int32_t* out) {
  return SetOut(out, page_->options().document_mode);
}

HRESULT CMemoryDocument::createEvent(std::u16string_view event_interface,
                                     ComPtr<IDomEvent>* out) {
  if (!out) return E_POINTER;
  // Interface names must match one of these exactly, case included. Any of them yields the same
  // kind of event object.
  static constexpr std::u16string_view kKnown[] = {
      u"HTMLEvents",  u"Events",         u"UIEvents",
      u"MouseEvents", u"KeyboardEvents", u"Event"};
  if (std::find(std::begin(kKnown), std::end(kKnown), event_interface) ==
      std::end(kKnown)) {
    *out = nullptr;
    return E_INVALIDARG;
  }
  return SetOutObject(out, MakeComObject<CMemoryDomEvent>());
}

HRESULT AddListener(DomNode& node, std::u16string_view type,
                    IDomEventListener* listener, bool use_capture) {
  if (!listener) return E_POINTER;
  if (type.empty()) return E_INVALIDARG;
  // A listener already registered for the same type and capture flag, compared by object identity,
  // is not added twice, and the call still returns S_OK. The same listener with the other capture
  // flag is kept as a separate entry.
  for (const EventListenerEntry& entry : node.listeners) {
    if (entry.type == type && entry.capture == use_capture &&
        IsSameObject(entry.listener.get(), listener)) {
      return S_OK;
    }
  }
  node.listeners.push_back(EventListenerEntry{
      std::u16string(type), ComPtr<IDomEventListener>(listener), use_capture});
  return S_OK;
}

HRESULT RemoveListener(DomNode& node, std::u16string_view type,
                       IDomEventListener* listener, bool use_capture) {
  if (!listener) return E_POINTER;
  // Removal needs the same type, capture flag and object identity. When nothing matches, the call
  // still returns S_OK.
  auto it = std::find_if(node.listeners.begin(), node.listeners.end(),
                         [&](const EventListenerEntry& entry) {
                           return entry.type == type &&
                                  entry.capture == use_capture &&
                                  IsSameObject(entry.listener.get(), listener);
                         });
  if (it != node.listeners.end()) node.listeners.erase(it);
  return S_OK;
}

HRESULT DispatchAt(MemoryPage& page, DomNode* node, IDomEvent* event,
                   bool* not_cancelled) {
  if (!event) return E_POINTER;
  // Only this implementation's events can travel through its pages.
  auto* own = dynamic_cast<CMemoryDomEvent*>(event);
  // Only events made by this implementation can be dispatched. Any other event object gives
  // E_INVALIDARG without dispatching.
  if (!own) return E_INVALIDARG;
  return own->Dispatch(page, node, not_cancelled);
}

}  // namespace corvane
