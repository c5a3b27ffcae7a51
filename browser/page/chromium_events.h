// The event objects of a page in Chromium.
//
// CChromiumDomEvent: an event the host creates (createEvent / initEvent)
// and dispatches into the page, where it is made and dispatched by the
// page script; or the record of an event of the page that reached a host
// listener (a copy: its phase, targets and flags are as they were when the
// listener in the page ran; stopPropagation and preventDefault no longer
// reach the page).
//
// CChromiumEventObj: the event object of a document event
// (propertychange, mouseover, mouseout).
//
// Tab thread only.
#ifndef BROWSER_PAGE_CHROMIUM_EVENTS_H_
#define BROWSER_PAGE_CHROMIUM_EVENTS_H_

#include <json/json.h>

#include <string>

#include "base/com/com_object.h"
#include "platform/api/page/html_element.h"
#include "platform/api/page/html_events.h"

namespace corvane {

class FrameDocument;

class CChromiumDomEvent : public ComClass<CChromiumDomEvent, IDomEvent> {
 public:
  // An event to dispatch; `event_interface` is the page's name for it
  // ("HTMLEvents").
  explicit CChromiumDomEvent(std::u16string event_interface)
      : interface_(std::move(event_interface)) {}
  // The record of a page event ({type, bubbles, cancelable, phase, target,
  // current, prevented, keyCode}).
  static ComPtr<CChromiumDomEvent> FromPage(FrameDocument& document,
                                            const Json::Value& record);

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

  const std::u16string& event_interface() const { return interface_; }
  bool initialized() const { return initialized_; }
  // Dispatches this event at `handle` of document (0: the document).
  HRESULT DispatchAt(FrameDocument& document, int32_t handle,
                     bool* not_cancelled);

 private:
  std::u16string interface_;
  std::u16string type_;
  bool initialized_ = false;
  bool bubbles_ = false;
  bool cancelable_ = false;
  bool prevented_ = false;
  EventPhase phase_ = EventPhase::kNone;
  int32_t key_code_ = 0;
  ComPtr<IEventTarget> target_;
  ComPtr<IEventTarget> current_;
};

class CChromiumEventObj : public ComClass<CChromiumEventObj, IHtmlEventObj> {
 public:
  struct Fields {
    std::u16string type;
    ComPtr<IHtmlElement> src;
    ComPtr<IHtmlElement> from;
    ComPtr<IHtmlElement> to;
    Bstr property;
    int32_t client_x = 0, client_y = 0, screen_x = 0, screen_y = 0;
    int32_t offset_x = 0, offset_y = 0;
  };
  explicit CChromiumEventObj(Fields fields) : f_(std::move(fields)) {}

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
  Fields f_;
};

}  // namespace corvane

#endif  // BROWSER_PAGE_CHROMIUM_EVENTS_H_
