// Filling one field's elements the way a user would: focus, value or
// choice, key events for the one site that listens for them, "change",
// blur; with the tab's loop pumped after every step.

#include <string>
#include <string_view>
#include <vector>

#include "core/text/text_case.h"
#include "formfill/form_filler.h"

namespace corvane {

// Returns the result of the last element only. With two radios and value "1", the first gives 1
// and the second gives 0, so the call returns 0. An unknown field gives 0. The order of interface
// checks decides the branch: input first, then select, then a ccheckbox click, and anything else
// is treated as a custom list.
int FormFiller::FillField(std::u16string_view field_name,
                          std::u16string_view value) {
  const FieldEntry* entry = FindField(field_name);
  if (entry == nullptr) return 0;
  // Copies: the fills pump the loop, and page code run from there must not
  // pull the entry or the value from under this loop.
  const std::u16string type = entry->record.type;
  const std::vector<ComPtr<IHtmlElement>> elements = entry->elements;
  const std::u16string text(value);
  int result = 0;
  for (const ComPtr<IHtmlElement>& element : elements) {
    if (element.As<IHtmlInputElement>()) {
      result = FillInput(element.get(), text);
    } else if (element.As<IHtmlSelectElement>()) {
      result = FillSelect(element.get(), text);
    } else if (type == u"ccheckbox") {
      element->click();
      result = 1;
    } else {
      result = FillCustomList(element.get(), text);
    }
  }
  return result;
}

int FormFiller::FillInput(IHtmlElement* element, std::u16string_view value) {
  ComPtr<IHtmlElement> keep(element);
  ComPtr<IHtmlInputElement> input = keep.As<IHtmlInputElement>();
  if (!input) return 0;

  bool disabled = false, read_only = false;
  const bool disabled_read = Succeeded(input->get_disabled(&disabled));
  const bool read_only_read = Succeeded(input->get_readOnly(&read_only));
  // A failed read of disabled or readOnly still allows focus but blocks key events: keys_allowed
  // needs both reads to succeed and report false.
  const bool focus_allowed =
      !(disabled_read && disabled) && !(read_only_read && read_only);
  const bool keys_allowed =
      disabled_read && read_only_read && !disabled && !read_only;

  if (focus_allowed) {
    element->focus();
    PumpMessages();
  }
  Bstr type;
  if (Failed(input->get_type(&type))) return 0;

  int result = 0;
  // Only a radio whose value equals the text exactly, case included, is clicked and checked. Other
  // radios still get focus, change and blur, and give 0.
  if (type.view() == u"radio") {
    Bstr own;
    if (Succeeded(input->get_value(&own)) && own.view() == value) {
      element->click();
      // Clicking toggles, so a box that was already ticked would end up unticked. Setting checked
      // after the click leaves it ticked either way.
      input->put_checked(true);
      result = 1;
    }
  } else if (type.view() == u"checkbox") {
    element->click();
    input->put_checked(true);
    result = 1;
  } else {
    result = Succeeded(input->put_value(value)) ? 1 : 0;
    if (site_code_ == kKeyEventSiteCode && keys_allowed) {
      FireHtmlEvent(element, u"keydown");
      FireHtmlEvent(element, u"keypress");
      FireHtmlEvent(element, u"keyup");
      PumpMessages();
    }
  }
  // "change" fires for every input, including a radio that did not match.
  FireHtmlEvent(element, u"change");
  PumpMessages();
  if (focus_allowed) {
    element->blur();
    PumpMessages();
  }
  return result;
}

int FormFiller::FillSelect(IHtmlElement* element, std::u16string_view value) {
  ComPtr<IHtmlElement> keep(element);
  ComPtr<IHtmlSelectElement> select = keep.As<IHtmlSelectElement>();
  if (!select) return 0;

  // Starting from true makes a failed read count as disabled, so the element gets no focus or
  // blur. FillInput allows focus in that case.
  bool disabled = true;
  const bool enabled = Succeeded(select->get_disabled(&disabled)) && !disabled;
  if (enabled) {
    element->focus();
    PumpMessages();
  }
  int result = 0;
  int32_t length = 0;
  if (Failed(select->get_length(&length))) length = 0;
  for (int32_t i = 0; i < length; ++i) {
    ComPtr<IHtmlElement> item;
    if (Failed(select->item(i, &item)) || !item) continue;
    ComPtr<IHtmlOptionElement> option = item.As<IHtmlOptionElement>();
    if (!option) continue;
    Bstr option_value, option_text;
    const bool value_matches = Succeeded(option->get_value(&option_value)) &&
                               option_value.view() == value;
    // The text is read only when the value failed. The first option in index order that matches
    // either way wins. For example, with options a/A and b/B and the text "B", index 0 fails both
    // checks and index 1 matches by text.
    const bool text_matches = !value_matches &&
                              Succeeded(option->get_text(&option_text)) &&
                              option_text.view() == value;
    if (value_matches || text_matches) {
      result = Succeeded(select->put_selectedIndex(i)) ? 1 : 0;
      break;
    }
  }
  FireHtmlEvent(element, u"change");
  PumpMessages();
  if (enabled) {
    element->blur();
    PumpMessages();
  }
  return result;
}

// Walks the descendants in document order. The first a or li whose whole innerHTML equals the text
// is clicked twice and gives 1, so later items with the same text are never reached.
int FormFiller::FillCustomList(IHtmlElement* element,
                               std::u16string_view value) {
  ComPtr<IHtmlElementCollection> descendants;
  if (Failed(element->get_all(&descendants)) || !descendants) return 0;
  int32_t length = 0;
  if (Failed(descendants->get_length(&length))) return 0;
  for (int32_t i = 0; i < length; ++i) {
    ComPtr<IHtmlElement> item;
    if (Failed(descendants->item(i, &item)) || !item) continue;
    Bstr tag;
    if (Failed(item->get_tagName(&tag))) continue;
    const std::u16string lower = AsciiLower(tag.view());
    if (lower != u"a" && lower != u"li") continue;
    Bstr inner;
    if (Failed(item->get_innerHTML(&inner)) || inner.view() != value) continue;
    item->click();
    item->click();
    PumpMessages();
    return 1;
  }
  return 0;
}

}  // namespace corvane
