// In-memory events: the DOM event object, the document event object, and
// the dispatch through capture, target and bubble phases.
//
// Dispatch path: the document node, then each ancestor element down to the
// target's parent (capture listeners), the target (capture listeners, the
// onclick handler of a click, then the other listeners), and, when the event
// bubbles, the ancestors back up to the document (onclick handlers and
// non-capture listeners). stopPropagation ends the dispatch after the
// current node. Tab thread only.
#ifndef PLATFORM_MEMORY_PAGE_MEMORY_EVENTS_H_
#define PLATFORM_MEMORY_PAGE_MEMORY_EVENTS_H_

#include <cstdint>
#include <string>

#include "base/com/com_object.h"
#include "platform/api/page/html_element.h"
#include "platform/api/page/html_events.h"
#include "platform/memory/page/dom_node.h"
#include "platform/memory/page/memory_page.h"

namespace corvane {

class CMemoryDomEvent : public ComClass<CMemoryDomEvent, IDomEvent> {
 public:
  HRESULT initEvent(std::u16string_view type, bool bubbles,
                    bool cancelable) override;
  HRESULT get_type(Bstr* out) override;
  HRESULT get_bubbles(bool* out) override;
  HRESULT get_cancelable(bool* out) override;
  HRESULT get_eventPhase(EventPhase* out) override;
  HRESULT get_target(ComPtr<IEventTarget>* out) override;
  HRESULT get_currentTarget(ComPtr<IEventTarget>* out) override;
  HRESULT stopPropagation() override;
  HRESULT preventDefault() override;
  HRESULT get_defaultPrevented(bool* out) override;
  HRESULT get_keyCode(int32_t* out) override;

  // Dispatches this event at target within page. E_INVALIDARG when the
  // event was never initialised, E_UNEXPECTED when it is being dispatched.
  // *not_cancelled as IEventTarget::dispatchEvent.
  HRESULT Dispatch(MemoryPage& page, DomNode* target, bool* not_cancelled);

  void set_key_code(int32_t code) { key_code_ = code; }
  bool default_prevented() const { return prevented_; }

 private:
  void RunListeners(MemoryPage& page, DomNode* node, EventPhase phase);

  std::u16string type_;
  bool initialized_ = false;
  bool bubbles_ = false;
  bool cancelable_ = false;
  bool dispatching_ = false;
  bool stopped_ = false;
  bool prevented_ = false;
  int32_t key_code_ = 0;
  EventPhase phase_ = EventPhase::kNone;
  ComPtr<IEventTarget> target_;
  ComPtr<IEventTarget> current_target_;
};

// Makes an initialised event and dispatches it at node; returns whether it
// was not cancelled.
bool FireDomEvent(MemoryPage& page, DomNode* node, std::u16string_view type,
                  bool bubbles, bool cancelable, int32_t key_code = 0);

class CMemoryHtmlEventObj
    : public ComClass<CMemoryHtmlEventObj, IHtmlEventObj> {
 public:
  CMemoryHtmlEventObj(std::u16string type, ComPtr<IHtmlElement> src,
                      ComPtr<IHtmlElement> from, ComPtr<IHtmlElement> to,
                      std::u16string property, MousePosition position)
      : type_(std::move(type)),
        src_(std::move(src)),
        from_(std::move(from)),
        to_(std::move(to)),
        property_(std::move(property)),
        position_(position) {}

  HRESULT get_type(Bstr* out) override;
  HRESULT get_srcElement(ComPtr<IHtmlElement>* out) override;
  HRESULT get_fromElement(ComPtr<IHtmlElement>* out) override;
  HRESULT get_toElement(ComPtr<IHtmlElement>* out) override;
  HRESULT get_propertyName(Bstr* out) override;
  HRESULT get_clientX(int32_t* out) override;
  HRESULT get_clientY(int32_t* out) override;
  HRESULT get_screenX(int32_t* out) override;
  HRESULT get_screenY(int32_t* out) override;
  HRESULT get_offsetX(int32_t* out) override;
  HRESULT get_offsetY(int32_t* out) override;

 private:
  std::u16string type_;
  ComPtr<IHtmlElement> src_;
  ComPtr<IHtmlElement> from_;
  ComPtr<IHtmlElement> to_;
  std::u16string property_;
  MousePosition position_;
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_MEMORY_EVENTS_H_
