// Account and payment fill: what the sign-in add-on does once the user has
// chosen an account in the service page. The two texts go into the user-id
// and password inputs a LoginFieldController found, a few sites get their
// own touch afterwards, and the form is submitted the way the site's row
// says: Enter posted to the browser's document window (as a character or a
// key-down message), the submit control clicked, or nothing at all. The same
// serves the gift-card payment rows, whose card number and PIN inputs are
// the row's id and password inputs.
//
// The page is changed only through value setting, click, focus and
// keyboard messages posted to the document window; no DOM event is made up.
// The texts never reach a log, and the password goes nowhere but the
// password input's value.
//
// Free functions over the page model and the window substrate; the tab's
// thread only.
#ifndef SIGNIN_ACCOUNT_FILL_H_
#define SIGNIN_ACCOUNT_FILL_H_

#include <string>
#include <string_view>

#include "base/com/hresult.h"
#include "base/com/unknown.h"
#include "platform/api/page/page.h"
#include "platform/api/window/window_manager.h"
#include "signin/login_field_controller.h"
#include "signin/site_entry.h"

namespace corvane {

class HandleWindowSlot;

// The window classes on the way from a browser window to the window that
// shows its document and takes its keyboard messages.
inline constexpr char16_t kDocObjectViewClass[] = u"Shell DocObject View";
inline constexpr char16_t kDocumentWindowClass[] = u"Internet Explorer_Server";

// The script PrepareSite runs on portal A's pages, and its language.
inline constexpr char16_t kPortalAPrepareScript[] =
    u"try{useHtml();}catch(e){}";
inline constexpr char16_t kPrepareScriptLanguage[] = u"javascript";

// The host of portal B's login service: not a row of the built-in table
// (a channel-list row brings it), and its inputs' labels are hidden after
// filling.
inline constexpr char16_t kPortalBLoginServiceHost[] =
    u"nid.fictional-portal-b.com";

// The alt text that marks an image-like submit control.
inline constexpr char16_t kLoginAltText[] = u"로그인";

// What a fill works on: the controller's row, key and found inputs, taken
// when the fill starts. The keystroke window keeps this copy, so a page
// that navigates away (and takes its controller with it) in the middle of
// the three ticks leaves the window with counted references to the old
// page's elements instead of a dangling controller. The controller's
// inputs are never changed by a fill.
struct AccountFillTarget {
  const SiteEntry* entry = nullptr;  // a table row (lives with the table)
  std::u16string matched_key;
  ComPtr<IHtmlInputElement> id_input;
  ComPtr<IHtmlElement> id_element;
  ComPtr<IHtmlInputElement> pw_input;
  ComPtr<IHtmlElement> pw_element;
  ComPtr<IHtmlDocument> field_document;

  static AccountFillTarget Of(const LoginFieldController& controller);
  bool HasFlag(uint32_t flag) const { return entry && entry->HasFlag(flag); }
};

// What a fill needs of its surroundings: the tab thread's windows (the
// document window, keyboard messages, the keystroke window and its timer)
// and the process's keystroke-window slot. Both outlive every fill.
struct AccountFillEnvironment {
  WindowManager& windows;
  HandleWindowSlot& keystroke_window;
};

// The document window under browser_window: its first direct child of
// kDocObjectViewClass, and that window's first direct child of
// kDocumentWindowClass. A null handle when either is missing.
Hwnd FindDocumentWindow(WindowManager& windows, Hwnd browser_window);

// Puts user_id and passwd into the controller's inputs and submits.
//
// Normal mode (no row, or a row without kSiteFlagKeystrokeMode): the id
// input (when found) is clicked, focused and given user_id; the password
// input (when found) is given passwd, clicked and focused; AfterFill; then
// SubmitAfterFill. A missing input only skips its own steps.
//
// Keystroke mode (kSiteFlagKeystrokeMode): the id input is focused and
// given user_id, and a space is typed into it (key-down, character,
// key-up posted to the document window); then a keystroke window
// (handle_window.h) replaces any earlier one and does the rest over three
// timer ticks 50 ms apart (KeystrokeStep).
//
// Without a document window no keyboard message is posted; everything else
// still happens. S_OK, or E_OUTOFMEMORY when the texts cannot be copied for
// the keystroke window (nothing of keystroke mode happens then).
HRESULT FillAccount(const AccountFillEnvironment& env,
                    const LoginFieldController& controller, Hwnd browser_window,
                    std::u16string_view user_id, std::u16string_view passwd);

// One tick of keystroke mode (tick 0, 1, 2):
//   0: the password input is focused and a space is typed (key-down,
//      character, key-up with lparam 0);
//   1: with both inputs found, both values are set again, the password
//      input is clicked and focused;
//   2: AfterFill, then SubmitAfterFill.
// Other tick numbers do nothing.
void KeystrokeStep(WindowManager& windows, const AccountFillTarget& target,
                   Hwnd document_window, std::u16string_view user_id,
                   std::u16string_view passwd, int tick);

// The site's own touch after filling, chosen by the matched key (equality):
//   portal C's domain key: in the field document, the elements named
//     "PASSDM" get display "none" and those named "PASSWD" display
//     "inline";
//   kPortalBLoginServiceHost: the first child of the id input's parent and
//     of the password input's parent get display "none";
//   the domain keys of portal B, item-trading site B, game portals M and N
//     and site I: the id input is clicked and focused, then the password
//     input;
//   anything else, or no row: nothing.
void AfterFill(const AccountFillTarget& target);
void AfterFill(const LoginFieldController& controller);

// The submit decision after filling: with a row and without
// kSiteFlagNoSubmit, kSiteFlagSubmitByControl runs Submit; otherwise Enter
// is posted to document_window (when there is one), as WM_KEYDOWN with
// kSiteFlagEnterAsKeyDown and as WM_CHAR without; wparam 13, lparam 0.
// Without a row nothing is submitted.
void SubmitAfterFill(WindowManager& windows, const AccountFillTarget& target,
                     Hwnd document_window);

// Submits by clicking the submit control. Needs the id element and the
// field document (else 0). The containers searched are the id element's
// form (the nearest FORM ancestor, at most 1000 steps up), then the field
// document's body. In a container the control is, by priority:
//   a. with the row's submit_attr set, the first descendant whose "id",
//      "class" (class name), "onclick" (a handler is set and the outer
//      markup contains submit_value) or other named attribute equals
//      submit_value;
//   b. the first INPUT or BUTTON whose type is "submit";
//   c. the first descendant whose "alt" attribute is kLoginAltText.
// The control found loses its "disabled" attribute and is clicked. When no
// container has one and there is a form, the form is submitted. Returns 1
// whenever the id element and the field document were there.
int Submit(const AccountFillTarget& target);
int Submit(const LoginFieldController& controller);

// Before the field search on portal A's pages (matched key equal to portal
// A's domain key): runs kPortalAPrepareScript in the document's window.
// Nothing on other pages or without a row.
void PrepareSite(const LoginFieldController& controller,
                 IHtmlDocument* document);

// The domain keys (rows without a path) of the built-in rows with
// channel_code, first one; empty when there is none.
std::u16string_view BuiltinDomainKey(std::u16string_view channel_code);

}  // namespace corvane

#endif  // SIGNIN_ACCOUNT_FILL_H_
