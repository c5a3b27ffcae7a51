// The inline start icon bar of the sign-in add-on: the three HTML templates
// of the "jov_start_button" block, the choice among them by a site row's
// flags, the anchor and position at which the block goes into the page, and
// the publication of the page's script object "dralobho" that the block's
// onclick texts call (StartClient, CloseIconBar).
//
// Free functions over the page model; no state of their own (the block on
// the page is the state: a second run moves it instead of inserting
// another). Tab thread only.
#ifndef SIGNIN_START_ICON_BAR_H_
#define SIGNIN_START_ICON_BAR_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/com/unknown.h"
#include "base/com/variant.h"
#include "platform/api/page/page.h"
#include "signin/login_field_controller.h"
#include "signin/site_entry.h"
#include "signin/usage_statistics.h"
#include "signin/vey_lumeno_interfaces.h"

namespace corvane {

// The id of the start icon bar's outer element.
inline constexpr char16_t kStartIconBarId[] = u"jov_start_button";
// The size that stands in for an id input without width / height.
inline constexpr int32_t kUnsizedInputWidth = 206;
inline constexpr int32_t kUnsizedInputHeight = 36;

enum class StartIconTemplate {
  kLargeLinkClose,   // 156 x 36, close control an A element
  kSmall,            // 32 x 32, no close control
  kLargeBlockClose,  // 156 x 36, close control a DIV element
};

// The template for a page: no entry, flag 0x1, or none of 0x1, 0x2 and
// 0x100: the large one with the link close; 0x2 (without 0x1): the small
// one; 0x100 (without 0x1 and 0x2): the large one with the block close.
// nullopt when the entry carries kSiteFlagNoStartIcon.
std::optional<StartIconTemplate> StartIconTemplateFor(const SiteEntry* entry);

// The template's markup (UTF-16 HTML fragment, images as data addresses).
std::u16string StartIconMarkup(StartIconTemplate which);

// Where the block goes: the element and the insertAdjacentHTML position.
struct StartIconAnchor {
  ComPtr<IHtmlElement> element;
  std::u16string_view position;  // "beforebegin" or "afterbegin"
};

// The anchor for the id input on document: the id input, "beforebegin";
// with flag 0x20 and an anchorId the element of that id, else with flag
// 0x40 and an anchorId the first element (document order) whose class
// attribute, split at spaces, holds a word equal to the anchorId — either
// found one becomes the anchor with "afterbegin"; then with flag 0x10 the
// anchor's parent element, when there is one, replaces the anchor.
StartIconAnchor FindStartIconAnchor(IHtmlDocument* document,
                                    IHtmlElement* id_element,
                                    const SiteEntry* entry);

// The first element of document whose class words include `word`; null
// when none.
ComPtr<IHtmlElement> FindElementByClassWord(IHtmlDocument* document,
                                            std::u16string_view word);

// The block's position (style posLeft / posTop) for an id input of this
// geometry (the anchor's parent's offsets when the block had to go there).
// A width below 1 counts as kUnsizedInputWidth, a height below 1 as
// kUnsizedInputHeight; the entry's panel offsets, when set, replace the
// results.
struct StartIconPosition {
  double left = 0;
  double top = 0;
  bool operator==(const StartIconPosition&) const = default;
};
StartIconPosition StartIconPositionFor(StartIconTemplate which,
                                       const SiteEntry* entry,
                                       int32_t offset_left, int32_t offset_top,
                                       int32_t offset_width,
                                       int32_t offset_height);

// Inserts the block next to the controller's id input on document (unless
// the document has one already), reports event 1 for an inserted block of
// a page with an entry (statistics may be null: none), and moves the block
// to its position. Returns 1 when the block is on the page at its
// position, 0 otherwise (no document, no found inputs, flag 0x100000, or
// the block neither there nor insertable).
int InsertStartIcon(IHtmlDocument* document,
                    const LoginFieldController& controller,
                    UsageStatistics* statistics);

// Publishes `script_object` (the page's origin-bound "dralobho" object) as
// the window property "dralobho" of document: the name is made with the
// ensure option and assigned with one property-put. S_OK when assigned,
// S_FALSE when a step failed (no window, no expando interface, name not
// made, assignment refused).
HRESULT ExposeScriptObject(IHtmlDocument* document,
                           const ComPtr<IDispatch>& script_object);
// The same with the script object made here: a page script object of addon
// bound to the document's address (vey_script.h), so the page reaches only
// what its origin may call, never the add-on object itself.
HRESULT ExposeScriptObject(IHtmlDocument* document, ComPtr<IVeyLumenoBho> addon,
                           const ServiceContext& service);

// After a successful field search without restrictions: for a page
// without an entry or whose entry does not carry kSiteFlagFloatingPanel,
// publishes the script object and then inserts or moves the block. A
// failed publication does not stop the block (its calls then fail inside
// the page's try/catch). Returns InsertStartIcon's result; 0 in panel mode.
int ShowStartIcon(IHtmlDocument* document,
                  const LoginFieldController& controller,
                  const ComPtr<IDispatch>& script_object,
                  UsageStatistics* statistics);

}  // namespace corvane

#endif  // SIGNIN_START_ICON_BAR_H_
