/*
 * Reads and writes single CSS properties by reparsing the element's style attribute with StyleText
 * on every call. A write stores the rewritten text back and reports a change named "style."
 * followed by the property, such as "style.left". Length and position setters first turn numbers
 * into pixel text. Pixel getters parse the stored text back and fall back to 0.
 */
#include "platform/memory/page/memory_style.h"

#include "platform/memory/page/out_param.h"
#include "platform/memory/page/style_text.h"

namespace corvane {

// An element without a style attribute starts from empty text, so the first write creates the
// attribute.
HRESULT CMemoryStyle::Put(std::u16string_view name, std::u16string_view value) {
  if (name.empty()) return E_INVALIDARG;
  DomNode& node = element_->node();
  const std::u16string* current = node.FindAttribute(u"style");
  StyleText style(current ? std::u16string_view(*current)
                          : std::u16string_view());
  style.Set(name, value);
  node.SetAttribute(u"style", style.ToText());
  element_->page().NotifyChange(&node, u"style." + std::u16string(name));
  return S_OK;
}

HRESULT CMemoryStyle::PutLength(std::u16string_view name,
                                const Variant& value) {
  // An integer Variant becomes pixel text and a string is stored as given. Any other type is
  // rejected before the attribute is touched.
  if (auto number = value.AsI4()) return Put(name, PixelText(*number));
  if (const Bstr* text = value.AsBstr()) return Put(name, text->view());
  return DISP_E_TYPEMISMATCH;
}

HRESULT CMemoryStyle::put_posLeft(double pixels) {
  return Put(u"left", PixelText(pixels));
}
HRESULT CMemoryStyle::put_posTop(double pixels) {
  return Put(u"top", PixelText(pixels));
}

HRESULT CMemoryStyle::Get(std::u16string_view name, Bstr* out) {
  const std::u16string* current = element_->node().FindAttribute(u"style");
  StyleText style(current ? std::u16string_view(*current)
                          : std::u16string_view());
  return SetOut(out, Bstr(style.Get(name)));
}

HRESULT CMemoryStyle::GetPixels(std::u16string_view name, double* out) {
  Bstr text;
  if (HRESULT hr = Get(name, &text); Failed(hr)) return hr;
  double pixels = 0;
  // Text that ParsePixels rejects reads as 0 instead of failing the call.
  if (!ParsePixels(text.view(), &pixels)) pixels = 0;
  return SetOut(out, pixels);
}

}  // namespace corvane
