// IHtmlElement: one element of a page (IHTMLElement, IHTMLElement2,
// IHTMLElement3 and IHTMLDOMNode in one interface). The same element
// reached two ways is the same object (IsSameObject). Element kinds
// (input, select, form...) are found by QueryInterface; a failed query
// means the element is not of that kind. Every element is also an
// IEventTarget.
//
// Every member can fail; callers treat a failure or a null result as
// absence. Called only on the tab's thread. A change made through these
// members produces the document's onpropertychange notification, queued
// for the tab's loop.
#ifndef PLATFORM_API_PAGE_HTML_ELEMENT_H_
#define PLATFORM_API_PAGE_HTML_ELEMENT_H_

#include <cstdint>
#include <string_view>

#include "base/com/bstr.h"
#include "base/com/unknown.h"
#include "base/com/variant.h"
#include "platform/api/page/page_types.h"

namespace corvane {

class IHtmlDocument;
class IHtmlElementCollection;
class IHtmlStyle;

class IHtmlElement : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("AEDB1092-7828-4BCA-9B9D-7269D498B242");
  using Base = IUnknown;

  // Upper case for HTML elements ("INPUT"); callers lower before comparing.
  virtual HRESULT get_tagName(Bstr* out) = 0;
  // "" when the element has no id / class attribute.
  virtual HRESULT get_id(Bstr* out) = 0;
  virtual HRESULT get_className(Bstr* out) = 0;
  // The attribute's text, or a null text when absent (flag 2 semantics).
  virtual HRESULT getAttribute(std::u16string_view name, Bstr* out) = 0;
  virtual HRESULT setAttribute(std::u16string_view name,
                               std::u16string_view value) = 0;
  // *removed (may be null) tells whether there was such an attribute.
  virtual HRESULT removeAttribute(std::u16string_view name, bool* removed) = 0;

  // Null (S_FALSE) for the root element or a removed element.
  virtual HRESULT get_parentElement(ComPtr<IHtmlElement>* out) = 0;
  // Direct element children / all descendant elements, document order.
  virtual HRESULT get_children(ComPtr<IHtmlElementCollection>* out) = 0;
  virtual HRESULT get_all(ComPtr<IHtmlElementCollection>* out) = 0;
  virtual HRESULT get_document(ComPtr<IHtmlDocument>* out) = 0;
  virtual HRESULT get_style(ComPtr<IHtmlStyle>* out) = 0;

  virtual HRESULT get_innerHTML(Bstr* out) = 0;
  virtual HRESULT get_outerHTML(Bstr* out) = 0;
  // A dispatch object when an onclick handler is set (inline attribute or
  // assigned object), a null variant otherwise.
  virtual HRESULT get_onclick(Variant* out) = 0;
  // Sets (dispatch) or clears (null / empty) the onclick handler. The
  // handler is invoked as DISPID_VALUE with no arguments on click.
  virtual HRESULT put_onclick(const Variant& handler) = 0;

  // Pixels relative to the offset parent.
  virtual HRESULT get_offsetLeft(int32_t* out) = 0;
  virtual HRESULT get_offsetTop(int32_t* out) = 0;
  virtual HRESULT get_offsetWidth(int32_t* out) = 0;
  virtual HRESULT get_offsetHeight(int32_t* out) = 0;
  virtual HRESULT getBoundingClientRect(PageRect* out) = 0;
  virtual HRESULT get_scrollTop(int32_t* out) = 0;
  virtual HRESULT get_scrollHeight(int32_t* out) = 0;
  virtual HRESULT get_scrollWidth(int32_t* out) = 0;

  // Runs the element's click behaviour: the click event with its handlers,
  // then the default action (a check box toggles, a radio button is
  // selected, a submit control submits its form).
  virtual HRESULT click() = 0;
  // where: "beforebegin", "afterbegin", "beforeend" or "afterend"
  // (any letter case). The markup is parsed in the context of the element
  // that receives it. E_INVALIDARG for another position or when
  // "beforebegin"/"afterend" is asked of an element without parent.
  virtual HRESULT insertAdjacentHTML(std::u16string_view where,
                                     std::u16string_view html) = 0;
  virtual HRESULT focus() = 0;
  virtual HRESULT blur() = 0;
  // event_name is "on" + the event's name ("onchange"). The event bubbles
  // and can be cancelled; *not_cancelled (may be null) as dispatchEvent.
  virtual HRESULT fireEvent(std::u16string_view event_name,
                            bool* not_cancelled) = 0;
  // Removes child (a direct child of this element) from the page and
  // returns it in *removed (may be null). E_INVALIDARG for a non-child.
  virtual HRESULT removeChild(IHtmlElement* child,
                              ComPtr<IHtmlElement>* removed) = 0;

 protected:
  ~IHtmlElement() = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_HTML_ELEMENT_H_
