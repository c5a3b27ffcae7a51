/*
 * Reacts to one page document's events for the sign-in add-on. A property change re-runs the page
 * step, which finds the login inputs and then asks the host to expose the script object, show the
 * start icon (unless the site row wants the floating panel) and request a toast. On floating-panel
 * sites, mouse-over and mouse-out show, place or hide the panel. Attach must come first: it stores
 * the add-on, host and document and advises the document's events. Detach undoes this and clears
 * the host, which the step and mouse handlers check before doing anything. The controller keeps
 * the matched fields and site row between events.
 */
#include "signin/signin_document_handler.h"

#include "signin/start_icon_bar.h"

namespace corvane {
namespace vey {
namespace {

// The element or one of its ancestors is the inline start icon block: the
// add-on's own changes to its icon must not start the page step again.
bool InStartIcon(IHtmlElement* element) {
  // Walks up from the element through at most 64 ancestors; a null parent ends the walk.
  ComPtr<IHtmlElement> node(element);
  // The icon block is shallow; a bounded walk keeps a broken tree finite.
  for (int depth = 0; node && depth < 64; ++depth) {
    Bstr id;
    if (Succeeded(node->get_id(&id)) && id.view() == kStartIconBarId) {
      return true;
    }
    ComPtr<IHtmlElement> parent;
    // A failing parent lookup counts as not inside the icon.
    if (Failed(node->get_parentElement(&parent))) return false;
    node = std::move(parent);
  }
  return false;
}

bool StrictlyInside(const ComPtr<IHtmlElement>& element, int32_t x, int32_t y) {
  PageRect rect;
  if (!element || Failed(element->getBoundingClientRect(&rect))) return false;
  // Points on an edge count as outside: with left 10 and right 210, x = 10 is outside and x = 11
  // is inside.
  return x > rect.left && x < rect.right && y > rect.top && y < rect.bottom;
}

// Reads one event coordinate through a member pointer; a failing getter yields 0.
int32_t Read(IHtmlEventObj* event, HRESULT (IHtmlEventObj::*get)(int32_t*)) {
  int32_t value = 0;
  if (Failed((event->*get)(&value))) return 0;
  return value;
}

}  // namespace

CDocumentEventHandler::CDocumentEventHandler(const SiteTable& sites)
    : controller_(sites) {}

void CDocumentEventHandler::Attach(ComPtr<IVeyLumenoBho> addon,
                                   SigninPageHost* host,
                                   IHtmlDocument* document) {
  addon_ = std::move(addon);
  host_ = host;
  document_ = ComPtr<IHtmlDocument>(document);
  // Events are advised only while no cookie is held; a failed Advise leaves the cookie at 0.
  if (!document_ || cookie_ != 0) return;
  uint32_t cookie = 0;
  if (Succeeded(document_->Advise(this, &cookie))) cookie_ = cookie;
}

int CDocumentEventHandler::MatchPage() {
  return controller_.MatchPage(document_.get());
}

void CDocumentEventHandler::Detach() {
  // The add-on may hold the last other reference to this handler.
  ComPtr<CDocumentEventHandler> keep(this);
  // Moving the add-on out first means a re-entrant Detach finds it null and does not close
  // anything twice.
  ComPtr<IVeyLumenoBho> addon = std::move(addon_);
  addon_ = nullptr;
  if (addon) {
    // A toast is closed only if PageStep's request returned S_OK.
    if (toast_opened_) addon->ToastPopupClose();
    addon->DocumentEventHandlerClose(document_.get());
  }
  toast_opened_ = false;
  if (document_ && cookie_ != 0) document_->Unadvise(cookie_);
  cookie_ = 0;
  host_ = nullptr;
  last_hovered_ = nullptr;
  document_ = nullptr;
}

bool CDocumentEventHandler::PageStep() {
  if (!document_ || !host_) return false;
  // Without login fields, nothing is exposed or shown and the step reports false.
  if (!controller_.FindLoginFields(document_.get(), nullptr, nullptr)) {
    return false;
  }
  // The host calls may run page code that detaches this handler.
  ComPtr<CDocumentEventHandler> keep(this);
  // Local copies, because page code run by the host may detach the handler and clear the members.
  ComPtr<IHtmlDocument> document = document_;
  SigninPageHost* host = host_;
  host->ExposeScriptObject(document.get());
  const SiteEntry* entry = controller_.entry();
  if (!entry || !entry->HasFlag(kSiteFlagFloatingPanel)) {
    host->ShowStartIcon(document.get(), controller_);
  }
  // If showing the icon detached the handler, no toast is requested, but the fields were still
  // found.
  if (!host_) return true;
  if (!entry || !entry->HasFlag(kSiteFlagNoToast)) {
    // Without a site row, the controller's matched key stands in as the toast key.
    const std::u16string key =
        entry ? entry->url_key : controller_.matched_key();
    if (host->RequestToast(entry, key) == S_OK) toast_opened_ = true;
  }
  return true;
}

bool CDocumentEventHandler::FollowsMouse() const {
  const SiteEntry* entry = controller_.entry();
  return controller_.matched() && entry &&
         entry->HasFlag(kSiteFlagFloatingPanel);
}

bool CDocumentEventHandler::InsideFields(int32_t x, int32_t y) const {
  return StrictlyInside(controller_.id_element(), x, y) ||
         StrictlyInside(controller_.pw_element(), x, y);
}

void CDocumentEventHandler::onpropertychange(IHtmlEventObj* event) {
  if (!controller_.matched()) return;
  if (event) {
    ComPtr<IHtmlElement> source;
    if (Succeeded(event->get_srcElement(&source)) &&
        InStartIcon(source.get())) {
      return;
    }
  }
  PageStep();
}

void CDocumentEventHandler::onmouseover(IHtmlEventObj* event) {
  if (!event || !host_ || !FollowsMouse()) return;
  ComPtr<IHtmlElement> element;
  if (Failed(event->get_srcElement(&element)) || !element) return;
  // Repeated over-events from the same element are ignored until mouseout clears it.
  if (last_hovered_ && IsSameObject(element, last_hovered_)) return;
  last_hovered_ = element;
  ComPtr<CDocumentEventHandler> keep(this);
  // An element that looks like an id or password input but is not yet a matched field re-runs the
  // field search anchored on it.
  if (!controller_.IsLoginField(element.get())) {
    if (controller_.IsIdField(element.get())) {
      controller_.FindLoginFields(document_.get(), element.get(), nullptr);
    } else if (controller_.IsPasswordField(element.get())) {
      controller_.FindLoginFields(document_.get(), nullptr, element.get());
    }
  }
  if (!controller_.IsLoginField(element.get())) {
    if (!InsideFields(Read(event, &IHtmlEventObj::get_clientX),
                      Read(event, &IHtmlEventObj::get_clientY))) {
      host_->HidePanel();
    }
    return;
  }
  const SiteEntry* entry = controller_.entry();
  // The panel is reported once per channel change, not on every hover.
  if (host_->UsageEnabled() && entry->channel_code != last_reported_channel_) {
    last_reported_channel_ = entry->channel_code;
    host_->ReportPanelShown(entry->channel_code);
  }
  int32_t width = 0, height = 0;
  if (Failed(element->get_offsetWidth(&width))) width = 0;
  if (Failed(element->get_offsetHeight(&height))) height = 0;
  const int32_t offset_x = controller_.panel_offset_x();
  const int32_t offset_y = controller_.panel_offset_y();
  // Unset offsets fall back to the element's size: screen 520,420, offset 10,10, element 200 x 30
  // and panel width 148 give 520 - 10 + (200 - 148 + 95) = 657 and 420 - 10 + (30 - 6) = 434.
  const Point at{
      Read(event, &IHtmlEventObj::get_screenX) -
          Read(event, &IHtmlEventObj::get_offsetX) +
          (offset_x != kUnsetPanelOffset ? offset_x
                                         : width - host_->PanelWidth() + 95),
      Read(event, &IHtmlEventObj::get_screenY) -
          Read(event, &IHtmlEventObj::get_offsetY) +
          (offset_y != kUnsetPanelOffset ? offset_y : height - 6)};
  host_->ShowPanel(controller_, at);
}

void CDocumentEventHandler::onmouseout(IHtmlEventObj* event) {
  if (!event || !host_ || !FollowsMouse()) return;
  ComPtr<IHtmlElement> from;
  if (Succeeded(event->get_fromElement(&from)) && from &&
      controller_.IsLoginField(from.get()) &&
      !InsideFields(Read(event, &IHtmlEventObj::get_clientX),
                    Read(event, &IHtmlEventObj::get_clientY))) {
    host_->HidePanel();
  }
  last_hovered_ = nullptr;
}

}  // namespace vey
}  // namespace corvane
