// The kind members of in-memory elements (input, select, option, button,
// form, inline frame) and the form-control state they share.
#include <string>

#include "core/text/text_case.h"
#include "core/text/text_convert.h"
#include "platform/api/page/html_document.h"
#include "platform/api/page/html_window.h"
#include "platform/api/page/web_browser.h"
#include "platform/memory/page/memory_element.h"
#include "platform/memory/page/memory_events.h"
#include "platform/memory/page/out_param.h"

namespace corvane {
namespace {

// A missing or unknown type falls back to "text". Matching ignores ASCII case, so type="CheckBox"
// gives "checkbox" and type="foo" gives "text".
std::u16string InputType(const DomNode& input) {
  static constexpr std::u16string_view kTypes[] = {
      u"text",   u"password",       u"checkbox",
      u"radio",  u"submit",         u"reset",
      u"button", u"hidden",         u"image",
      u"file",   u"email",          u"tel",
      u"url",    u"number",         u"search",
      u"date",   u"datetime-local", u"month",
      u"week",   u"time",           u"color",
      u"range"};
  const std::u16string* type = input.FindAttribute(u"type");
  if (!type) return u"text";
  const std::u16string lower = AsciiLower(*type);
  for (std::u16string_view known : kTypes) {
    if (known == lower) return lower;
  }
  return u"text";
}

Bstr AttributeOrNull(const DomNode& node, std::u16string_view name) {
  // A null Bstr tells an absent attribute from one that is present but empty.
  const std::u16string* value = node.FindAttribute(name);
  return value ? Bstr(*value) : Bstr::Null();
}

std::u16string OptionValue(const DomNode& option) {
  const std::u16string* value = option.FindAttribute(u"value");
  // An option without a value attribute uses its text with white space collapsed.
  return value ? *value : CollapseWhiteSpace(TextContent(option));
}

// Collects options that are direct children or children of an optgroup child, in document order;
// an option nested inside any other element is not counted.
void CollectOptions(DomNode& node, std::vector<DomNode*>* out) {
  for (const NodePtr& child : node.children) {
    if (child->Is(u"option")) {
      out->push_back(child.get());
    } else if (child->Is(u"optgroup")) {
      CollectOptions(*child, out);
    }
  }
}

}  // namespace

// Compares exactly, so the caller must pass a lowercase type, as ControlType returns.
bool IsTextInputType(std::u16string_view type) {
  static constexpr std::u16string_view kText[] = {
      u"text", u"password", u"email", u"tel", u"url", u"search", u"number"};
  for (std::u16string_view t : kText) {
    if (t == type) return true;
  }
  return false;
}

// A button keeps only "reset" or "button", lowercased; a missing or other type reports "submit".
// Tags other than input, select and button give a null Bstr, which get_type turns into E_NOTIMPL.
Bstr ControlType(const DomNode& node) {
  if (node.Is(u"input")) return Bstr(InputType(node));
  if (node.Is(u"select")) {
    return Bstr(node.FindAttribute(u"multiple") ? u"select-multiple"
                                                : u"select-one");
  }
  if (node.Is(u"button")) {
    const std::u16string* type = node.FindAttribute(u"type");
    const std::u16string lower = type ? AsciiLower(*type) : std::u16string();
    return Bstr(lower == u"reset" || lower == u"button"
                    ? lower
                    : std::u16string(u"submit"));
  }
  return Bstr::Null();
}

// Only the element's own disabled attribute counts, and only on the control tags listed; an option
// inside a disabled optgroup is not treated as disabled here.
bool IsDisabledControl(const DomNode& node) {
  const bool control = node.Is(u"input") || node.Is(u"select") ||
                       node.Is(u"textarea") || node.Is(u"button") ||
                       node.Is(u"option");
  return control && node.FindAttribute(u"disabled") != nullptr;
}

DomNode* OwnerForm(DomNode* node) {
  // The search starts at the parent, so a form is never its own owner form.
  return node ? FindAncestor(node->parent, u"form") : nullptr;
}

std::vector<DomNode*> SelectOptions(DomNode& select) {
  std::vector<DomNode*> options;
  CollectOptions(select, &options);
  return options;
}

// A stored index wins while it is below the option count, including -1, which means none.
// Otherwise the last option with a selected attribute wins: with three options where the second
// and third are marked, the result is 2. Otherwise a single-choice list reports 0 when it has
// options, and a multiple list reports -1.
int32_t SelectedIndex(DomNode& select) {
  const std::vector<DomNode*> options = SelectOptions(select);
  const auto count = static_cast<int32_t>(options.size());
  if (select.selected_index && *select.selected_index < count)
    return *select.selected_index;
  int32_t marked = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (options[i]->FindAttribute(u"selected")) marked = i;
  }
  if (marked >= 0) return marked;
  // A single-choice list shows its first option as chosen.
  return !select.FindAttribute(u"multiple") && count > 0 ? 0 : -1;
}

