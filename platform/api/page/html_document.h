// The document of a page (IHTMLDocument2 / IHTMLDocument3), its optional
// kinds IHtmlDocument6 (document mode) and IDocumentEvent (DOM event
// creation), and the document event connection (HTMLDocumentEvents2).
//
// IHtmlDocument6 absent means a modern document mode. IDocumentEvent absent
// means an old document: events are fired with IHtmlElement::fireEvent.
// Documents are IEventTargets as well (the top of every event path).
//
// Document events: a sink connected with Advise receives onpropertychange
// for every property or tree change of the document (made by the page or
// by the add-on), and onmouseover / onmouseout. They are queued for the
// tab's loop at the change and delivered when the tab pumps its messages,
// so the notification of a change the add-on makes arrives during its next
// PumpMessages at the latest. Tab thread only.
#ifndef PLATFORM_API_PAGE_HTML_DOCUMENT_H_
#define PLATFORM_API_PAGE_HTML_DOCUMENT_H_

#include <cstdint>
#include <string_view>

#include "base/com/bstr.h"
#include "base/com/unknown.h"

namespace corvane {

class IDomEvent;
class IHtmlElement;
class IHtmlElementCollection;
class IHtmlEventObj;
class IHtmlWindow;

// The sink the add-on implements for the document event connection. The
// methods must not throw. A sink may Unadvise (itself or others) while an
// event is being delivered.
class IHtmlDocumentEvents : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("14C739A9-815F-4EC5-85F7-DB627E5C29BE");
  using Base = IUnknown;

  virtual void onpropertychange(IHtmlEventObj* event) = 0;
  virtual void onmouseover(IHtmlEventObj* event) = 0;
  virtual void onmouseout(IHtmlEventObj* event) = 0;

 protected:
  ~IHtmlDocumentEvents() = default;
};

class IHtmlDocument : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("A34DFA7D-2216-4826-A413-6B2328D3EC00");
  using Base = IUnknown;

  virtual HRESULT get_URL(Bstr* out) = 0;
  virtual HRESULT get_parentWindow(ComPtr<IHtmlWindow>* out) = 0;
  virtual HRESULT get_title(Bstr* out) = 0;
  // "loading", "interactive" or "complete".
  virtual HRESULT get_readyState(Bstr* out) = 0;
  // Every element in document order.
  virtual HRESULT get_all(ComPtr<IHtmlElementCollection>* out) = 0;
  virtual HRESULT get_body(ComPtr<IHtmlElement>* out) = 0;
  virtual HRESULT get_forms(ComPtr<IHtmlElementCollection>* out) = 0;
  // The first element in document order with that id; S_FALSE and null
  // when none.
  virtual HRESULT getElementById(std::u16string_view id,
                                 ComPtr<IHtmlElement>* out) = 0;
  // The focused element; S_FALSE and null when none.
  virtual HRESULT get_activeElement(ComPtr<IHtmlElement>* out) = 0;

  // Connects a sink (kept with a reference until Unadvise). *cookie
  // identifies the connection; never 0.
  virtual HRESULT Advise(IHtmlDocumentEvents* sink, uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(uint32_t cookie) = 0;

 protected:
  ~IHtmlDocument() = default;
};

class IHtmlDocument6 : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("F26E9D44-3031-4B58-AF23-1F7DC5A3CB16");
  using Base = IUnknown;

  // The document mode number (5, 7, 8, 9, 10, 11...).
  virtual HRESULT get_documentMode(int32_t* out) = 0;

 protected:
  ~IHtmlDocument6() = default;
};

class IDocumentEvent : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("4EABE99F-7458-4BC4-AD7D-721016577D79");
  using Base = IUnknown;

  // event_interface: "HTMLEvents" (also "Events", "UIEvents",
  // "MouseEvents", "KeyboardEvents"); E_INVALIDARG for others. The event
  // still needs initEvent before it can be dispatched.
  virtual HRESULT createEvent(std::u16string_view event_interface,
                              ComPtr<IDomEvent>* out) = 0;

 protected:
  ~IDocumentEvent() = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_HTML_DOCUMENT_H_
