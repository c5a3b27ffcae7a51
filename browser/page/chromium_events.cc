/*
 * Builds and answers the event objects of a page. FromPage copies a record of a page event into a
 * CChromiumDomEvent and turns its target references into document or element objects through
 * FrameDocument. A host-made event goes through initEvent and then DispatchAt into the page: it is
 * queued when the caller does not ask whether it was cancelled, and run at once otherwise.
 * CChromiumEventObj only hands back fields fixed at construction. Every getter goes through Put or
 * PutObject, which reject a null out pointer.
 */
#include "browser/page/chromium_events.h"

#include "browser/devtools/json_read.h"
#include "browser/page/chromium_document.h"
#include "browser/page/chromium_element.h"
#include "browser/page/frame_document.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

template <class T>
HRESULT Put(T* out, T value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// Writes the object even when it is empty, then answers S_FALSE for an empty one and S_OK
// otherwise.
template <class T>
HRESULT PutObject(ComPtr<T>* out, const ComPtr<T>& value) {
  if (!out) return E_POINTER;
  *out = value;
  return value ? S_OK : S_FALSE;
}

// The target of a page event record: 0 the document, [handle, tag] an
// element.
ComPtr<IEventTarget> TargetOf(FrameDocument& document, const Json::Value& ref) {
  // Only a ref that reads as the integer 0 names the document; anything else, including a missing
  // field, goes to Wrap, which gives the one object for that handle.
  if (JsonInt(ref) == 0) {
    return ComPtr<IEventTarget>(document.Document().get());
  }
  return ComPtr<IEventTarget>(document.Wrap(ref).get());
}

// The numbers are the DOM eventPhase values; any other value, including a missing field read as 0,
// gives kNone.
EventPhase PhaseOf(int value) {
  switch (value) {
    case 1:
      return EventPhase::kCapturing;
    case 2:
      return EventPhase::kAtTarget;
    case 3:
      return EventPhase::kBubbling;
    default:
      return EventPhase::kNone;
  }
}

}  // namespace

ComPtr<CChromiumDomEvent> CChromiumDomEvent::FromPage(
    FrameDocument& document, const Json::Value& record) {
  auto event = MakeComObject<CChromiumDomEvent>(u"Events");
  // A missing field yields an empty type, false flags, phase kNone, key code 0.
  event->type_ = ToWide(JsonString(JsonField(record, "type")).value_or(""));
  // Marked initialized, so this copy passes the check in DispatchAt.
  event->initialized_ = true;
  event->bubbles_ = JsonBool(JsonField(record, "bubbles")).value_or(false);
  event->cancelable_ =
      JsonBool(JsonField(record, "cancelable")).value_or(false);
  event->prevented_ = JsonBool(JsonField(record, "prevented")).value_or(false);
  event->phase_ = PhaseOf(JsonInt(JsonField(record, "phase")).value_or(0));
  event->key_code_ = JsonInt(JsonField(record, "keyCode")).value_or(0);
  event->target_ = TargetOf(document, JsonField(record, "target"));
  event->current_ = TargetOf(document, JsonField(record, "current"));
  return event;
}

HRESULT CChromiumDomEvent::initEvent(std::u16string_view type, bool bubbles,
                                     bool cancelable) {
  type_ = std::u16string(type);
  bubbles_ = bubbles;
  cancelable_ = cancelable;
  // Re-initializing clears an earlier preventDefault.
  prevented_ = false;
  initialized_ = true;
  return S_OK;
}

HRESULT CChromiumDomEvent::get_type(Bstr* out) { return Put(out, Bstr(type_)); }
HRESULT CChromiumDomEvent::get_bubbles(bool* out) { return Put(out, bubbles_); }
HRESULT CChromiumDomEvent::get_cancelable(bool* out) {
  return Put(out, cancelable_);
}
HRESULT CChromiumDomEvent::get_eventPhase(EventPhase* out) {
  return Put(out, phase_);
}
HRESULT CChromiumDomEvent::get_target(ComPtr<IEventTarget>* out) {
  return PutObject(out, target_);
}
HRESULT CChromiumDomEvent::get_currentTarget(ComPtr<IEventTarget>* out) {
  return PutObject(out, current_);
}
// Nothing is stopped: a page record is a copy, and a host event has not been dispatched yet.
HRESULT CChromiumDomEvent::stopPropagation() { return S_OK; }
HRESULT CChromiumDomEvent::preventDefault() {
  // As in the DOM, a non-cancelable event ignores preventDefault; on a page record this changes
  // only the copy.
  if (cancelable_) prevented_ = true;
  return S_OK;
}
HRESULT CChromiumDomEvent::get_defaultPrevented(bool* out) {
  return Put(out, prevented_);
}
HRESULT CChromiumDomEvent::get_keyCode(int32_t* out) {
  return Put(out, key_code_);
}

HRESULT CChromiumDomEvent::DispatchAt(FrameDocument& document, int32_t handle,
                                      bool* not_cancelled) {
  // An event before initEvent, or with an empty type, cannot be dispatched.
  if (!initialized_ || type_.empty()) return E_INVALIDARG;
  // The page's dispatch reads the arguments in this order: handle, interface, type, bubbles,
  // cancelable.
  Json::Value args(Json::arrayValue);
  args.append(handle);
  args.append(ToUtf8(interface_));
  args.append(ToUtf8(type_));
  args.append(bubbles_);
  args.append(cancelable_);
  // Nobody asks whether it was cancelled: it goes with the next call.
  if (!not_cancelled) {
    return document.Defer("dispatch", std::move(args)) ? S_OK : E_FAIL;
  }
  std::optional<Json::Value> result = document.Run("dispatch", args);
  // A result that is not a boolean is a failure; prevented_ and *not_cancelled stay as they were.
  if (!result || !result->isBool()) return E_FAIL;
  // The page answers true when not cancelled. For example, a listener that calls preventDefault on
  // a cancelable event yields false, so prevented_ becomes true and *not_cancelled false.
  prevented_ = !result->asBool();
  if (not_cancelled) *not_cancelled = result->asBool();
  return S_OK;
}

HRESULT CChromiumEventObj::get_type(Bstr* out) {
  return Put(out, Bstr(f_.type));
}
// An empty element field answers S_FALSE (PutObject).
HRESULT CChromiumEventObj::get_srcElement(ComPtr<IHtmlElement>* out) {
  return PutObject(out, f_.src);
}
HRESULT CChromiumEventObj::get_fromElement(ComPtr<IHtmlElement>* out) {
  return PutObject(out, f_.from);
}
HRESULT CChromiumEventObj::get_toElement(ComPtr<IHtmlElement>* out) {
  return PutObject(out, f_.to);
}
HRESULT CChromiumEventObj::get_propertyName(Bstr* out) {
  return Put(out, f_.property);
}
HRESULT CChromiumEventObj::get_clientX(int32_t* out) {
  return Put(out, f_.client_x);
}
HRESULT CChromiumEventObj::get_clientY(int32_t* out) {
  return Put(out, f_.client_y);
}
HRESULT CChromiumEventObj::get_screenX(int32_t* out) {
  return Put(out, f_.screen_x);
}
HRESULT CChromiumEventObj::get_screenY(int32_t* out) {
  return Put(out, f_.screen_y);
}
HRESULT CChromiumEventObj::get_offsetX(int32_t* out) {
  return Put(out, f_.offset_x);
}
HRESULT CChromiumEventObj::get_offsetY(int32_t* out) {
  return Put(out, f_.offset_y);
}

}  // namespace corvane