bool IsChecked(const DomNode& input) {
  // A state set from script wins over the checked attribute.
  return input.checked.value_or(input.FindAttribute(u"checked") != nullptr);
}

std::u16string InputValue(const DomNode& input) {
  // The value set from script wins, then the value attribute; with neither, check boxes and radio
  // buttons give "on" and other types give an empty string.
  if (input.value) return *input.value;
  if (const std::u16string* value = input.FindAttribute(u"value"))
    return *value;
  const std::u16string type = InputType(input);
  return type == u"checkbox" || type == u"radio" ? u"on" : u"";
}

void SetChecked(MemoryPage& page, DomNode& input, bool checked) {
  // Checking a radio button unchecks every other checked radio button with the same non-empty name
  // and owner form, notifying the page for each. Unchecking one leaves the others as they are.
  if (checked && InputType(input) == u"radio") {
    const std::u16string* name = input.FindAttribute(u"name");
    DomNode* form = OwnerForm(&input);
    if (name && !name->empty()) {
      ForEachElement(page.root(), [&](DomNode& other) {
        if (&other == &input || !other.Is(u"input") ||
            InputType(other) != u"radio")
          return true;
        const std::u16string* other_name = other.FindAttribute(u"name");
        if (other_name && *other_name == *name && OwnerForm(&other) == form &&
            IsChecked(other)) {
          other.checked = false;
          page.NotifyChange(&other, u"checked");
        }
        return true;
      });
    }
  }
  // The page is notified only when the state changes, but the state is always stored, so from now
  // on the checked attribute is no longer read.
  const bool was = IsChecked(input);
  input.checked = checked;
  if (was != checked) page.NotifyChange(&input, u"checked");
}

void SubmitForm(MemoryPage& page, DomNode* form) {
  if (!form) return;
  const std::u16string* action = form->FindAttribute(u"action");
  // Records the form node, kept alive, and its action attribute or an empty string in the page's
  // list; no submit event fires here.
  page.submissions().push_back(
      FormSubmission{form->shared_from_this(), action ? *action : u""});
}

HRESULT CMemoryElement::get_type(Bstr* out) {
  Bstr type = ControlType(*node_);
  if (type.is_null()) return E_NOTIMPL;
  return SetOut(out, std::move(type));
}

HRESULT CMemoryElement::get_name(Bstr* out) {
  return SetOut(out, AttributeOrNull(*node_, u"name"));
}

// A select reports the value of its selected option, or an empty string when none is selected;
// tags other than input, option and select read their value attribute.
HRESULT CMemoryElement::get_value(Bstr* out) {
  DomNode& n = *node_;
  if (n.Is(u"input")) return SetOut(out, Bstr(InputValue(n)));
  if (n.Is(u"option")) return SetOut(out, Bstr(OptionValue(n)));
  if (n.Is(u"select")) {
    const int32_t index = SelectedIndex(n);
    return SetOut(
        out, Bstr(index < 0 ? u"" : OptionValue(*SelectOptions(n)[index])));
  }
  const std::u16string* value = n.FindAttribute(u"value");
  return SetOut(out, Bstr(value ? *value : std::u16string()));
}

HRESULT CMemoryElement::get_disabled(bool* out) {
  // Reads the attribute on any tag, while IsDisabledControl counts it only on the control tags.
  return SetOut(out, node_->FindAttribute(u"disabled") != nullptr);
}

HRESULT CMemoryElement::get_form(ComPtr<IHtmlFormElement>* out) {
  ComPtr<CMemoryElement> form = page_->Wrap(OwnerForm(node_.get()));
  return SetOutObject(out, ComPtr<IHtmlFormElement>(form.get()));
}

HRESULT CMemoryElement::put_value(std::u16string_view value) {
  // Stores the value from script on any node and notifies the page; no input event fires, unlike
  // typed characters.
  node_->value = std::u16string(value);
  page_->NotifyChange(node_.get(), u"value");
  return S_OK;
}

