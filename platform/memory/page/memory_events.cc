/*
 * Dispatches in-memory DOM events through their capture, target and bubble phases, and answers the
 * reads scripts make on the two event objects. FireDomEvent makes a fresh CMemoryDomEvent,
 * initialises it and calls Dispatch, which collects the ancestor path once and calls RunListeners
 * for each node in phase order. RunListeners runs the matching listeners of one node from a
 * snapshot and, for click events, the node's onclick handler. The phase, current target and stop
 * flag live on the event object and change as dispatch moves along the path. CMemoryHtmlEventObj
 * only returns the values given to its constructor.
 */
#include "platform/memory/page/memory_events.h"

#include <vector>

#include "platform/memory/page/out_param.h"

namespace corvane {
namespace {

void InvokeOnclick(DomNode* node) {
  // The onclick handler is held as a variant; only when it holds a dispatch object is it called,
  // as its default method with no arguments, and its result is discarded.
  ComPtr<IDispatch> handler = node->onclick.AsDispatch();
  if (handler) handler->Invoke(DISPID_VALUE, DISPATCH_METHOD, {}, nullptr);
}

}  // namespace

HRESULT CMemoryDomEvent::initEvent(std::u16string_view type, bool bubbles,
                                   bool cancelable) {
  if (dispatching_) return S_OK;  // ignored while dispatching, as the DOM does
  type_ = std::u16string(type);
  bubbles_ = bubbles;
  cancelable_ = cancelable;
  initialized_ = true;
  // Initialising again clears stopPropagation and preventDefault, so one object can be dispatched
  // more than once.
  stopped_ = false;
  prevented_ = false;
  return S_OK;
}

HRESULT CMemoryDomEvent::get_type(Bstr* out) {
  return SetOut(out, Bstr(type_));
}
HRESULT CMemoryDomEvent::get_bubbles(bool* out) {
  return SetOut(out, bubbles_);
}
HRESULT CMemoryDomEvent::get_cancelable(bool* out) {
  return SetOut(out, cancelable_);
}
HRESULT CMemoryDomEvent::get_eventPhase(EventPhase* out) {
  return SetOut(out, phase_);
}
HRESULT CMemoryDomEvent::get_target(ComPtr<IEventTarget>* out) {
  return SetOutObject(out, target_);
}
HRESULT CMemoryDomEvent::get_currentTarget(ComPtr<IEventTarget>* out) {
  return SetOutObject(out, current_target_);
}
HRESULT CMemoryDomEvent::stopPropagation() {
  stopped_ = true;
  return S_OK;
}
HRESULT CMemoryDomEvent::preventDefault() {
  // On an event that cannot be cancelled the call has no effect, so its dispatch reports it not
  // cancelled.
  if (cancelable_) prevented_ = true;
  return S_OK;
}
HRESULT CMemoryDomEvent::get_defaultPrevented(bool* out) {
  return SetOut(out, prevented_);
}
HRESULT CMemoryDomEvent::get_keyCode(int32_t* out) {
  return SetOut(out, key_code_);
}

void CMemoryDomEvent::RunListeners(MemoryPage& page, DomNode* node,
                                   EventPhase phase) {
  phase_ = phase;
  current_target_ = page.TargetOf(node);
  // A copy: listeners may add or remove listeners while they run.
  const std::vector<EventListenerEntry> listeners = node->listeners;
  auto run = [&](bool capture) {
    for (const EventListenerEntry& entry : listeners) {
      // Listeners match on the exact type string and on their capture flag. At the target, capture
      // listeners run first, then the onclick handler of a click, then the others.
      if (entry.capture != capture || entry.type != type_) continue;
      // stopPropagation during this loop does not skip the node's remaining listeners; stopped_ is
      // checked only between nodes.
      entry.listener->HandleEvent(this);
    }
  };
  switch (phase) {
    case EventPhase::kCapturing:
      run(true);
      break;
    case EventPhase::kAtTarget:
      run(true);
      if (type_ == u"click") InvokeOnclick(node);
      run(false);
      break;
    case EventPhase::kBubbling:
      if (type_ == u"click") InvokeOnclick(node);
      run(false);
      break;
    case EventPhase::kNone:
      break;
  }
}

HRESULT CMemoryDomEvent::Dispatch(MemoryPage& page, DomNode* target,
                                  bool* not_cancelled) {
  if (!target) return E_POINTER;
  // An event never initialised or with an empty type gives E_INVALIDARG; dispatching the same
  // object again from inside a listener gives E_UNEXPECTED.
  if (!initialized_ || type_.empty()) return E_INVALIDARG;
  if (dispatching_) return E_UNEXPECTED;
  ComPtr<CMemoryDomEvent> keep(this);
  dispatching_ = true;
  // stopped_ is reset for every dispatch but prevented_ only by initEvent, so an event prevented
  // once is still reported cancelled when dispatched again without initEvent.
  stopped_ = false;
  target_ = page.TargetOf(target);
  // The path from the target up to the document, each node kept alive for
  // the dispatch even if a listener removes it from the page.
  std::vector<NodePtr> path;
  for (DomNode* node = target; node; node = node->parent)
    path.push_back(node->shared_from_this());
  // path[0] is the target and the last entry the topmost ancestor. For a path of size 5, capture
  // visits indexes 4 down to 1, the target is index 0, and bubbling visits 1 up to 4.
  for (size_t i = path.size(); i-- > 1 && !stopped_;) {
    RunListeners(page, path[i].get(), EventPhase::kCapturing);
  }
  if (!stopped_) RunListeners(page, path[0].get(), EventPhase::kAtTarget);
  // An event that does not bubble stops after the target phase.
  if (bubbles_) {
    for (size_t i = 1; i < path.size() && !stopped_; ++i) {
      RunListeners(page, path[i].get(), EventPhase::kBubbling);
    }
  }
  phase_ = EventPhase::kNone;
  current_target_ = nullptr;
  dispatching_ = false;
  // Reports only whether preventDefault took effect; stopPropagation does not count as cancelling.
  if (not_cancelled) *not_cancelled = !prevented_;
  return S_OK;
}

bool FireDomEvent(MemoryPage& page, DomNode* node, std::u16string_view type,
                  bool bubbles, bool cancelable, int32_t key_code) {
  ComPtr<CMemoryDomEvent> event = MakeComObject<CMemoryDomEvent>();
  event->initEvent(type, bubbles, cancelable);
  event->set_key_code(key_code);
  bool not_cancelled = true;
  // The HRESULT is not checked: a dispatch that fails, as with a null node, leaves the result
  // true.
  event->Dispatch(page, node, &not_cancelled);
  return not_cancelled;
}

HRESULT CMemoryHtmlEventObj::get_type(Bstr* out) {
  return SetOut(out, Bstr(type_));
}
HRESULT CMemoryHtmlEventObj::get_srcElement(ComPtr<IHtmlElement>* out) {
  return SetOutObject(out, src_);
}
HRESULT CMemoryHtmlEventObj::get_fromElement(ComPtr<IHtmlElement>* out) {
  return SetOutObject(out, from_);
}
HRESULT CMemoryHtmlEventObj::get_toElement(ComPtr<IHtmlElement>* out) {
  return SetOutObject(out, to_);
}
HRESULT CMemoryHtmlEventObj::get_propertyName(Bstr* out) {
  return SetOut(out, Bstr(property_));
}
HRESULT CMemoryHtmlEventObj::get_clientX(int32_t* out) {
  return SetOut(out, position_.client_x);
}
HRESULT CMemoryHtmlEventObj::get_clientY(int32_t* out) {
  return SetOut(out, position_.client_y);
}
HRESULT CMemoryHtmlEventObj::get_screenX(int32_t* out) {
  return SetOut(out, position_.screen_x);
}
HRESULT CMemoryHtmlEventObj::get_screenY(int32_t* out) {
  return SetOut(out, position_.screen_y);
}
HRESULT CMemoryHtmlEventObj::get_offsetX(int32_t* out) {
  return SetOut(out, position_.offset_x);
}
HRESULT CMemoryHtmlEventObj::get_offsetY(int32_t* out) {
  return SetOut(out, position_.offset_y);
}

}  // namespace corvane
