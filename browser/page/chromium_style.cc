/*
 * Implements the style object of one element by turning each property put or get into a named
 * script call ("styleSet", "styleGet" or "stylePos"). The call is run through the element's
 * document state, with the element's handle and the CSS property name as its first two arguments.
 * The typed accessors only pick the property name and forward to Put, PutLength, Get or GetPos,
 * which build the arguments and map a missing reply to E_FAIL.
 */
#include "browser/page/chromium_style.h"

#include <cstdio>

#include "core/text/text_convert.h"

namespace corvane {

std::u16string PixelText(double pixels) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.15gpx", pixels);
  return ToWide(buffer);
}

// Any reply from Run counts as success, whatever its value; only the absence of a reply gives
// E_FAIL.
HRESULT CChromiumStyle::Put(std::string_view name, std::u16string_view value) {
  Json::Value args(Json::arrayValue);
  args.append(element_->handle());
  args.append(std::string(name));
  args.append(ToUtf8(value));
  return element_->document_state().Run("styleSet", args) ? S_OK : E_FAIL;
}

// A string is passed through as given ("50%" stays "50%"), and a 4-byte integer such as 10 becomes
// "10px". Any other variant type is refused before a script call is made.
HRESULT CChromiumStyle::PutLength(std::string_view name, const Variant& value) {
  if (const Bstr* text = value.AsBstr()) return Put(name, text->view());
  if (auto pixels = value.AsI4()) return Put(name, PixelText(*pixels));
  return DISP_E_TYPEMISMATCH;
}

// out is checked before the script runs. The reply, whatever its JSON type, is turned into text by
// JsonText.
HRESULT CChromiumStyle::Get(std::string_view name, Bstr* out) {
  if (!out) return E_POINTER;
  Json::Value args(Json::arrayValue);
  args.append(element_->handle());
  args.append(std::string(name));
  std::optional<Json::Value> value =
      element_->document_state().Run("styleGet", args);
  if (!value) return E_FAIL;
  *out = Bstr(JsonText(*value).str());
  return S_OK;
}

// Only a numeric reply is accepted; on any other reply *out is left unchanged.
HRESULT CChromiumStyle::GetPos(std::string_view name, double* out) {
  if (!out) return E_POINTER;
  Json::Value args(Json::arrayValue);
  args.append(element_->handle());
  args.append(std::string(name));
  std::optional<Json::Value> value =
      element_->document_state().Run("stylePos", args);
  if (!value || !value->isNumeric()) return E_FAIL;
  *out = value->asDouble();
  return S_OK;
}

HRESULT CChromiumStyle::put_top(std::u16string_view value) {
  return Put("top", value);
}
HRESULT CChromiumStyle::put_left(std::u16string_view value) {
  return Put("left", value);
}
HRESULT CChromiumStyle::put_display(std::u16string_view value) {
  return Put("display", value);
}
HRESULT CChromiumStyle::put_marginTop(const Variant& value) {
  return PutLength("margin-top", value);
}
HRESULT CChromiumStyle::put_width(const Variant& value) {
  return PutLength("width", value);
}
HRESULT CChromiumStyle::put_height(const Variant& value) {
  return PutLength("height", value);
}
// Writes the same "left" property as put_left, as a pixel length.
HRESULT CChromiumStyle::put_posLeft(double pixels) {
  return Put("left", PixelText(pixels));
}
HRESULT CChromiumStyle::put_posTop(double pixels) {
  return Put("top", PixelText(pixels));
}
// The name is forwarded unchecked as the CSS property name.
HRESULT CChromiumStyle::setAttribute(std::u16string_view name,
                                     std::u16string_view value) {
  return Put(ToUtf8(name), value);
}

HRESULT CChromiumStyle::get_top(Bstr* out) { return Get("top", out); }
HRESULT CChromiumStyle::get_left(Bstr* out) { return Get("left", out); }
HRESULT CChromiumStyle::get_display(Bstr* out) { return Get("display", out); }
HRESULT CChromiumStyle::get_marginTop(Bstr* out) {
  return Get("margin-top", out);
}
HRESULT CChromiumStyle::get_width(Bstr* out) { return Get("width", out); }
HRESULT CChromiumStyle::get_height(Bstr* out) { return Get("height", out); }
HRESULT CChromiumStyle::get_posLeft(double* out) { return GetPos("left", out); }
HRESULT CChromiumStyle::get_posTop(double* out) { return GetPos("top", out); }
HRESULT CChromiumStyle::getAttribute(std::u16string_view name, Bstr* out) {
  return Get(ToUtf8(name), out);
}

}  // namespace corvane