HRESULT CMemoryElement::get_checked(bool* out) {
  return SetOut(out, IsChecked(*node_));
}

HRESULT CMemoryElement::put_checked(bool checked) {
  SetChecked(*page_, *node_, checked);
  return S_OK;
}

HRESULT CMemoryElement::get_readOnly(bool* out) {
  return SetOut(out, node_->FindAttribute(u"readonly") != nullptr);
}

HRESULT CMemoryElement::get_length(int32_t* out) {
  return SetOut(out, static_cast<int32_t>(SelectOptions(*node_).size()));
}

HRESULT CMemoryElement::item(int32_t index, ComPtr<IHtmlElement>* out) {
  if (!out) return E_POINTER;
  const std::vector<DomNode*> options = SelectOptions(*node_);
  // An index out of range gives a null element and S_FALSE rather than an error.
  if (index < 0 || static_cast<size_t>(index) >= options.size()) {
    *out = nullptr;
    return S_FALSE;
  }
  return SetOutObject(out, page_->Wrap(options[index]));
}

HRESULT CMemoryElement::get_selectedIndex(int32_t* out) {
  return SetOut(out, SelectedIndex(*node_));
}

HRESULT CMemoryElement::put_selectedIndex(int32_t index) {
  const auto count = static_cast<int32_t>(SelectOptions(*node_).size());
  // -1 is accepted and means none selected; the stored index then takes priority over selected
  // attributes in SelectedIndex.
  if (index < -1 || index >= count) return E_INVALIDARG;
  node_->selected_index = index;
  page_->NotifyChange(node_.get(), u"selectedIndex");
  return S_OK;
}

HRESULT CMemoryElement::get_text(Bstr* out) {
  return SetOut(out, Bstr(CollapseWhiteSpace(TextContent(*node_))));
}

HRESULT CMemoryElement::get_selected(bool* out) {
  int32_t index = -1;
  get_index(&index);
  DomNode* select = FindAncestor(node_->parent, u"select");
  // An option is selected when its index in the nearest select ancestor equals that select's
  // selected index; an option outside any select is never selected.
  return SetOut(out, select && index >= 0 && SelectedIndex(*select) == index);
}

HRESULT CMemoryElement::get_index(int32_t* out) {
  DomNode* select = FindAncestor(node_->parent, u"select");
  int32_t index = -1;
  if (select) {
    const std::vector<DomNode*> options = SelectOptions(*select);
    // The option is found by node identity, so an option that SelectOptions does not collect
    // reports -1.
    for (size_t i = 0; i < options.size(); ++i) {
      if (options[i] == node_.get()) index = static_cast<int32_t>(i);
    }
  }
  return SetOut(out, index);
}

HRESULT CMemoryElement::submit() {
  // Records the submission directly, without the submit event that a submit control's click fires
  // first.
  SubmitForm(*page_, node_.get());
  return S_OK;
}

HRESULT CMemoryElement::get_action(Bstr* out) {
  const std::u16string* action = node_->FindAttribute(u"action");
  return SetOut(out, Bstr(action ? *action : std::u16string()));
}

HRESULT CMemoryElement::put_width(int32_t pixels) {
  // Writes the number as a decimal attribute, so 300 becomes "300"; get_width and get_height
  // return the attribute text as it stands, or an empty string when it is absent.
  return setAttribute(u"width", ToWide(std::to_string(pixels)));
}

HRESULT CMemoryElement::put_height(int32_t pixels) {
  return setAttribute(u"height", ToWide(std::to_string(pixels)));
}

HRESULT CMemoryElement::get_width(Bstr* out) {
  const std::u16string* value = node_->FindAttribute(u"width");
  return SetOut(out, Bstr(value ? *value : std::u16string()));
}

HRESULT CMemoryElement::get_height(Bstr* out) {
  const std::u16string* value = node_->FindAttribute(u"height");
  return SetOut(out, Bstr(value ? *value : std::u16string()));
}

HRESULT CMemoryElement::get_contentWindow(ComPtr<IHtmlWindow>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IHtmlDocument> document;
  // With no frame browser, or one that has no document, the result is a null window and S_FALSE;
  // otherwise the document's parent window is returned.
  if (!node_->frame_browser ||
      Failed(node_->frame_browser->get_Document(&document)) || !document) {
    return S_FALSE;
  }
  return document->get_parentWindow(out);
}

}  // namespace corvane
