/*
 * Fills a found login form and submits it, working only through element values, clicks, focus and
 * keyboard messages posted to the browser's document window. FillAccount copies the controller
 * into an AccountFillTarget. It then either does everything at once (set values, AfterFill,
 * SubmitAfterFill) or, in keystroke mode, types into the id input and hands the target to a
 * CHandleWindow whose timer calls KeystrokeStep for ticks 0 to 2. AfterFill applies per-site
 * touches chosen by comparing the matched key with domain keys looked up in the built-in rows.
 * Submit climbs to the id element's form and searches it, then the body, for a control to click,
 * and falls back to submitting the form.
 */
#include "signin/account_fill.h"

#include <new>
#include <utility>
#include <vector>

#include "core/text/text_case.h"
#include "signin/handle_window.h"
#include "signin/site_table_data.h"

namespace corvane {
namespace {

// The scan code word of the space key as a keyboard driver reports it
// (repeat count 1, scan code 0x39), and its key-up form (previous state
// down, transition up).
constexpr LPARAM kSpaceKeyDownLparam = 0x00390001;
constexpr LPARAM kSpaceKeyUpLparam = static_cast<LPARAM>(0xC0390001u);
// Character codes sent with WM_CHAR: carriage return for Enter, and the space character.
constexpr WPARAM kEnterChar = 13;
constexpr WPARAM kSpaceChar = 32;
// How far Submit climbs from the id input looking for its form.
constexpr int kMaxFormSteps = 1000;

// Channel codes of the rows whose domain keys get their own touch.
constexpr char16_t kPortalA[] = u"ZZ01000000";
constexpr char16_t kPortalB[] = u"ZZ02000000";
constexpr char16_t kPortalC[] = u"ZZ03000000";
constexpr char16_t kSiteI[] = u"ZZ13000000";
constexpr char16_t kItemTradeB[] = u"ZZ24000000";
constexpr char16_t kGamePortalN[] = u"ZZ25000000";
constexpr char16_t kGamePortalM[] = u"ZZ26000000";

// Drops the message when no document window was found; this is how every fill path skips its
// keystrokes yet still sets values.
void PostKey(WindowManager& windows, Hwnd document_window, MessageId message,
             WPARAM wparam, LPARAM lparam) {
  if (document_window) {
    windows.PostMessage(document_window, message, wparam, lparam);
  }
}

// The element to focus for an input: its element reference, else the
// input itself as an element.
ComPtr<IHtmlElement> ElementOf(const ComPtr<IHtmlElement>& element,
                               const ComPtr<IHtmlInputElement>& input) {
  // Prefers the controller's element reference; otherwise it queries the input for the element
  // interface, which yields null when the input is null too.
  if (element) return element;
  return input.As<IHtmlElement>();
}

void Click(const ComPtr<IHtmlElement>& element) {
  if (element) element->click();
}

void Focus(const ComPtr<IHtmlElement>& element,
           const ComPtr<IHtmlInputElement>& input) {
  // Focus only, with no click; callers that want both call Click first.
  if (ComPtr<IHtmlElement> target = ElementOf(element, input)) {
    target->focus();
  }
}

void SetValue(const ComPtr<IHtmlInputElement>& input,
              std::u16string_view value) {
  if (input) input->put_value(value);
}

void SetDisplay(const ComPtr<IHtmlElement>& element,
                std::u16string_view display) {
  // A null element, or one whose style cannot be read, is left alone.
  if (!element) return;
  ComPtr<IHtmlStyle> style;
  if (Succeeded(element->get_style(&style)) && style) {
    style->put_display(display);
  }
}

// Every element of document whose id or name is `name` (the document's
// collection answers one element or a collection of several).
std::vector<ComPtr<IHtmlElement>> ElementsNamed(
    const ComPtr<IHtmlDocument>& document, std::u16string_view name) {
  // Returns an empty vector on any failure: no document, no element collection, or no match for
  // name.
  std::vector<ComPtr<IHtmlElement>> found;
  if (!document) return found;
  ComPtr<IHtmlElementCollection> all;
  if (Failed(document->get_all(&all)) || !all) return found;
  ComPtr<IUnknown> match;
  if (Failed(all->itemByName(name, &match)) || !match) return found;
  // A match is first tried as one element; only when that query fails is it treated as a
  // collection, and items that cannot be read are skipped.
  if (ComPtr<IHtmlElement> one = match.As<IHtmlElement>()) {
    found.push_back(one);
    return found;
  }
  if (ComPtr<IHtmlElementCollection> many =
          match.As<IHtmlElementCollection>()) {
    int32_t length = 0;
    if (Failed(many->get_length(&length))) return found;
    for (int32_t i = 0; i < length; ++i) {
      ComPtr<IHtmlElement> element;
      if (Succeeded(many->item(i, &element)) && element) {
        found.push_back(element);
      }
    }
  }
  return found;
}

// The first element child of the element's parent.
ComPtr<IHtmlElement> FirstChildOfParent(const ComPtr<IHtmlElement>& element) {
  // Null whenever the element, its parent or the parent's first child cannot be reached. On a
  // labelled page the first child is the label before the input, as the login-service case in the
  // tests shows.
  if (!element) return nullptr;
  ComPtr<IHtmlElement> parent;
  if (Failed(element->get_parentElement(&parent)) || !parent) return nullptr;
  ComPtr<IHtmlElementCollection> children;
  if (Failed(parent->get_children(&children)) || !children) return nullptr;
  ComPtr<IHtmlElement> first;
  if (Failed(children->item(0, &first))) return nullptr;
  return first;
}

bool IsTag(const Bstr& tag_name, std::u16string_view lowered) {
  // Tag names are lowered before comparing, so "FORM" and "form" both match.
  return AsciiLower(tag_name.view()) == lowered;
}

// The nearest FORM ancestor of element, at most kMaxFormSteps up.
ComPtr<IHtmlElement> EnclosingForm(const ComPtr<IHtmlElement>& element) {
  ComPtr<IHtmlElement> current = element;
  // The search starts at the parent, so element itself is never returned even when it is a form. A
  // missing parent ends the search with null, and the step cap bounds the climb on a very deep
  // tree.
  for (int step = 0; step < kMaxFormSteps && current; ++step) {
    ComPtr<IHtmlElement> parent;
    if (Failed(current->get_parentElement(&parent)) || !parent) return nullptr;
    Bstr tag;
    if (Succeeded(parent->get_tagName(&tag)) && IsTag(tag, u"form")) {
      return parent;
    }
    current = std::move(parent);
  }
  return nullptr;
}

// How a row names its submit control.
enum class SubmitRule { kNone, kId, kClass, kOnclick, kAttribute };

SubmitRule RuleOf(const SiteEntry* entry) {
  // No row, or an empty submit_attr, means no rule. Any name other than id, class and onclick is
  // taken as an attribute name.
  if (!entry || entry->submit_attr.empty()) return SubmitRule::kNone;
  if (entry->submit_attr == u"id") return SubmitRule::kId;
  if (entry->submit_attr == u"class") return SubmitRule::kClass;
  if (entry->submit_attr == u"onclick") return SubmitRule::kOnclick;
  return SubmitRule::kAttribute;
}

bool MatchesRule(SubmitRule rule, const ElementSummary& summary,
                 std::u16string_view value) {
  switch (rule) {
    case SubmitRule::kNone:
      return false;
    case SubmitRule::kId:
      return summary.id.view() == value;
    case SubmitRule::kClass:
      return summary.class_name.view() == value;
    // The value is searched anywhere in the outer markup, not just in the handler. For <a
    // onclick='go()'>sign in now</a>, the value "now" matches through the link text, but only
    // because a handler object is set.
    case SubmitRule::kOnclick: {
      if (!summary.element) return false;
      Variant handler;
      if (Failed(summary.element->get_onclick(&handler)) ||
          !handler.AsDispatch()) {
        return false;
      }
      Bstr markup;
      return Succeeded(summary.element->get_outerHTML(&markup)) &&
             markup.view().find(value) != std::u16string_view::npos;
    }
    case SubmitRule::kAttribute:
      // The attribute asked for is the first extra text.
      return !summary.extra.empty() && !summary.extra[0].is_null() &&
             summary.extra[0].view() == value;
  }
  return false;
}

bool IsSubmitType(const ElementSummary& summary) {
  // The tag check keeps other elements that carry a type attribute out of this pass.
  if (!IsTag(summary.tag_name, u"input") && !IsTag(summary.tag_name, u"button"))
    return false;
  return !summary.type.is_null() &&
         AsciiLower(summary.type.view()) == u"submit";
}

// The submit control among container's descendants, by the priority of
// Submit's contract; null when none.
ComPtr<IHtmlElement> FindSubmitControl(const ComPtr<IHtmlElement>& container,
                                       const SiteEntry* entry) {
  if (!container) return nullptr;
  ComPtr<IHtmlElementCollection> all;
  if (Failed(container->get_all(&all)) || !all) return nullptr;
  // Attribute names whose values are read for every element in one pass; they come back in
  // ElementSummary::extra in the same order.
  const SubmitRule rule = RuleOf(entry);
  std::vector<std::u16string> extra;
  if (rule == SubmitRule::kAttribute) extra.push_back(entry->submit_attr);
  extra.push_back(u"alt");
  // With a named-attribute rule, extra is {submit_attr, "alt"} and alt_index is 1; otherwise extra
  // is {"alt"} and alt_index is 0. The attribute rule therefore always reads index 0.
  const size_t alt_index = extra.size() - 1;
  std::vector<ElementSummary> elements;
  if (Failed(all->ReadSummaries(extra, &elements))) return nullptr;

  // Three passes in priority order, each over document order: the row's own rule, then a
  // submit-type INPUT or BUTTON, then the login alt text. A match in an earlier pass wins even
  // when a later pass would match an earlier element.
  if (rule != SubmitRule::kNone) {
    for (const ElementSummary& summary : elements) {
      if (MatchesRule(rule, summary, entry->submit_value)) {
        return summary.element;
      }
    }
  }
  for (const ElementSummary& summary : elements) {
    if (IsSubmitType(summary)) return summary.element;
  }
  for (const ElementSummary& summary : elements) {
    if (summary.extra.size() > alt_index &&
        !summary.extra[alt_index].is_null() &&
        summary.extra[alt_index].view() == kLoginAltText) {
      return summary.element;
    }
  }
  return nullptr;
}

// The built-in rows, made once for the key look-ups.
const std::vector<SiteEntry>& BuiltinRows() {
  // A function-local static, so the table is built once on first use and the views
  // BuiltinDomainKey returns stay valid for the process.
  static const std::vector<SiteEntry> rows = MakeBuiltinSiteEntries();
  return rows;
}

bool KeyIsDomainOf(std::u16string_view key, std::u16string_view channel_code) {
  // The empty-key check keeps an empty matched key from equalling the empty view returned for a
  // channel code that has no domain key.
  return !key.empty() && key == BuiltinDomainKey(channel_code);
}

}  // namespace

std::u16string_view BuiltinDomainKey(std::u16string_view channel_code) {
  // A url_key containing '/' carries a path and so is no domain key; the first path-free row with
  // the code wins.
  for (const SiteEntry& row : BuiltinRows()) {
    if (row.channel_code == channel_code &&
        row.url_key.find(u'/') == std::u16string::npos) {
      return row.url_key;
    }
  }
  return {};
}

AccountFillTarget AccountFillTarget::Of(
    const LoginFieldController& controller) {
  // The ComPtr members hold their own references, so the target stays usable after the controller
  // is gone. The row pointer does not, and relies on the table outliving the target.
  AccountFillTarget target;
  target.entry = controller.entry();
  target.matched_key = controller.matched_key();
  target.id_input = controller.id_input();
  target.id_element = controller.id_element();
  target.pw_input = controller.pw_input();
  target.pw_element = controller.pw_element();
  target.field_document = controller.field_document();
  return target;
}

Hwnd FindDocumentWindow(WindowManager& windows, Hwnd browser_window) {
  // Only direct children are searched, so passing the view or the document window itself yields
  // null.
  if (!browser_window) return Hwnd{};
  const Hwnd view = windows.FindChild(browser_window, kDocObjectViewClass);
  if (!view) return Hwnd{};
  return windows.FindChild(view, kDocumentWindowClass);
}

HRESULT FillAccount(const AccountFillEnvironment& env,
                    const LoginFieldController& controller, Hwnd browser_window,
                    std::u16string_view user_id, std::u16string_view passwd) {
  WindowManager& windows = env.windows;
  AccountFillTarget target = AccountFillTarget::Of(controller);
  const Hwnd document_window = FindDocumentWindow(windows, browser_window);

  // Normal mode ends with focus on the password input, so a posted Enter reaches that input the
  // way a person's key press would.
  if (!target.HasFlag(kSiteFlagKeystrokeMode)) {
    if (target.id_input) {
      Click(target.id_element);
      Focus(target.id_element, target.id_input);
      SetValue(target.id_input, user_id);
    }
    if (target.pw_input) {
      // The password value is set before its click and focus, the reverse of the id input's order,
      // so the page's handlers for those events already see the value.
      SetValue(target.pw_input, passwd);
      Click(target.pw_element);
      Focus(target.pw_element, target.pw_input);
    }
    AfterFill(target);
    SubmitAfterFill(windows, target, document_window);
    return S_OK;
  }

  // Creating the keystroke window copies the texts and can throw std::bad_alloc; this becomes
  // E_OUTOFMEMORY, and the id typing already done stays.
  try {
    if (target.id_input) {
      Focus(target.id_element, target.id_input);
      SetValue(target.id_input, user_id);
      // The id input was focused just before, so the three space messages, with a real key's
      // scan-code lparams, land there.
      PostKey(windows, document_window, WM_KEYDOWN, VK_SPACE,
              kSpaceKeyDownLparam);
      PostKey(windows, document_window, WM_CHAR, kSpaceChar,
              kSpaceKeyDownLparam);
      PostKey(windows, document_window, WM_KEYUP, VK_SPACE, kSpaceKeyUpLparam);
    }
    // The target is moved in; the window keeps it together with the texts and drives KeystrokeStep
    // from its timer.
    CHandleWindow::Create(windows, env.keystroke_window, std::move(target),
                          document_window, user_id, passwd);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void KeystrokeStep(WindowManager& windows, const AccountFillTarget& target,
                   Hwnd document_window, std::u16string_view user_id,
                   std::u16string_view passwd, int tick) {
  switch (tick) {
    case 0:
      Focus(target.pw_element, target.pw_input);
      // Unlike the id input's typing in FillAccount, these messages carry lparam 0.
      PostKey(windows, document_window, WM_KEYDOWN, VK_SPACE, 0);
      PostKey(windows, document_window, WM_CHAR, kSpaceChar, 0);
      PostKey(windows, document_window, WM_KEYUP, VK_SPACE, 0);
      return;
    case 1:
      // Tick 1 rewrites both values, replacing the spaces typed earlier; with either input missing
      // it does nothing.
      if (!target.id_input || !target.pw_input) return;
      SetValue(target.id_input, user_id);
      SetValue(target.pw_input, passwd);
      Click(target.pw_element);
      Focus(target.pw_element, target.pw_input);
      return;
    case 2:
      AfterFill(target);
      SubmitAfterFill(windows, target, document_window);
      return;
    default:
      return;
  }
}

void AfterFill(const AccountFillTarget& target) {
  // Without a row no site touch applies, even when the matched key would equal one.
  if (!target.entry) return;
  const std::u16string& key = target.matched_key;
  // Portal C shows its PASSWD elements in place of the PASSDM ones, across every element with
  // either id or name.
  if (KeyIsDomainOf(key, kPortalC)) {
    for (const auto& element : ElementsNamed(target.field_document, u"PASSDM"))
      SetDisplay(element, u"none");
    for (const auto& element : ElementsNamed(target.field_document, u"PASSWD"))
      SetDisplay(element, u"inline");
    return;
  }
  // An exact comparison with a host that is no built-in domain key; only a row whose url_key is
  // that host leads here.
  if (key == kPortalBLoginServiceHost) {
    SetDisplay(
        FirstChildOfParent(ElementOf(target.id_element, target.id_input)),
        u"none");
    SetDisplay(
        FirstChildOfParent(ElementOf(target.pw_element, target.pw_input)),
        u"none");
    return;
  }
  // Each listed code's domain key is looked up. The first equal one repeats click and focus on the
  // id input, then on the password input, leaving focus on the password.
  for (const char16_t* code :
       {kPortalB, kItemTradeB, kGamePortalM, kGamePortalN, kSiteI}) {
    if (!KeyIsDomainOf(key, code)) continue;
    const ComPtr<IHtmlElement> id =
        ElementOf(target.id_element, target.id_input);
    const ComPtr<IHtmlElement> pw =
        ElementOf(target.pw_element, target.pw_input);
    Click(id);
    if (id) id->focus();
    Click(pw);
    if (pw) pw->focus();
    return;
  }
}

void AfterFill(const LoginFieldController& controller) {
  AfterFill(AccountFillTarget::Of(controller));
}

void SubmitAfterFill(WindowManager& windows, const AccountFillTarget& target,
                     Hwnd document_window) {
  // No row, or a row that forbids submitting, ends here before anything is posted or clicked.
  if (!target.entry || target.HasFlag(kSiteFlagNoSubmit)) return;
  if (target.HasFlag(kSiteFlagSubmitByControl)) {
    Submit(target);
    return;
  }
  // Enter goes as a key-down when the row asks for it, letting the message loop's translation add
  // the character; otherwise it goes as the character itself.
  const MessageId message =
      target.HasFlag(kSiteFlagEnterAsKeyDown) ? WM_KEYDOWN : WM_CHAR;
  PostKey(windows, document_window, message, kEnterChar, 0);
}

int Submit(const AccountFillTarget& target) {
  // Returns 0 without touching the page when the id element or its document is missing. Every
  // other path returns 1, whether or not anything was clicked or submitted.
  if (!target.id_element || !target.field_document) return 0;
  const ComPtr<IHtmlElement> form = EnclosingForm(target.id_element);
  ComPtr<IHtmlElement> body;
  // A failed body look-up leaves body null, and FindSubmitControl skips a null container.
  if (Failed(target.field_document->get_body(&body))) body = nullptr;

  // The form is searched before the body; a null form, as with inputs outside any form, is
  // skipped.
  for (const ComPtr<IHtmlElement>& container : {form, body}) {
    if (ComPtr<IHtmlElement> control =
            FindSubmitControl(container, target.entry)) {
      // Removing "disabled" first lets a control the page has disabled still take the click.
      control->removeAttribute(u"disabled", nullptr);
      control->click();
      return 1;
    }
  }
  // The form's own submit is the last resort, used only when neither container has a control.
  if (ComPtr<IHtmlFormElement> form_element = form.As<IHtmlFormElement>()) {
    form_element->submit();
  }
  return 1;
}

int Submit(const LoginFieldController& controller) {
  return Submit(AccountFillTarget::Of(controller));
}

void PrepareSite(const LoginFieldController& controller,
                 IHtmlDocument* document) {
  // Runs only for rows whose matched key is portal A's domain key; any other page, a missing row
  // or a null document returns at once.
  if (!controller.entry() || !document ||
      !KeyIsDomainOf(controller.matched_key(), kPortalA)) {
    return;
  }
  ComPtr<IHtmlWindow> window;
  if (Failed(document->get_parentWindow(&window)) || !window) return;
  // The script's result is not checked.
  window->execScript(kPortalAPrepareScript, kPrepareScriptLanguage, nullptr);
}

}  // namespace corvane
