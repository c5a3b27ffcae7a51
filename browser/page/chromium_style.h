// CChromiumStyle: the inline style of one element of a page in Chromium.
// Puts and gets go to the element's style declaration in the page (so the
// style attribute changes and the page's observers see it). Keeps the
// element alive. Tab thread only.
#ifndef BROWSER_PAGE_CHROMIUM_STYLE_H_
#define BROWSER_PAGE_CHROMIUM_STYLE_H_

#include <string>
#include <string_view>

#include "base/com/com_object.h"
#include "browser/page/chromium_element.h"
#include "platform/api/page/html_style.h"

namespace corvane {

class CChromiumStyle : public ComClass<CChromiumStyle, IHtmlStyle> {
 public:
  explicit CChromiumStyle(ComPtr<CChromiumElement> element)
      : element_(std::move(element)) {}

  HRESULT put_top(std::u16string_view value) override;
  HRESULT put_left(std::u16string_view value) override;
  HRESULT put_display(std::u16string_view value) override;
  HRESULT put_marginTop(const Variant& value) override;
  HRESULT put_width(const Variant& value) override;
  HRESULT put_height(const Variant& value) override;
  HRESULT put_posLeft(double pixels) override;
  HRESULT put_posTop(double pixels) override;
  HRESULT setAttribute(std::u16string_view name,
                       std::u16string_view value) override;

  HRESULT get_top(Bstr* out) override;
  HRESULT get_left(Bstr* out) override;
  HRESULT get_display(Bstr* out) override;
  HRESULT get_marginTop(Bstr* out) override;
  HRESULT get_width(Bstr* out) override;
  HRESULT get_height(Bstr* out) override;
  HRESULT get_posLeft(double* out) override;
  HRESULT get_posTop(double* out) override;
  HRESULT getAttribute(std::u16string_view name, Bstr* out) override;

 private:
  HRESULT Put(std::string_view name, std::u16string_view value);
  HRESULT PutLength(std::string_view name, const Variant& value);
  HRESULT Get(std::string_view name, Bstr* out);
  HRESULT GetPos(std::string_view name, double* out);

  ComPtr<CChromiumElement> element_;
};

// CSS text of a pixel count with its fraction kept ("12.5px").
std::u16string PixelText(double pixels);

}  // namespace corvane

#endif  // BROWSER_PAGE_CHROMIUM_STYLE_H_
