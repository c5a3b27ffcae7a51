// The start button's templates and its placement on a page
// (FormFiller::PlaceStartButton).

#include "formfill/start_button.h"

#include <string>

#include "core/text/text_convert.h"
#include "formfill/channel_list.h"
#include "formfill/form_filler.h"
#include "formfill/start_button_images.h"

namespace corvane {
namespace {

// Run by the close link and appended to both start images' scripts; it names the outer element by
// the same text as kStartButtonId, so the two must change together.
constexpr char16_t kCloseLinkClick[] =
    u"kyx_start_button.style.display = 'none'; return;";
// Pins the start image to the outer element's top-left corner at z-index 999999, one below the
// close link's 1000000, so the close link stays clickable above it.
constexpr char16_t kImageStyle[] =
    u"position:absolute; top:0px; left:0px; z-index:999999;";

// Embeds the PNG as a data address, so the button needs no extra fetch; the image's Base64 text is
// widened unchanged.
std::u16string DataAddress(const EmbeddedImage& image) {
  return u"data:image/png;base64," + ToWide(image.base64_png);
}

// The outer element, the close link with its image and the comment; the
// start image follows, then "</div>".
std::u16string ButtonHead(int32_t width, int32_t height, int32_t close_top,
                          const EmbeddedImage& close_image) {
  std::u16string html = u"<div id='";
  html += kStartButtonId;
  // Width and height are the template's start image size (149 x 41 for the own template, 151 or
  // 156 x 28 for partners); the outer element's z-index 999998 keeps it under both of its
  // children.
  html += u"' style='width:" + ToWide(std::to_string(width)) + u"px; height:" +
          ToWide(std::to_string(height)) +
          u"px; position:absolute; z-index:999998;'>";
  // close_top moves the close link down inside the outer element: 7 for the own template, 0 for
  // partners. The onclick value is double-quoted so the single-quoted script text can sit inside
  // it.
  html += u"<a href='#' style='position:absolute; z-index:1000000;top:" +
          ToWide(std::to_string(close_top)) +
          u"px; right:0px; border:0px;' onclick=\"";
  html += kCloseLinkClick;
  html += u"\"><img src='" + DataAddress(close_image) +
          u"' alt='닫기' style='border:0px;'></a><!--닫기버튼-->";
  return html;
}

// Builds only the start image tag; alt and onclick are copied in as given, so a partner address
// must already be percent-encoded by QuoteSafeAddress before it reaches onclick.
std::u16string StartImage(const EmbeddedImage& image, std::u16string_view alt,
                          std::u16string_view onclick) {
  std::u16string html = u"<img src='" + DataAddress(image) + u"' alt='";
  html += alt;
  html += u"' style='";
  html += kImageStyle;
  html += u"' onclick=\"";
  html += onclick;
  html += u"\">";
  return html;
}

// Keeps the address inside its quotes: characters with a meaning to the
// script text or the markup are percent-encoded.
std::u16string QuoteSafeAddress(std::u16string_view url) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  for (char16_t c : url) {
    if (c < 0x20 || c == 0x7F || c == u'\'' || c == u'"' || c == u'\\' ||
        c == u'<' || c == u'>' || c == u'&') {
      out += u'%';
      // Two hex digits from the low byte: a single quote (0x27) becomes "%27", a backslash (0x5C)
      // "%5C". Every character matched above is below 0x80, so two digits hold it whole.
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

StartButtonKind StartButtonKindOf(int32_t icon_type) {
  // The unsigned view puts every negative iconType, e.g. -1 read as 4294967295, into the
  // 10000-and-above range. Exact matches 0, 3 and 4 are tested before the ranges, so 1, 2 and 5 to
  // 99 end as the own template.
  const uint32_t value = static_cast<uint32_t>(icon_type);
  if (value == 0) return StartButtonKind::kNone;
  if (value == 3) return StartButtonKind::kPartner156;
  if (value == 4) return StartButtonKind::kPartner151;
  if (value >= 10000) return StartButtonKind::kBannerFresh;
  if (value >= 100) return StartButtonKind::kBannerCached;
  return StartButtonKind::kOwn;
}

std::u16string OwnStartButtonMarkup() {
  // The own template: a 149 x 41 outer element with the close link 7 pixels down.
  std::u16string html = ButtonHead(149, 41, 7, kOwnCloseImage);
  // The try keeps a missing or failing kyxbho call from stopping the hide step appended after it,
  // so the button hides itself either way.
  std::u16string onclick = u"try {kyxbho.StartClient(document);} catch(e) {} ";
  onclick += kCloseLinkClick;
  html += StartImage(kOwnStartImage, u"파를로", onclick);
  html += u"</div>";
  return html;
}

std::u16string PartnerStartButtonMarkup(
    StartButtonKind kind, std::u16string_view partner_client_url) {
  // Any kind other than kPartner156 gets the 151-pixel size and images.
  const bool wide = kind == StartButtonKind::kPartner156;
  std::u16string html =
      ButtonHead(wide ? 156 : 151, 28, 0,
                 wide ? kPartner156CloseImage : kPartner151CloseImage);
  // The address sits in single quotes inside the double-quoted onclick, which is why
  // QuoteSafeAddress encodes both quote characters.
  std::u16string onclick = u"try {kyxbho.PopupFloatingWindow(document,'";
  onclick += QuoteSafeAddress(partner_client_url);
  onclick += u"'," + ToWide(std::to_string(kPartnerPopupWidth)) + u"," +
             ToWide(std::to_string(kPartnerPopupHeight)) + u");} catch(e) {} ";
  onclick += kCloseLinkClick;
  html += StartImage(wide ? kPartner156StartImage : kPartner151StartImage,
                     u"아벨로티나스", onclick);
  html += u"</div>";
  return html;
}

// Empty markup means nothing is inserted; PlaceStartButton then goes on to the position step
// alone.
std::u16string FormFiller::StartButtonMarkupFor(const FieldList& list) {
  const StartButtonKind kind = StartButtonKindOf(list.icon_type);
  switch (kind) {
    case StartButtonKind::kNone:
      return std::u16string();
    case StartButtonKind::kOwn:
      return OwnStartButtonMarkup();
    case StartButtonKind::kPartner151:
    case StartButtonKind::kPartner156:
      // The partner address is built from the service and kPartnerClientPath each time markup is
      // made.
      return PartnerStartButtonMarkup(kind,
                                      service_.PartnerUrl(kPartnerClientPath));
    case StartButtonKind::kBannerCached:
    case StartButtonKind::kBannerFresh: {
      // Both banner kinds share this path; FetchBanner gets only the service and the icon type. An
      // empty banner, as after a failed fetch, inserts nothing.
      const std::string banner = FetchBanner(service_, list.icon_type);
      if (banner.empty()) return std::u16string();
      // The banner's bytes are decoded as UTF-8 and inserted as the service sent them; whether
      // they carry kStartButtonId decides whether later placements find the button or insert the
      // banner again.
      return Utf8ToWide(banner);
    }
  }
  return std::u16string();
}

int FormFiller::PlaceStartButton(IHtmlDocument* document,
                                 std::u16string_view site_code,
                                 int32_t service_type) {
  if (document == nullptr) return 0;
  // The filler keeps the last page it placed on; it is replaced only when a different object
  // arrives, and later calls such as FirstElement then refer to the new page.
  if (!IsSameObject(document_.get(), document)) {
    document_ = ComPtr<IHtmlDocument>(document);
  }
  ComPtr<IHtmlElementCollection> all;
  if (Failed(document->get_all(&all)) || !all) return 0;

  // Held for the whole placement: a list replaced meanwhile stays valid.
  const FieldListPtr list = field_lists_.Get(service_, site_code, service_type);
  // An empty list of records is treated like a missing one: with nothing of
  // the form found there is nothing to place the button for.
  if (!list || list->inactive || !list->records || list->records->empty()) {
    return 0;
  }

  // Runs only after the list passed its checks, so a list that wants no button leaves an earlier
  // placement's field table intact; the table is rebuilt even if the anchor lookup below fails.
  ClearFields();
  LocateFields(all.get(), *list);

  ComPtr<IHtmlElement> anchor;
  // A non-empty topField anchors the button before the first element located for that field name;
  // a name with no located element returns 0 after the table was already rebuilt.
  if (!list->top_field.empty()) {
    anchor = FirstElement(list->top_field);
    if (!anchor) return 0;
  } else {
    // Without topField the anchor is the body's first child element (item 0); a body with no child
    // element returns 0.
    ComPtr<IHtmlElement> body;
    ComPtr<IHtmlElementCollection> children;
    if (Failed(document->get_body(&body)) || !body ||
        Failed(body->get_children(&children)) || !children ||
        Failed(children->item(0, &anchor)) || !anchor) {
      return 0;
    }
  }

  ComPtr<IHtmlElement> button;
  // An element already carrying the id is never replaced or duplicated, whatever it is: a hidden
  // button keeps display:none and is only moved.
  if (Failed(document->getElementById(kStartButtonId, &button)) || !button) {
    const std::u16string markup = StartButtonMarkupFor(*list);
    // "beforebegin" makes the markup the anchor's previous sibling. A banner without the id is
    // inserted again on every call, because this lookup keeps failing.
    if (!markup.empty() &&
        Failed(anchor->insertAdjacentHTML(u"beforebegin", markup))) {
      return 0;
    }
  }

  // Both posX and posY are needed; with only one the element is not moved.
  if (!list->pos_x.empty() && !list->pos_y.empty()) {
    // Looked up again because the first lookup failed whenever markup was just inserted. With
    // nothing carrying the id (iconType 0, or a banner without it) this returns 0, even after a
    // banner was inserted.
    button = nullptr;
    if (Failed(document->getElementById(kStartButtonId, &button)) || !button) {
      return 0;
    }
    ComPtr<IHtmlStyle> style;
    if (Failed(button->get_style(&style)) || !style) return 0;
    // posX is the top and posY the left, as the service writes them.
    if (Failed(style->put_top(list->pos_x)) ||
        Failed(style->put_left(list->pos_y))) {
      return 0;
    }
  }
  // 1 also covers placements that inserted nothing, such as iconType 0 or an empty banner with no
  // position.
  return 1;
}

}  // namespace corvane
