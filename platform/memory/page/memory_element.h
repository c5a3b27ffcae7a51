// CMemoryElement: the object of one element of an in-memory page. It
// answers IHtmlElement and IEventTarget for every element and the kind
// interfaces (input, select, option, button, form, inline frame) only for
// elements of that tag, so a failed query tells the kind as in a browser.
// Members that several kinds share (get_type, get_name, get_value,
// get_disabled, get_form) answer by the element's tag.
//
// One object per node at a time (MemoryPage::Wrap); it keeps its node and
// page alive. Tab thread only.
#ifndef PLATFORM_MEMORY_PAGE_MEMORY_ELEMENT_H_
#define PLATFORM_MEMORY_PAGE_MEMORY_ELEMENT_H_

#include <memory>
#include <string>

#include "base/com/com_object.h"
#include "platform/api/page/html_element.h"
#include "platform/api/page/html_events.h"
#include "platform/api/page/html_form_controls.h"
#include "platform/memory/page/dom_node.h"
#include "platform/memory/page/memory_page.h"

namespace corvane {

class CMemoryElement
    : public ComClass<CMemoryElement, IHtmlElement, IEventTarget,
                      IHtmlInputElement, IHtmlSelectElement, IHtmlOptionElement,
                      IHtmlButtonElement, IHtmlFormElement,
                      IHtmlIFrameElement> {
 public:
  CMemoryElement(std::shared_ptr<MemoryPage> page, NodePtr node);

  HRESULT QueryInterface(const IID& iid, void** out) override;
  void FinalRelease();

  // IHtmlElement.
  HRESULT get_tagName(Bstr* out) override;
  HRESULT get_id(Bstr* out) override;
  HRESULT get_className(Bstr* out) override;
  HRESULT getAttribute(std::u16string_view name, Bstr* out) override;
  HRESULT setAttribute(std::u16string_view name,
                       std::u16string_view value) override;
  HRESULT removeAttribute(std::u16string_view name, bool* removed) override;
  HRESULT get_parentElement(ComPtr<IHtmlElement>* out) override;
  HRESULT get_children(ComPtr<IHtmlElementCollection>* out) override;
  HRESULT get_all(ComPtr<IHtmlElementCollection>* out) override;
  HRESULT get_document(ComPtr<IHtmlDocument>* out) override;
  HRESULT get_style(ComPtr<IHtmlStyle>* out) override;
  HRESULT get_innerHTML(Bstr* out) override;
  HRESULT get_outerHTML(Bstr* out) override;
  HRESULT get_onclick(Variant* out) override;
  HRESULT put_onclick(const Variant& handler) override;
  HRESULT get_offsetLeft(int32_t* out) override;
  HRESULT get_offsetTop(int32_t* out) override;
  HRESULT get_offsetWidth(int32_t* out) override;
  HRESULT get_offsetHeight(int32_t* out) override;
  HRESULT getBoundingClientRect(PageRect* out) override;
  HRESULT get_scrollTop(int32_t* out) override;
  HRESULT get_scrollHeight(int32_t* out) override;
  HRESULT get_scrollWidth(int32_t* out) override;
  HRESULT click() override;
  HRESULT insertAdjacentHTML(std::u16string_view where,
                             std::u16string_view html) override;
  HRESULT focus() override;
  HRESULT blur() override;
  HRESULT fireEvent(std::u16string_view event_name,
                    bool* not_cancelled) override;
  HRESULT removeChild(IHtmlElement* child,
                      ComPtr<IHtmlElement>* removed) override;

  // IEventTarget.
  HRESULT addEventListener(std::u16string_view type,
                           IDomEventListener* listener,
                           bool use_capture) override;
  HRESULT removeEventListener(std::u16string_view type,
                              IDomEventListener* listener,
                              bool use_capture) override;
  HRESULT dispatchEvent(IDomEvent* event, bool* not_cancelled) override;

  // Shared by several kinds.
  HRESULT get_type(Bstr* out) override;
  HRESULT get_name(Bstr* out) override;
  HRESULT get_value(Bstr* out) override;
  HRESULT get_disabled(bool* out) override;
  HRESULT get_form(ComPtr<IHtmlFormElement>* out) override;

  // IHtmlInputElement.
  HRESULT put_value(std::u16string_view value) override;
  HRESULT get_checked(bool* out) override;
  HRESULT put_checked(bool checked) override;
  HRESULT get_readOnly(bool* out) override;

  // IHtmlSelectElement.
  HRESULT get_length(int32_t* out) override;
  HRESULT item(int32_t index, ComPtr<IHtmlElement>* out) override;
  HRESULT get_selectedIndex(int32_t* out) override;
  HRESULT put_selectedIndex(int32_t index) override;

  // IHtmlOptionElement.
  HRESULT get_text(Bstr* out) override;
  HRESULT get_selected(bool* out) override;
  HRESULT get_index(int32_t* out) override;

  // IHtmlFormElement.
  HRESULT submit() override;
  HRESULT get_action(Bstr* out) override;

  // IHtmlIFrameElement.
  HRESULT put_width(int32_t pixels) override;
  HRESULT put_height(int32_t pixels) override;
  HRESULT get_width(Bstr* out) override;
  HRESULT get_height(Bstr* out) override;
  HRESULT get_contentWindow(ComPtr<IHtmlWindow>* out) override;

  // For the implementation and tests.
  DomNode& node() const { return *node_; }
  MemoryPage& page() const { return *page_; }
  const std::shared_ptr<MemoryPage>& shared_page() const { return page_; }
  void SetGeometry(const ElementGeometry& geometry) {
    node_->geometry = geometry;
  }

 private:
  std::shared_ptr<MemoryPage> page_;
  NodePtr node_;
};

// The in-memory element behind element, or null for another kind of object.
CMemoryElement* AsMemoryElement(IUnknown* element);

// Input types whose value is typed text (keystrokes insert characters).
bool IsTextInputType(std::u16string_view type);
// The type property of an input / button / select node; null for others.
Bstr ControlType(const DomNode& node);
// Whether the node is a form control that is disabled.
bool IsDisabledControl(const DomNode& node);
// The form that owns a control node (ancestor form), or null.
DomNode* OwnerForm(DomNode* node);
// The options of a select node, in document order.
std::vector<DomNode*> SelectOptions(DomNode& select);
// The selected index of a select node; -1 when none.
int32_t SelectedIndex(DomNode& select);
// The checked state of an input node.
bool IsChecked(const DomNode& input);
// Sets the checked state, unchecking the other radio buttons of the group;
// notifies the page of every change.
void SetChecked(MemoryPage& page, DomNode& input, bool checked);
// The value property of an input node.
std::u16string InputValue(const DomNode& input);
// Submits form (records it), as form.submit() does.
void SubmitForm(MemoryPage& page, DomNode* form);
// Delivers a posted keyboard message to the focused element.
void DeliverKeyMessage(MemoryPage& page, const KeyMessage& message);

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_MEMORY_ELEMENT_H_
