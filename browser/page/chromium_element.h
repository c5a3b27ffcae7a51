// CChromiumElement: the object of one element of a page in Chromium, named
// by its handle in the page script. It answers IHtmlElement and
// IEventTarget for every element and the kind interfaces (input, select,
// option, button, form, inline frame) only for elements of that tag, so a
// failed query tells the kind as in a browser. Members that several kinds
// share answer by the element's tag.
//
// Reads are calls into the page (Runtime.callFunctionOn), unless the host
// already knows the answer: a control's disabled and read-only state and
// type (KnowState), a select list's options and their values and texts
// within one snapshot (FrameDocument::BeginSnapshot). A failed call is
// reported as a failure, which callers treat as absence. Writes go through
// the platform's own property setters in the page. Writes whose outcome is
// known beforehand (focus, blur, click, an event dispatched without asking
// whether it was cancelled, a control's value, check or choice) are queued
// (FrameDocument::Defer) and answer S_OK; they reach the page in order
// with the next call or the next pump of the tab's loop.
//
// One object per handle at a time (FrameDocument::Wrap); it keeps its
// document state alive. Tab thread only.
#ifndef BROWSER_PAGE_CHROMIUM_ELEMENT_H_
#define BROWSER_PAGE_CHROMIUM_ELEMENT_H_

#include <json/json.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/com/com_object.h"
#include "browser/page/frame_document.h"
#include "platform/api/page/html_element.h"
#include "platform/api/page/html_events.h"
#include "platform/api/page/html_form_controls.h"

namespace corvane {

class CChromiumElement
    : public ComClass<CChromiumElement, IHtmlElement, IEventTarget,
                      IHtmlInputElement, IHtmlSelectElement, IHtmlOptionElement,
                      IHtmlButtonElement, IHtmlFormElement,
                      IHtmlIFrameElement> {
 public:
  // tag: the element's tagName as the page reports it ("INPUT").
  CChromiumElement(std::shared_ptr<FrameDocument> document, int32_t handle,
                   std::u16string tag);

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

  int32_t handle() const { return handle_; }
  const std::u16string& tag() const { return tag_; }
  FrameDocument& document_state() const { return *document_; }
  const std::shared_ptr<FrameDocument>& shared_document() const {
    return document_;
  }
  // Whether the element's tag is `lower_tag` ("input").
  bool Is(std::u16string_view lower_tag) const;
  // The control type a summary read reported, belonging to the document's
  // snapshot `snapshot` (FrameDocument::BeginSnapshot): get_type answers
  // it without a call while that snapshot holds.
  void NoteType(const Bstr& type, uint64_t snapshot) {
    known_type_ = type;
    known_in_ = snapshot;
  }
  // The control state the page reported (disabled, read-only, control
  // type as JSON): it holds within `snapshot` (when not 0) or while the
  // document's state_epoch is `epoch` (when not 0) and the element was not
  // reported changed (ForgetState).
  void KnowState(const Json::Value& disabled, const Json::Value& read_only,
                 const Json::Value& type, uint64_t snapshot, uint64_t epoch);
  void ForgetState() { state_ = KnownState(); }

 private:
  // One operation on this element: (handle, extra...).
  std::optional<Json::Value> Run(std::string_view op, Json::Value extra = {});
  std::optional<Json::Value> Get(std::string_view property);
  HRESULT GetText(std::string_view property, Bstr* out);
  HRESULT GetInt(std::string_view property, int32_t* out);
  HRESULT GetBool(std::string_view property, bool* out);
  HRESULT Set(std::string_view property, Json::Value value);
  HRESULT Simple(std::string_view op);
  // Queues `op` on this element (FrameDocument::Defer).
  HRESULT Deferred(std::string_view op, Json::Value extra = {});
  // The known state, read from the page when not known; null on failure.
  struct KnownState {
    bool disabled = false;
    bool read_only = false;
    Bstr type;
    uint64_t snapshot = 0;
    uint64_t epoch = 0;
  };
  const KnownState* State();
  bool StateHolds() const;
  // A select list's options read in the current snapshot; false on failure.
  bool LoadOptions();

  std::shared_ptr<FrameDocument> document_;
  int32_t handle_;
  std::u16string tag_;
  Bstr known_type_;
  uint64_t known_in_ = 0;
  KnownState state_;
  // Of a select list: its options ([handle, tag, value, text] each) read
  // in snapshot options_in_. Of an option: its value and text known in
  // snapshot option_in_.
  Json::Value options_;
  uint64_t options_in_ = 0;
  Bstr option_value_, option_text_;
  uint64_t option_in_ = 0;
};

// The Chromium element behind element, or null for another kind.
CChromiumElement* AsChromiumElement(IUnknown* element);

}  // namespace corvane

#endif  // BROWSER_PAGE_CHROMIUM_ELEMENT_H_
