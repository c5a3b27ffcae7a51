// IHtmlStyle: the inline style of one element (its style attribute). Every
// put changes the element's style attribute and notifies the document.
// Tab thread only; every member can fail.
#ifndef PLATFORM_API_PAGE_HTML_STYLE_H_
#define PLATFORM_API_PAGE_HTML_STYLE_H_

#include <string_view>

#include "base/com/bstr.h"
#include "base/com/unknown.h"
#include "base/com/variant.h"

namespace corvane {

class IHtmlStyle : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("F9E0F017-9553-4D33-AAF3-5F69F91FBA72");
  using Base = IUnknown;

  // Texts as CSS writes them ("10px", "none").
  virtual HRESULT put_top(std::u16string_view value) = 0;
  virtual HRESULT put_left(std::u16string_view value) = 0;
  virtual HRESULT put_display(std::u16string_view value) = 0;
  // A text ("100px") or a number of pixels (kI4).
  virtual HRESULT put_marginTop(const Variant& value) = 0;
  virtual HRESULT put_width(const Variant& value) = 0;
  virtual HRESULT put_height(const Variant& value) = 0;
  // Position in pixels; fractions are kept.
  virtual HRESULT put_posLeft(double pixels) = 0;
  virtual HRESULT put_posTop(double pixels) = 0;
  // Any style property by its CSS name ("position", "absolute").
  virtual HRESULT setAttribute(std::u16string_view name,
                               std::u16string_view value) = 0;

  // "" when the property is not set.
  virtual HRESULT get_top(Bstr* out) = 0;
  virtual HRESULT get_left(Bstr* out) = 0;
  virtual HRESULT get_display(Bstr* out) = 0;
  virtual HRESULT get_marginTop(Bstr* out) = 0;
  virtual HRESULT get_width(Bstr* out) = 0;
  virtual HRESULT get_height(Bstr* out) = 0;
  // The number in left / top; 0 when it is not a pixel length.
  virtual HRESULT get_posLeft(double* out) = 0;
  virtual HRESULT get_posTop(double* out) = 0;
  // Any style property by its CSS name; "" when not set.
  virtual HRESULT getAttribute(std::u16string_view name, Bstr* out) = 0;

 protected:
  ~IHtmlStyle() = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_HTML_STYLE_H_
