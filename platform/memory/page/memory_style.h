// CMemoryStyle: the inline style of one in-memory element, read from and
// written to its style attribute. Holds its element. Tab thread only.
#ifndef PLATFORM_MEMORY_PAGE_MEMORY_STYLE_H_
#define PLATFORM_MEMORY_PAGE_MEMORY_STYLE_H_

#include "base/com/com_object.h"
#include "platform/api/page/html_style.h"
#include "platform/memory/page/memory_element.h"

namespace corvane {

// Each named accessor maps to one fixed CSS property name; for example, marginTop maps to
// margin-top. setAttribute and getAttribute pass any name straight through to Put and Get. The
// object keeps no style state of its own and rereads the attribute on every call, so two style
// objects of the same element always agree. Holding the element object also keeps the element's
// page alive.
class CMemoryStyle : public ComClass<CMemoryStyle, IHtmlStyle> {
 public:
  explicit CMemoryStyle(ComPtr<CMemoryElement> element)
      : element_(std::move(element)) {}

  HRESULT put_top(std::u16string_view value) override {
    return Put(u"top", value);
  }
  HRESULT put_left(std::u16string_view value) override {
    return Put(u"left", value);
  }
  HRESULT put_display(std::u16string_view value) override {
    return Put(u"display", value);
  }
  // Takes a Variant so that both a number, treated as pixels, and a text length are accepted.
  HRESULT put_marginTop(const Variant& value) override {
    return PutLength(u"margin-top", value);
  }
  HRESULT put_width(const Variant& value) override {
    return PutLength(u"width", value);
  }
  HRESULT put_height(const Variant& value) override {
    return PutLength(u"height", value);
  }
  // posLeft and posTop take and return plain pixel numbers, while top and left work with the text
  // value.
  HRESULT put_posLeft(double pixels) override;
  HRESULT put_posTop(double pixels) override;
  HRESULT setAttribute(std::u16string_view name,
                       std::u16string_view value) override {
    return Put(name, value);
  }

  HRESULT get_top(Bstr* out) override { return Get(u"top", out); }
  HRESULT get_left(Bstr* out) override { return Get(u"left", out); }
  HRESULT get_display(Bstr* out) override { return Get(u"display", out); }
  HRESULT get_marginTop(Bstr* out) override { return Get(u"margin-top", out); }
  HRESULT get_width(Bstr* out) override { return Get(u"width", out); }
  HRESULT get_height(Bstr* out) override { return Get(u"height", out); }
  HRESULT get_posLeft(double* out) override { return GetPixels(u"left", out); }
  HRESULT get_posTop(double* out) override { return GetPixels(u"top", out); }
  HRESULT getAttribute(std::u16string_view name, Bstr* out) override {
    return Get(name, out);
  }

 private:
  HRESULT Put(std::u16string_view name, std::u16string_view value);
  HRESULT PutLength(std::u16string_view name, const Variant& value);
  HRESULT Get(std::u16string_view name, Bstr* out);
  HRESULT GetPixels(std::u16string_view name, double* out);

  // Shared ownership: the element stays alive for as long as this style object does.
  ComPtr<CMemoryElement> element_;
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_MEMORY_STYLE_H_
