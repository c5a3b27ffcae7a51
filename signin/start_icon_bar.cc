/*
 * Builds the start-icon bar and places it on a sign-in page. ShowStartIcon skips floating-panel
 * sites, publishes the page script object, then calls InsertStartIcon. InsertStartIcon picks a
 * template from the site entry's flags and finds an anchor element near the id input. It inserts
 * the markup only if no element with kStartIconBarId exists yet, then sets the bar's absolute
 * position from the input's offsets or the entry's fixed offsets. The markup's click handlers call
 * methods on a page object named dralobho, then hide jov_start_button.
 */
#include "signin/start_icon_bar.h"

#include <string>
#include <utility>
#include <vector>

#include "signin/start_icon_images.h"
#include "signin/vey_lumeno_interfaces.h"
#include "signin/vey_script.h"

namespace corvane {
namespace {

// Appended after each click call, so the handler hides jov_start_button and ends whether or not
// the call succeeded.
constexpr char16_t kHideBlock[] =
    u"jov_start_button.style.display = 'none'; return;";
// The try block keeps a missing object or method from raising a script error on the page.
constexpr char16_t kCloseClick[] =
    u"try {dralobho.CloseIconBar(document);} catch(e) {} ";
constexpr char16_t kStartClick[] =
    u"try {dralobho.StartClient(document);} catch(e) {} ";
constexpr char16_t kCloseStyle[] =
    u"position:absolute; z-index:1000000;top:5px; right:0px; border:0px;";
constexpr char16_t kLargeStartStyle[] =
    u"position:absolute; top:0px; left:0px; z-index:999999;";
constexpr char16_t kSmallStartStyle[] = u"position:absolute;z-index:999999;";
constexpr char16_t kStartAlt[] = u"휴대폰번호로 로그인";

constexpr char16_t kBeforeBegin[] = u"beforebegin";
constexpr char16_t kAfterBegin[] = u"afterbegin";

// Widens each byte of the base64 text one to one. Base64 text is ASCII, so no character changes.
std::u16string DataAddress(const StartIconImage& image) {
  std::u16string address = u"data:image/png;base64,";
  for (const char* p = image.base64_png; *p; ++p) {
    address += static_cast<char16_t>(*p);
  }
  return address;
}

// Example: Pixels(32) gives "32px". to_string yields only ASCII digits and '-', so widening is
// exact.
std::u16string Pixels(int32_t n) {
  std::u16string text;
  for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
  return text + u"px";
}

// The close control of the large templates with its image, then the
// comment that follows it.
std::u16string CloseControl(bool as_link) {
  // A link wrapper (href '#') for kLargeLinkClose, a div for kLargeBlockClose. Style, handler and
  // image are the same in both.
  std::u16string html = as_link ? u"<a href='#' style='" : u"<div style='";
  html += kCloseStyle;
  html += u"' onclick=\"";
  html += kCloseClick;
  html += kHideBlock;
  html += u"\"><img src='" + DataAddress(kStartIconCloseImage) +
          u"' alt='닫기' style='border:0px;'>";
  html += as_link ? u"</a>" : u"</div>";
  html += u"<!--닫기버튼-->";
  return html;
}

std::u16string StartImage(const StartIconImage& image,
                          std::u16string_view style) {
  std::u16string html = u"<img src='" + DataAddress(image) + u"' alt='";
  html += kStartAlt;
  html += u"' style='";
  html += style;
  html += u"' onclick=\"";
  html += kStartClick;
  html += kHideBlock;
  html += u"\">";
  return html;
}

// Class attribute words: the text split at spaces, empty words dropped.
bool HasClassWord(std::u16string_view class_text, std::u16string_view word) {
  size_t start = 0;
  // Using <= lets the last word run up to the text's end; start then passes the size and the loop
  // stops.
  while (start <= class_text.size()) {
    size_t end = class_text.find(u' ', start);
    if (end == std::u16string_view::npos) end = class_text.size();
    if (end > start && class_text.substr(start, end - start) == word) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Each value defaults to 0. A failed read also leaves 0, which StartIconPositionFor treats as
// unsized for width and height.
struct Offsets {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

Offsets ReadOffsets(IHtmlElement* element) {
  Offsets o;
  if (!element) return o;
  if (Failed(element->get_offsetLeft(&o.left))) o.left = 0;
  if (Failed(element->get_offsetTop(&o.top))) o.top = 0;
  if (Failed(element->get_offsetWidth(&o.width))) o.width = 0;
  if (Failed(element->get_offsetHeight(&o.height))) o.height = 0;
  return o;
}

// Returns null when the lookup call fails, and also when it succeeds but finds no element.
ComPtr<IHtmlElement> ElementById(IHtmlDocument* document,
                                 std::u16string_view id) {
  ComPtr<IHtmlElement> element;
  if (Failed(document->getElementById(id, &element))) return nullptr;
  return element;
}

}  // namespace

// Checks run in priority order. No entry gives the large link template. kSiteFlagNoStartIcon beats
// every other flag and means no icon. Then large-link, small and large-block flags are tried in
// turn, and an entry with none of them gets the large link template.
std::optional<StartIconTemplate> StartIconTemplateFor(const SiteEntry* entry) {
  if (!entry) return StartIconTemplate::kLargeLinkClose;
  if (entry->HasFlag(kSiteFlagNoStartIcon)) return std::nullopt;
  if (entry->HasFlag(kSiteFlagLargeIconLinkClose)) {
    return StartIconTemplate::kLargeLinkClose;
  }
  if (entry->HasFlag(kSiteFlagSmallIcon)) return StartIconTemplate::kSmall;
  if (entry->HasFlag(kSiteFlagLargeIconBlockClose)) {
    return StartIconTemplate::kLargeBlockClose;
  }
  return StartIconTemplate::kLargeLinkClose;
}

// The small bar is 32x32 and the large one 156x36. The bar's z-index of 999998 sits below the
// start image (999999) and the close control (1000000), so the close control stays clickable above
// the image.
std::u16string StartIconMarkup(StartIconTemplate which) {
  const bool small = which == StartIconTemplate::kSmall;
  const int32_t width = small ? 32 : 156;
  const int32_t height = small ? 32 : 36;
  std::u16string html = u"<div id='";
  html += kStartIconBarId;
  html += u"' style='width:" + Pixels(width) + u"; height:" + Pixels(height) +
          u"; position:absolute; z-index:999998;'>";
  switch (which) {
    case StartIconTemplate::kLargeLinkClose:
      html += CloseControl(/*as_link=*/true);
      html += StartImage(kStartIconLargeImage, kLargeStartStyle);
      break;
    case StartIconTemplate::kSmall:
      html += StartImage(kStartIconSmallImage, kSmallStartStyle);
      break;
    case StartIconTemplate::kLargeBlockClose:
      html += CloseControl(/*as_link=*/false);
      html += StartImage(kStartIconLargeImage, kLargeStartStyle);
      break;
  }
  html += u"</div>";
  return html;
}

// Walks document.all in document order and returns the first element whose class words include
// word. A null document, an empty word or any failed call gives null.
ComPtr<IHtmlElement> FindElementByClassWord(IHtmlDocument* document,
                                            std::u16string_view word) {
  if (!document || word.empty()) return nullptr;
  ComPtr<IHtmlElementCollection> all;
  if (Failed(document->get_all(&all)) || !all) return nullptr;
  std::vector<ElementSummary> summaries;
  if (Failed(all->ReadSummaries({}, &summaries))) return nullptr;
  for (const ElementSummary& summary : summaries) {
    if (summary.element && HasClassWord(summary.class_name.view(), word)) {
      return summary.element;
    }
  }
  return nullptr;
}

// By default the bar goes immediately before the id input ("beforebegin"). If the entry names an
// anchor and its flags select lookup by id (checked first) or by class word, a found element
// becomes the target with "afterbegin". kSiteFlagAnchorParent then moves the target up one level,
// whichever element it is, without changing the position.
StartIconAnchor FindStartIconAnchor(IHtmlDocument* document,
                                    IHtmlElement* id_element,
                                    const SiteEntry* entry) {
  StartIconAnchor anchor{ComPtr<IHtmlElement>(id_element), kBeforeBegin};
  if (!entry) return anchor;
  if (document && !entry->anchor_id.empty()) {
    ComPtr<IHtmlElement> found;
    if (entry->HasFlag(kSiteFlagAnchorById)) {
      found = ElementById(document, entry->anchor_id);
    } else if (entry->HasFlag(kSiteFlagAnchorByClass)) {
      found = FindElementByClassWord(document, entry->anchor_id);
    }
    if (found) {
      anchor.element = found;
      anchor.position = kAfterBegin;
    }
  }
  if (entry->HasFlag(kSiteFlagAnchorParent) && anchor.element) {
    ComPtr<IHtmlElement> parent;
    if (Succeeded(anchor.element->get_parentElement(&parent)) && parent) {
      anchor.element = parent;
    }
  }
  return anchor;
}

// Width or height below 1 becomes kUnsizedInputWidth/Height. Example: an input at left 100, top
// 50, width 200, height 20 puts the small bar at left 266 and top 44 ((20-32)/2 = -6, plus 50).
// The large bar goes to left 239, top 64. An entry's set offsets replace either axis outright and
// are not added.
StartIconPosition StartIconPositionFor(StartIconTemplate which,
                                       const SiteEntry* entry,
                                       int32_t offset_left, int32_t offset_top,
                                       int32_t offset_width,
                                       int32_t offset_height) {
  if (offset_width < 1) offset_width = kUnsizedInputWidth;
  if (offset_height < 1) offset_height = kUnsizedInputHeight;
  StartIconPosition position;
  switch (which) {
    case StartIconTemplate::kSmall:
      position.left = offset_width + offset_left - 34;
      position.top = (offset_height - 32) / 2 + offset_top;
      break;
    case StartIconTemplate::kLargeLinkClose:
    case StartIconTemplate::kLargeBlockClose:
      position.left = offset_width + offset_left - 61;
      position.top = offset_height + offset_top - 6;
      break;
  }
  if (entry) {
    if (entry->panel_offset_x != kUnsetPanelOffset) {
      position.left = entry->panel_offset_x;
    }
    if (entry->panel_offset_y != kUnsetPanelOffset) {
      position.top = entry->panel_offset_y;
    }
  }
  return position;
}

// Returns 1 once the bar is positioned, else 0. Because insertion is skipped when the bar already
// exists, repeated calls only reposition it. If insertion at the anchor fails, it is retried on
// the anchor's parent with the same position, and the parent's left and top replace the input's
// while width and height stay the input's.
int InsertStartIcon(IHtmlDocument* document,
                    const LoginFieldController& controller,
                    UsageStatistics* statistics) {
  if (!document || !controller.HasFields()) return 0;
  IHtmlElement* id_element = controller.id_element().get();
  if (!id_element) return 0;
  const SiteEntry* entry = controller.entry();
  // Offsets are read from the id input before any markup is inserted.
  Offsets offsets = ReadOffsets(id_element);
  const std::optional<StartIconTemplate> which = StartIconTemplateFor(entry);
  if (!which) return 0;

  const StartIconAnchor anchor =
      FindStartIconAnchor(document, id_element, entry);
  if (!ElementById(document, kStartIconBarId) && anchor.element) {
    const std::u16string markup = StartIconMarkup(*which);
    HRESULT hr = anchor.element->insertAdjacentHTML(anchor.position, markup);
    if (Failed(hr)) {
      ComPtr<IHtmlElement> parent;
      if (Succeeded(anchor.element->get_parentElement(&parent)) && parent) {
        hr = parent->insertAdjacentHTML(anchor.position, markup);
        const Offsets from_parent = ReadOffsets(parent.get());
        offsets.left = from_parent.left;
        offsets.top = from_parent.top;
      }
    }
    // A use is reported only when insertion succeeded and the page matched an entry.
    if (Succeeded(hr) && entry && statistics) {
      statistics->Report(entry->channel_code, UsageEvent::kIconInserted);
    }
  }

  // Looked up again so that a bar inserted earlier or just now is the one positioned.
  ComPtr<IHtmlElement> block = ElementById(document, kStartIconBarId);
  if (!block) return 0;
  ComPtr<IHtmlStyle> style;
  if (Failed(block->get_style(&style)) || !style) return 0;
  const StartIconPosition position = StartIconPositionFor(
      *which, entry, offsets.left, offsets.top, offsets.width, offsets.height);
  if (Failed(style->put_posLeft(position.left)) ||
      Failed(style->put_posTop(position.top))) {
    return 0;
  }
  return 1;
}

HRESULT ExposeScriptObject(IHtmlDocument* document,
                           const ComPtr<IDispatch>& script_object) {
  return PublishScriptObject(document, kVeyScriptObjectName, script_object);
}

HRESULT ExposeScriptObject(IHtmlDocument* document, ComPtr<IVeyLumenoBho> addon,
                           const ServiceContext& service) {
  // S_FALSE when there is no document or add-on; otherwise a page script object is built for this
  // document and published under kVeyScriptObjectName.
  if (!document || !addon) return S_FALSE;
  return ExposeScriptObject(
      document, MakePageScriptObject(std::move(addon), service, document));
}

int ShowStartIcon(IHtmlDocument* document,
                  const LoginFieldController& controller,
                  const ComPtr<IDispatch>& script_object,
                  UsageStatistics* statistics) {
  // Floating-panel entries get neither the script object nor the icon. Pages with no entry still
  // go ahead. The publish result is not checked before the icon is inserted.
  const SiteEntry* entry = controller.entry();
  if (entry && entry->HasFlag(kSiteFlagFloatingPanel)) return 0;
  ExposeScriptObject(document, script_object);
  return InsertStartIcon(document, controller, statistics);
}

}  // namespace corvane
