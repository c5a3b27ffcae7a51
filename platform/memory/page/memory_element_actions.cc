// What elements do when they are used: click, focus and blur, fired and
// dispatched events, listeners, and posted keystrokes.
#include "core/text/text_case.h"
#include "platform/memory/page/memory_document.h"
#include "platform/memory/page/memory_element.h"
#include "platform/memory/page/memory_events.h"

namespace corvane {
namespace {

// An element can take focus when it is not a disabled control and is a non-hidden input, a select,
// textarea, button or inline frame, a link or area that has an href, or any element with a
// tabindex attribute, whatever that attribute's value.
bool IsFocusable(const DomNode& node) {
  if (!node.is_element() || IsDisabledControl(node)) return false;
  if (node.Is(u"input")) return ControlType(node).str() != u"hidden";
  if (node.Is(u"select") || node.Is(u"textarea") || node.Is(u"button") ||
      node.Is(u"iframe")) {
    return true;
  }
  if ((node.Is(u"a") || node.Is(u"area")) && node.FindAttribute(u"href"))
    return true;
  return node.FindAttribute(u"tabindex") != nullptr;
}

// A button with no type attribute counts, because ControlType reports "submit" for it; image
// inputs also submit, image buttons do not.
bool IsSubmitControl(const DomNode& node) {
  if (!node.Is(u"input") && !node.Is(u"button")) return false;
  const std::u16string type = ControlType(node).str();
  return type == u"submit" || (node.Is(u"input") && type == u"image");
}

// The checked radio button of node's group other than node, or null.
DomNode* OtherCheckedRadio(MemoryPage& page, DomNode& radio) {
  // A radio button with no name or an empty name is in no group, so no other radio button is
  // reported for it.
  const std::u16string* name = radio.FindAttribute(u"name");
  if (!name || name->empty()) return nullptr;
  DomNode* form = OwnerForm(&radio);
  DomNode* found = nullptr;
  // Walks the whole page. Another radio button is in the group only when its name matches exactly
  // and it has the same owner form; two radio buttons outside any form therefore share a group by
  // name alone. The callback returns false once a match is found.
  ForEachElement(page.root(), [&](DomNode& node) {
    if (&node == &radio || !node.Is(u"input") ||
        ControlType(node).str() != u"radio")
      return true;
    const std::u16string* other = node.FindAttribute(u"name");
    if (other && *other == *name && OwnerForm(&node) == form && IsChecked(node))
      found = &node;
    return found == nullptr;
  });
  return found;
}

// Fires submit at form; submits unless a handler cancels it.
void RequestSubmit(MemoryPage& page, DomNode* form) {
  if (!form) return;
  // The submit event bubbles and can be cancelled; the submission is recorded only when no handler
  // calls preventDefault.
  if (FireDomEvent(page, form, u"submit", true, true)) SubmitForm(page, form);
}

// Enter in a field: the form's first submit control is clicked, or the form
// is submitted when it has none.
void ImplicitSubmission(MemoryPage& page, DomNode* field) {
  DomNode* form = OwnerForm(field);
  if (!form) return;
  DomNode* button = nullptr;
  // Picks the first submit control in document order inside the form. When that control is
  // disabled nothing happens: the form is not submitted in its place.
  ForEachElement(*form, [&](DomNode& node) {
    if (IsSubmitControl(node)) button = &node;
    return button == nullptr;
  });
  if (!button) {
    RequestSubmit(page, form);
  } else if (!IsDisabledControl(*button)) {
    // Going through click runs the whole click path, so the click event fires and the submission
    // is requested from there.
    page.Wrap(button)->click();
  }
}

}  // namespace

HRESULT CMemoryElement::click() {
  DomNode& n = *node_;
  if (IsDisabledControl(n)) return S_OK;
  // Holds a reference so this object outlives handlers that drop the last outside reference while
  // the event runs.
  ComPtr<CMemoryElement> keep(this);
  const std::u16string type =
      n.Is(u"input") ? ControlType(n).str() : std::u16string();
  const bool checkbox = type == u"checkbox";
  const bool radio = type == u"radio";
  const bool was_checked = (checkbox || radio) && IsChecked(n);
  // The group's checked radio button must be found before this one is checked, because SetChecked
  // unchecks it. keep_previous keeps its node alive so it can be restored after a cancelled click
  // even if a handler removes it from the page.
  DomNode* previous_radio = radio ? OtherCheckedRadio(*page_, n) : nullptr;
  NodePtr keep_previous =
      previous_radio ? previous_radio->shared_from_this() : nullptr;
  // A check box or radio button changes before the click event runs and
  // changes back when a handler cancels the click.
  if (checkbox) SetChecked(*page_, n, !was_checked);
  if (radio) SetChecked(*page_, n, true);
  const bool not_cancelled = FireDomEvent(*page_, &n, u"click", true, true);
  if (!not_cancelled) {
    if (checkbox) SetChecked(*page_, n, was_checked);
    // A radio button that was already checked needs nothing restored. Otherwise the group's
    // previous choice is checked again, which unchecks this one through SetChecked, or, when there
    // was none, this one is simply unchecked.
    if (radio && !was_checked) {
      if (previous_radio) {
        SetChecked(*page_, *previous_radio, true);
      } else {
        SetChecked(*page_, n, false);
      }
    }
    return S_OK;
  }
  // change fires only when the state really differs from before the click, so clicking an already
  // checked radio button fires none; it bubbles but cannot be cancelled.
  if ((checkbox || radio) && IsChecked(n) != was_checked) {
    FireDomEvent(*page_, &n, u"change", true, false);
  }
  // With no owner form RequestSubmit returns at once.
  if (IsSubmitControl(n)) RequestSubmit(*page_, OwnerForm(&n));
  return S_OK;
}

HRESULT CMemoryElement::focus() {
  DomNode& n = *node_;
  // Elements that cannot take focus, and nodes not under the page root, are ignored and still
  // report S_OK.
  if (!IsFocusable(n) || !page_->root().IsInclusiveAncestorOf(&n)) return S_OK;
  DomNode* current = page_->focused();
  if (current == &n) return S_OK;
  ComPtr<CMemoryElement> keep(this);
  if (current) {
    NodePtr keep_current = current->shared_from_this();
    // Focus is cleared before blur fires, so blur handlers see no focused element. Neither blur
    // nor focus bubbles or can be cancelled.
    page_->set_focused(nullptr);
    FireDomEvent(*page_, current, u"blur", false, false);
  }
  page_->set_focused(&n);
  FireDomEvent(*page_, &n, u"focus", false, false);
  return S_OK;
}

HRESULT CMemoryElement::blur() {
  if (page_->focused() != node_.get()) return S_OK;
  ComPtr<CMemoryElement> keep(this);
  page_->set_focused(nullptr);
  FireDomEvent(*page_, node_.get(), u"blur", false, false);
  return S_OK;
}

HRESULT CMemoryElement::fireEvent(std::u16string_view event_name,
                                  bool* not_cancelled) {
  // Takes a handler-style name: "onClick" becomes "onclick" and dispatches a bubbling, cancellable
  // "click". Names shorter than three characters or not starting with "on" in any case give
  // E_INVALIDARG.
  const std::u16string lower = AsciiLower(event_name);
  if (lower.size() < 3 || lower.compare(0, 2, u"on") != 0) return E_INVALIDARG;
  ComPtr<CMemoryElement> keep(this);
  const bool result =
      FireDomEvent(*page_, node_.get(), lower.substr(2), true, true);
  if (not_cancelled) *not_cancelled = result;
  return S_OK;
}

HRESULT CMemoryElement::addEventListener(std::u16string_view type,
                                         IDomEventListener* listener,
                                         bool use_capture) {
  return AddListener(*node_, type, listener, use_capture);
}

HRESULT CMemoryElement::removeEventListener(std::u16string_view type,
                                            IDomEventListener* listener,
                                            bool use_capture) {
  return RemoveListener(*node_, type, listener, use_capture);
}

HRESULT CMemoryElement::dispatchEvent(IDomEvent* event, bool* not_cancelled) {
  ComPtr<CMemoryElement> keep(this);
  return DispatchAt(*page_, node_.get(), event, not_cancelled);
}

void DeliverKeyMessage(MemoryPage& page, const KeyMessage& message) {
  // Keys go to the focused element, or to the body when nothing has focus; with neither the
  // message is dropped. The key code is the message's wparam.
  DomNode* target = page.focused();
  if (!target) target = page.Body();
  if (!target) return;
  NodePtr keep = target->shared_from_this();
  const int32_t code = static_cast<int32_t>(message.wparam);
  switch (message.kind) {
    case KeyMessage::Kind::kKeyDown:
      FireDomEvent(page, target, u"keydown", true, true, code);
      return;
    case KeyMessage::Kind::kKeyUp:
      FireDomEvent(page, target, u"keyup", true, true, code);
      return;
    case KeyMessage::Kind::kChar: {
      // A cancelled keypress types nothing, and only enabled, writable inputs of a text type take
      // characters.
      if (!FireDomEvent(page, target, u"keypress", true, true, code)) return;
      if (!target->Is(u"input") || !IsTextInputType(ControlType(*target).str()))
        return;
      if (IsDisabledControl(*target) || target->FindAttribute(u"readonly"))
        return;
      // Return starts implicit submission instead of inserting a character. Codes 0x20 to 0xFFFF
      // append one UTF-16 unit to the current value, so wparam 0x41 appends "A", then the page is
      // notified and a bubbling, non-cancellable input event fires; codes below 0x20 are ignored.
      if (message.wparam == kVkReturn) {
        ImplicitSubmission(page, target);
      } else if (message.wparam >= 0x20 && message.wparam <= 0xFFFF) {
        target->value =
            InputValue(*target) + static_cast<char16_t>(message.wparam);
        page.NotifyChange(target, u"value");
        FireDomEvent(page, target, u"input", true, false);
      }
      return;
    }
  }
}

}  // namespace corvane
