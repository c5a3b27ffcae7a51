// Events of a page: the DOM event that the add-on creates and dispatches
// (createEvent / initEvent / dispatchEvent), the targets that receive it,
// the listeners that page code (or a test) registers, and the event object
// that document events carry (IHTMLEventObj's place).
//
// Threading: every member is called on the tab's thread; listeners run on
// it, synchronously inside dispatchEvent, click, focus, blur and fireEvent.
#ifndef PLATFORM_API_PAGE_HTML_EVENTS_H_
#define PLATFORM_API_PAGE_HTML_EVENTS_H_

#include <cstdint>
#include <string_view>

#include "base/com/bstr.h"
#include "base/com/unknown.h"

namespace corvane {

class IHtmlElement;
class IEventTarget;

// Phases of a dispatch, as the DOM numbers them.
enum class EventPhase : int32_t {
  kNone = 0,
  kCapturing = 1,
  kAtTarget = 2,
  kBubbling = 3,
};

// A DOM event. Created by IDocumentEvent::createEvent, set up with
// initEvent, delivered by IEventTarget::dispatchEvent; the implementation
// also hands these to listeners for the events it fires itself (click,
// focus, key events...).
class IDomEvent : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("07CB2573-E10E-4499-9FDC-F57E4F1A03E5");
  using Base = IUnknown;

  virtual HRESULT initEvent(std::u16string_view type, bool bubbles,
                            bool cancelable) = 0;
  virtual HRESULT get_type(Bstr* out) = 0;
  virtual HRESULT get_bubbles(bool* out) = 0;
  virtual HRESULT get_cancelable(bool* out) = 0;
  virtual HRESULT get_eventPhase(EventPhase* out) = 0;
  // The node the event was dispatched to, and the one whose listeners run.
  virtual HRESULT get_target(ComPtr<IEventTarget>* out) = 0;
  virtual HRESULT get_currentTarget(ComPtr<IEventTarget>* out) = 0;
  virtual HRESULT stopPropagation() = 0;
  virtual HRESULT preventDefault() = 0;
  virtual HRESULT get_defaultPrevented(bool* out) = 0;
  // The key code of a key event (keydown, keypress, keyup); 0 otherwise.
  virtual HRESULT get_keyCode(int32_t* out) = 0;

 protected:
  ~IDomEvent() = default;
};

// A listener that page code or a test registers. HandleEvent must not
// throw; it may change the page and dispatch further events.
class IDomEventListener : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("BAE1CC47-7526-450A-9169-1370E1B43140");
  using Base = IUnknown;

  virtual void HandleEvent(IDomEvent* event) = 0;

 protected:
  ~IDomEventListener() = default;
};

// Elements and documents. Listeners of one target run in the order they
// were added; adding the same (type, listener, capture) twice keeps one.
class IEventTarget : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("C73BA1F4-497B-448A-AC5F-98291091F329");
  using Base = IUnknown;

  virtual HRESULT addEventListener(std::u16string_view type,
                                   IDomEventListener* listener,
                                   bool use_capture) = 0;
  virtual HRESULT removeEventListener(std::u16string_view type,
                                      IDomEventListener* listener,
                                      bool use_capture) = 0;
  // Delivers event (initialised, not being dispatched) through the capture
  // phase from the document down, the target, and, when it bubbles, back
  // up. *not_cancelled (may be null) is false when a listener called
  // preventDefault on a cancelable event.
  virtual HRESULT dispatchEvent(IDomEvent* event, bool* not_cancelled) = 0;

 protected:
  ~IEventTarget() = default;
};

// The event object of a document event (onpropertychange, onmouseover,
// onmouseout). Elements that do not apply come back null.
class IHtmlEventObj : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("445C5585-442F-4918-8840-F1103D383924");
  using Base = IUnknown;

  // "propertychange", "mouseover" or "mouseout".
  virtual HRESULT get_type(Bstr* out) = 0;
  virtual HRESULT get_srcElement(ComPtr<IHtmlElement>* out) = 0;
  virtual HRESULT get_fromElement(ComPtr<IHtmlElement>* out) = 0;
  virtual HRESULT get_toElement(ComPtr<IHtmlElement>* out) = 0;
  // The changed property of a propertychange ("value", "innerHTML"...).
  virtual HRESULT get_propertyName(Bstr* out) = 0;
  virtual HRESULT get_clientX(int32_t* out) = 0;
  virtual HRESULT get_clientY(int32_t* out) = 0;
  virtual HRESULT get_screenX(int32_t* out) = 0;
  virtual HRESULT get_screenY(int32_t* out) = 0;
  virtual HRESULT get_offsetX(int32_t* out) = 0;
  virtual HRESULT get_offsetY(int32_t* out) = 0;

 protected:
  ~IHtmlEventObj() = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_HTML_EVENTS_H_
