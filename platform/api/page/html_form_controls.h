// Element kinds reached from an IHtmlElement by QueryInterface: input,
// select and option, button, form and inline frame. A failed query means
// the element is not of that kind. Same contracts as IHtmlElement: every
// member can fail, changes notify the document, tab thread only.
#ifndef PLATFORM_API_PAGE_HTML_FORM_CONTROLS_H_
#define PLATFORM_API_PAGE_HTML_FORM_CONTROLS_H_

#include <cstdint>
#include <string_view>

#include "base/com/bstr.h"
#include "base/com/unknown.h"

namespace corvane {

class IHtmlElement;
class IHtmlFormElement;
class IHtmlWindow;

class IHtmlInputElement : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("BFB9FBDC-25F2-4A12-8313-D3CD447C736A");
  using Base = IUnknown;

  // Lower case; "text" when the attribute is missing or unknown.
  virtual HRESULT get_type(Bstr* out) = 0;
  // The name attribute; null when absent.
  virtual HRESULT get_name(Bstr* out) = 0;
  virtual HRESULT get_value(Bstr* out) = 0;
  virtual HRESULT put_value(std::u16string_view value) = 0;
  virtual HRESULT get_checked(bool* out) = 0;
  // Checking a radio button unchecks the others of its group.
  virtual HRESULT put_checked(bool checked) = 0;
  virtual HRESULT get_disabled(bool* out) = 0;
  virtual HRESULT get_readOnly(bool* out) = 0;
  // The form the input belongs to; S_FALSE and null when none.
  virtual HRESULT get_form(ComPtr<IHtmlFormElement>* out) = 0;

 protected:
  ~IHtmlInputElement() = default;
};

class IHtmlSelectElement : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("53B16E67-52CE-448D-B558-0433027C1196");
  using Base = IUnknown;

  // "select-one" or "select-multiple".
  virtual HRESULT get_type(Bstr* out) = 0;
  virtual HRESULT get_name(Bstr* out) = 0;
  virtual HRESULT get_disabled(bool* out) = 0;
  // Number of options.
  virtual HRESULT get_length(int32_t* out) = 0;
  // Option at index (query IHtmlOptionElement); S_FALSE, null out of range.
  virtual HRESULT item(int32_t index, ComPtr<IHtmlElement>* out) = 0;
  // -1 when nothing is selected.
  virtual HRESULT get_selectedIndex(int32_t* out) = 0;
  // -1 clears the selection; E_INVALIDARG beyond the last option.
  virtual HRESULT put_selectedIndex(int32_t index) = 0;
  // Value of the selected option; "" when none.
  virtual HRESULT get_value(Bstr* out) = 0;

 protected:
  ~IHtmlSelectElement() = default;
};

class IHtmlOptionElement : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("329FD20D-BC98-4A13-94CE-240840F03D59");
  using Base = IUnknown;

  // The value attribute, or the text when there is none.
  virtual HRESULT get_value(Bstr* out) = 0;
  // The option's text, white space collapsed and trimmed.
  virtual HRESULT get_text(Bstr* out) = 0;
  virtual HRESULT get_selected(bool* out) = 0;
  // Index within its select; -1 outside a select.
  virtual HRESULT get_index(int32_t* out) = 0;

 protected:
  ~IHtmlOptionElement() = default;
};

class IHtmlButtonElement : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("D70A8456-4395-431A-8F86-4E4FE556598A");
  using Base = IUnknown;

  // "submit" (also when missing or unknown), "reset" or "button".
  virtual HRESULT get_type(Bstr* out) = 0;
  virtual HRESULT get_name(Bstr* out) = 0;
  virtual HRESULT get_value(Bstr* out) = 0;
  virtual HRESULT get_disabled(bool* out) = 0;
  virtual HRESULT get_form(ComPtr<IHtmlFormElement>* out) = 0;

 protected:
  ~IHtmlButtonElement() = default;
};

class IHtmlFormElement : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("E4823957-2D79-4F87-84B6-8ACBF5E6ECBE");
  using Base = IUnknown;

  // Submits the form as script's form.submit() does: no submit event.
  virtual HRESULT submit() = 0;
  virtual HRESULT get_action(Bstr* out) = 0;
  virtual HRESULT get_name(Bstr* out) = 0;

 protected:
  ~IHtmlFormElement() = default;
};

class IHtmlIFrameElement : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("6C6650F2-16CB-4F6D-90AE-C5CF7A212E78");
  using Base = IUnknown;

  virtual HRESULT put_width(int32_t pixels) = 0;
  virtual HRESULT put_height(int32_t pixels) = 0;
  virtual HRESULT get_width(Bstr* out) = 0;
  virtual HRESULT get_height(Bstr* out) = 0;
  // The window of the frame's document; S_FALSE and null before the frame
  // has loaded.
  virtual HRESULT get_contentWindow(ComPtr<IHtmlWindow>* out) = 0;

 protected:
  ~IHtmlIFrameElement() = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_HTML_FORM_CONTROLS_H_
