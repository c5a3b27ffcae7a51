/*
 * Builds, inserts, removes and resizes a dimming overlay that shows the service's client page in a
 * frame on the current page. ClientOverlayMarkup turns the service's addresses into HTML, and
 * InsertClientOverlay puts that HTML before the body's first child and then adjusts the layout for
 * document modes 7 and lower. Later calls find the overlay only by its element ids.
 * RemoveClientOverlay searches the body's direct children, and ResizeClientFrame searches the
 * document's all collection. Failures come back as S_FALSE rather than errors, except a failing
 * body request on removal.
 */
#include "formfill/client_overlay.h"

#include "base/com/variant.h"
#include "core/text/text_convert.h"
#include "platform/api/page/page.h"

namespace corvane {
namespace {

// An element of the whole document by id or name; the first of several.
ComPtr<IHtmlElement> FindInAll(IHtmlDocument* document,
                               std::u16string_view name) {
  ComPtr<IHtmlElementCollection> all;
  if (Failed(document->get_all(&all)) || !all) return nullptr;
  ComPtr<IUnknown> found;
  if (Failed(all->itemByName(name, &found)) || !found) return nullptr;
  // A single match comes back as an element; several elements sharing the id or name come back as
  // a collection, of which item 0 is taken.
  if (ComPtr<IHtmlElement> element = found.As<IHtmlElement>()) return element;
  if (ComPtr<IHtmlElementCollection> many =
          found.As<IHtmlElementCollection>()) {
    ComPtr<IHtmlElement> first;
    many->item(0, &first);
    return first;
  }
  return nullptr;
}

ComPtr<IHtmlStyle> StyleOf(const ComPtr<IHtmlElement>& element) {
  ComPtr<IHtmlStyle> style;
  if (!element || Failed(element->get_style(&style))) return nullptr;
  return style;
}

// Does nothing in modes above 7, and a failing mode query skips every fix-up. Mode 7 only moves
// the holder down 100 pixels. Mode 6 and lower also turn the fixed overlay into an absolute one
// sized to the body's scroll area. They then set the holder's margin to the scroll offset plus
// 100, so with scrollTop 250 the margin is 350 and the frame sits in the visible part.
void ApplyOldModeFixups(IHtmlDocument* document, IHtmlElement* body) {
  ComPtr<IHtmlDocument6> moded =
      ComPtr<IHtmlDocument>(document).As<IHtmlDocument6>();
  if (!moded) return;
  int32_t mode = 0;
  if (Failed(moded->get_documentMode(&mode)) || mode > 7) return;
  ComPtr<IHtmlStyle> holder = StyleOf(FindInAll(document, kFrameHolderId));
  if (holder) holder->put_marginTop(Variant(u"100px"));
  if (mode > 6) return;
  int32_t scroll_top = 0, scroll_height = 0, scroll_width = 0;
  body->get_scrollTop(&scroll_top);
  body->get_scrollHeight(&scroll_height);
  body->get_scrollWidth(&scroll_width);
  if (ComPtr<IHtmlStyle> main = StyleOf(FindInAll(document, kClientMainId))) {
    main->setAttribute(u"position", u"absolute");
    main->put_height(Variant(scroll_height));
    main->put_width(Variant(scroll_width));
  }
  if (holder) holder->put_marginTop(Variant(scroll_top + 100));
}

}  // namespace

std::u16string SecureServiceUrl(const ServiceContext& service,
                                std::u16string_view path) {
  // The result is exactly the service context's own address for the path; no scheme is forced
  // here.
  return service.ServiceUrl(path);
}

// The outer div closes last, so the dim layer and the close link sit inside kyx_client_main, and
// the link's onclick hides all of it. Stacking runs outer 999997, dim 999998, cell and link
// 999999, frame holder 1000000.
std::u16string ClientOverlayMarkup(const ServiceContext& service) {
  std::u16string m;
  m += u"<div id='kyx_client_main' style='display: table; position:fixed; "
       u"width:100%; height:100%; top:0px; left:0px; z-index:999997; '>  ";
  m += u"<div style='display: table-cell; width:100%; height:100%; "
       u"text-align:center; vertical-align: middle; z-index:999999;'>  ";
  m += u"<div id='kyx_frame_holder' style='display: inline-block; position: "
       u"relative; z-index: 1000000;'>  ";
  m += u"<iframe id='kyx_client_frame' src='" +
       SecureServiceUrl(service, kClientPagePath) +
       u"'  width='398' height='184' frameborder='0' scrolling='no' "
       u"style='background: #ffffff;'></iframe>  ";
  m += u"</div>  </div>  ";
  m += u"<div style='background:#000; opacity:0.3;filter: "
       u"alpha(opacity=30);position:absolute; top: 0px; left: 0px; "
       u"width:100%; height:100%;z-index:999998;'></div>  ";
  m += u"<a href='#' style='position:absolute; z-index:999999;top:5px; "
       u"right:5px; border:0px;' onclick=\"kyx_client_main.style.display = "
       u"'none'; return;\">  ";
  m += u"<img src='" + SecureServiceUrl(service, kCloseImagePath) +
       u"' alt='닫기' style='border:0px;'>  </a>  ";
  m += u"<!--닫기버튼-->  </div>";
  return m;
}

HRESULT InsertClientOverlay(IHtmlDocument* document,
                            const ServiceContext& service) {
  if (!document) return S_FALSE;
  ComPtr<IHtmlElement> body;
  if (Failed(document->get_body(&body)) || !body) return S_FALSE;
  ComPtr<IHtmlElementCollection> children;
  if (Failed(body->get_children(&children)) || !children) return S_FALSE;
  ComPtr<IHtmlElement> first;
  if (Failed(children->item(0, &first)) || !first) return S_FALSE;
  // beforebegin on the first child makes the overlay the body's new first child; a body with no
  // children got S_FALSE above and no overlay.
  if (Failed(first->insertAdjacentHTML(u"beforebegin",
                                       ClientOverlayMarkup(service)))) {
    return S_FALSE;
  }
  // The fix-ups run only after insertion, because they look up the overlay's elements by id.
  ApplyOldModeFixups(document, body.get());
  return S_OK;
}

HRESULT RemoveClientOverlay(IHtmlDocument* document) {
  if (!document) return S_FALSE;
  ComPtr<IHtmlElement> body;
  if (HRESULT hr = document->get_body(&body); Failed(hr)) return hr;
  if (!body) return S_FALSE;
  ComPtr<IHtmlElementCollection> children;
  if (Failed(body->get_children(&children)) || !children) return S_FALSE;
  ComPtr<IUnknown> found;
  if (Failed(children->itemByName(kClientMainId, &found)) || !found) {
    return S_FALSE;
  }
  ComPtr<IHtmlElement> main = found.As<IHtmlElement>();
  if (!main) {
    // Several children of that name: the first goes.
    if (auto many = found.As<IHtmlElementCollection>()) many->item(0, &main);
  }
  if (!main) return S_FALSE;
  // Only a direct child of the body is found; the null out parameter means the removed node is not
  // handed back.
  return Succeeded(body->removeChild(main.get(), nullptr)) ? S_OK : S_FALSE;
}

HRESULT ResizeClientFrame(IHtmlDocument* document, int32_t width,
                          int32_t height) {
  if (!document) return S_FALSE;
  ComPtr<IHtmlIFrameElement> frame =
      FindInAll(document, kClientFrameId).As<IHtmlIFrameElement>();
  if (!frame) return S_FALSE;
  // Both puts are unchecked, so S_OK means the iframe was found, not that the sizes took.
  frame->put_height(height);
  frame->put_width(width);
  return S_OK;
}

}  // namespace corvane
