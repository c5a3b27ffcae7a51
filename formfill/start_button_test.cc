/*
 * Tests the start button at three levels: StartButtonKindOf's unsigned mapping, the exact markup
 * of the templates and the encoding of a partner address, and the embedded PNG headers read
 * through a local Base64 decoder. PlaceStartButtonTest drives FormFiller::PlaceStartButton through
 * the FormFillerTest fixture: Serve puts a field-list reply on the fake network for kSite, Load
 * builds a page, and static helpers read back elements, styles and network calls. Loops that serve
 * a new reply clear cache_ first.
 */
#include "formfill/start_button.h"

#include <climits>
#include <string>
#include <vector>

#include "formfill/catalogue_entry.h"
#include "formfill/channel_list.h"
#include "formfill/form_filler_test_support.h"
#include "formfill/start_button_images.h"

namespace corvane {
namespace {

using formfill_test::FormFillerTest;

// The site code of every served field list and every placement.
constexpr char16_t kSite[] = u"AA00000005";
// Every placement passes this service type; RepeatedPlacementsAddNoButtonAndFetchOnce shows the
// list it fetches is kept across calls.
constexpr int32_t kFresh = kServiceTypeJsonFields;

// Covers each exact match, both range edges (99/100 and 9999/10000) and negative numbers, which
// read as unsigned land at or above 10000.
TEST(StartButtonKindTest, IconTypeAsUnsignedNumber) {
  static const struct {
    int32_t icon_type;
    StartButtonKind kind;
  } kCases[] = {
      {0, StartButtonKind::kNone},
      {1, StartButtonKind::kOwn},
      {2, StartButtonKind::kOwn},
      {3, StartButtonKind::kPartner156},
      {4, StartButtonKind::kPartner151},
      {5, StartButtonKind::kOwn},
      {99, StartButtonKind::kOwn},
      {100, StartButtonKind::kBannerCached},
      {9999, StartButtonKind::kBannerCached},
      {10000, StartButtonKind::kBannerFresh},
      {INT32_MAX, StartButtonKind::kBannerFresh},
      {-1, StartButtonKind::kBannerFresh},
      {INT32_MIN, StartButtonKind::kBannerFresh},
  };
  for (const auto& c : kCases) {
    // Streaming the icon type makes a failing row name itself.
    EXPECT_EQ(StartButtonKindOf(c.icon_type), c.kind) << c.icon_type;
  }
}

// The same data address the template code builds, so expected texts compare exactly.
std::u16string Data(const EmbeddedImage& image) {
  return u"data:image/png;base64," + ToWide(image.base64_png);
}

// Compares the whole text: any change to a size, z-index, the close script or attribute order
// fails here.
TEST(StartButtonMarkupTest, OwnTemplateText) {
  const std::u16string expected =
      u"<div id='kyx_start_button' style='width:149px; height:41px; "
      u"position:absolute; z-index:999998;'><a href='#' "
      u"style='position:absolute; z-index:1000000;top:7px; right:0px; "
      u"border:0px;' onclick=\"kyx_start_button.style.display = 'none'; "
      u"return;\"><img src='" +
      Data(kOwnCloseImage) +
      u"' alt='닫기' style='border:0px;'></a><!--닫기버튼--><img src='" +
      Data(kOwnStartImage) +
      u"' alt='파를로' style='position:absolute; top:0px; left:0px; "
      u"z-index:999999;' onclick=\"try {kyxbho.StartClient(document);} "
      u"catch(e) {} kyx_start_button.style.display = 'none'; return;\"></div>";
  EXPECT_EQ(OwnStartButtonMarkup(), expected);
}

// The two partner kinds differ only in width and images; height 28 and the close link at top 0 are
// shared.
TEST(StartButtonMarkupTest, PartnerTemplateTexts) {
  static const struct {
    StartButtonKind kind;
    const char16_t* width;
    const EmbeddedImage* close;
    const EmbeddedImage* start;
  } kCases[] = {
      {StartButtonKind::kPartner151, u"151", &kPartner151CloseImage,
       &kPartner151StartImage},
      {StartButtonKind::kPartner156, u"156", &kPartner156CloseImage,
       &kPartner156StartImage},
  };
  for (const auto& c : kCases) {
    const std::u16string expected =
        u"<div id='kyx_start_button' style='width:" + std::u16string(c.width) +
        u"px; height:28px; position:absolute; z-index:999998;'><a href='#' "
        u"style='position:absolute; z-index:1000000;top:0px; right:0px; "
        u"border:0px;' onclick=\"kyx_start_button.style.display = 'none'; "
        u"return;\"><img src='" +
        Data(*c.close) +
        u"' alt='닫기' style='border:0px;'></a><!--닫기버튼--><img src='" +
        Data(*c.start) +
        u"' alt='아벨로티나스' style='position:absolute; top:0px; left:0px; "
        u"z-index:999999;' "
        u"onclick=\"try {kyxbho.PopupFloatingWindow(document,'https://"
        u"partner.example.test/client/qyr_view.jsp',398,166);} catch(e) {} "
        u"kyx_start_button.style.display = 'none'; return;\"></div>";
    // This address holds no character QuoteSafeAddress encodes, so it appears unchanged.
    EXPECT_EQ(PartnerStartButtonMarkup(
                  c.kind, u"https://partner.example.test/client/qyr_view.jsp"),
              expected);
  }
}

TEST(StartButtonMarkupTest, PartnerAddressCannotLeaveItsQuotes) {
  const std::u16string markup = PartnerStartButtonMarkup(
      StartButtonKind::kPartner151,
      u"https://p.example.test/x');alert(1);//\"<b>&\\");
  EXPECT_NE(markup.find(
                u"'https://p.example.test/x%27);alert(1);//%22%3Cb%3E%26%5C'"),
            std::u16string::npos);
}

// A small Base64 reader for the image checks.
std::string DecodeBase64(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0, value = 0;
  for (char c : text) {
    // Padding ends the read; any character outside the alphabet, whitespace included, makes the
    // whole result empty, which then fails the size assertion.
    if (c == '=') break;
    const size_t index = kAlphabet.find(c);
    if (index == std::string::npos) return "";
    value = (value << 6) | static_cast<int>(index);
    bits += 6;
    // Each character adds six bits and a byte comes out once eight are held, so four characters
    // give 24 bits and three bytes.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  return out;
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  // Most significant byte first, as PNG stores numbers; the unsigned char casts keep bytes above
  // 0x7F from sign-extending.
  return (uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
         uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

TEST(StartButtonImagesTest, SixRgbaPngsOfTheTemplateSizes) {
  static const struct {
    const char* name;
    const EmbeddedImage* image;
    uint32_t width;
    uint32_t height;
  } kCases[] = {
      {"own close", &kOwnCloseImage, 15, 25},
      {"own start", &kOwnStartImage, 149, 41},
      {"partner 151 close", &kPartner151CloseImage, 15, 28},
      {"partner 151 start", &kPartner151StartImage, 151, 28},
      {"partner 156 close", &kPartner156CloseImage, 15, 28},
      {"partner 156 start", &kPartner156StartImage, 156, 28},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string png = DecodeBase64(c.image->base64_png);
    // 8 signature bytes plus the 25-byte IHDR chunk end at 33, and the closing IEND chunk takes 12
    // more; this keeps every offset read below inside the data.
    ASSERT_GT(png.size(), 33u + 12u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The IHDR chunk's type follows its 4-byte length at 8, so width sits at 16, height at 20, bit
    // depth at 24 and colour type at 25.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian32(png, 16), c.width);
    EXPECT_EQ(BigEndian32(png, 20), c.height);
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], 6);  // RGBA
    // The sizes recorded beside each image must match the PNG's own header.
    EXPECT_EQ(c.image->width, static_cast<int32_t>(c.width));
    EXPECT_EQ(c.image->height, static_cast<int32_t>(c.height));
    EXPECT_NE(png.find("IDAT"), std::string::npos);
    // IEND's type sits 8 bytes from the end, before its 4-byte CRC.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
  }
}

class PlaceStartButtonTest : public FormFillerTest {
 protected:
  // Serves the field list of kSite: a "name" input found by id.
  void Serve(const std::string& result_members) {
    // result_members is pasted before fieldInfo inside result, so each caller's members end with a
    // comma; the one record locates field "name" by id "user".
    network_.SetBody(FieldListAddress(kSite),
                     R"({"result":{)" + result_members +
                         R"("fieldInfo":[{"fieldName":"name","type":"text",)"
                         R"("attrName":"id","attrValue":"user"}]}})");
  }
  int Place(IHtmlDocument* document) {
    return filler_.PlaceStartButton(document, kSite, kFresh);
  }
  // Elements with the start button's id.
  static int ButtonCount(IHtmlDocument* document) {
    ComPtr<IHtmlElementCollection> all;
    document->get_all(&all);
    std::vector<ElementSummary> summaries;
    all->ReadSummaries({}, &summaries);
    int count = 0;
    // Every element with the button's id counts, so a duplicate insertion shows as 2.
    for (const ElementSummary& s : summaries) {
      count += s.id.view() == kStartButtonId ? 1 : 0;
    }
    return count;
  }
  // The id of the element just before `id`'s element among its siblings.
  static std::string PreviousSiblingId(IHtmlDocument* document,
                                       std::u16string_view id) {
    ComPtr<IHtmlElement> element = ById(document, id), parent;
    element->get_parentElement(&parent);
    ComPtr<IHtmlElementCollection> children;
    parent->get_children(&children);
    int32_t length = 0;
    children->get_length(&length);
    // Starting at 1 keeps i - 1 valid; an element that is first among its siblings, or not found,
    // gives "<first>".
    for (int32_t i = 1; i < length; ++i) {
      ComPtr<IHtmlElement> child, previous;
      children->item(i, &child);
      if (!IsSameObject(child.get(), element.get())) continue;
      children->item(i - 1, &previous);
      Bstr previous_id;
      previous->get_id(&previous_id);
      return ToUtf8(previous_id.view());
    }
    return "<first>";
  }
  static std::string Style(IHtmlDocument* document, std::u16string_view id,
                           std::u16string_view property) {
    ComPtr<IHtmlStyle> style;
    ById(document, id)->get_style(&style);
    Bstr value;
    style->getAttribute(property, &value);
    return ToUtf8(value.view());
  }
  static std::string StartImageClick(IHtmlDocument* document) {
    ComPtr<IHtmlElement> button = ById(document, kStartButtonId);
    ComPtr<IHtmlElementCollection> all;
    button->get_all(&all);
    ComPtr<IHtmlElement> start;
    // Indexes the button's descendants in template order: 0 the close link, 1 its image, 2 the
    // start image.
    all->item(2, &start);  // a, close image, start image
    Bstr onclick;
    start->getAttribute(u"onclick", &onclick);
    return ToUtf8(onclick.view());
  }

  // The body's first child is p#intro and the user input sits inside a form, so "before the
  // anchor" differs between a topField anchor and the body's first child.
  static constexpr char kPage[] =
      R"(<body><p id="intro">x</p><form><input id="user"></form></body>)";
};

TEST_F(PlaceStartButtonTest, TemplateByIconTypeBeforeTheAnchor) {
  static const struct {
    const char* members;
    const char* click_part;  // in the start image's onclick
  } kCases[] = {
      {"", "kyxbho.StartClient(document)"},
      {R"("iconType":"2",)", "kyxbho.StartClient(document)"},
      {R"("iconType":"3",)",
       "PopupFloatingWindow(document,'https://partner.example.test/client/"
       "qyr_view.jsp',398,166)"},
      {R"("iconType":"4",)", "PopupFloatingWindow(document,'https://"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.members);
    cache_.Clear();
    Serve(c.members);
    ComPtr<IHtmlDocument> document = Load(kPage);
    EXPECT_EQ(Place(document.get()), 1);
    EXPECT_EQ(ButtonCount(document.get()), 1);
    // With no topField member the button still lands just before the user input, unlike the empty
    // topField in AnchorRules, which uses the body's first child.
    EXPECT_EQ(PreviousSiblingId(document.get(), u"user"), "kyx_start_button");
    EXPECT_NE(StartImageClick(document.get()).find(c.click_part),
              std::string::npos);
    EXPECT_EQ(filler_.document(), document.get());
  }
  // The 156-pixel partner button for iconType 3.
  cache_.Clear();
  Serve(R"("iconType":"3",)");
  ComPtr<IHtmlDocument> document = Load(kPage);
  Place(document.get());
  EXPECT_EQ(Style(document.get(), kStartButtonId, u"width"), "156px");
}

TEST_F(PlaceStartButtonTest, RepeatedPlacementsAddNoButtonAndFetchOnce) {
  Serve("");
  ComPtr<IHtmlDocument> document = Load(kPage);
  // The first call inserts; the next two find the id and skip insertion, still returning 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Place(document.get()), 1);
  EXPECT_EQ(ButtonCount(document.get()), 1);
  // One kOpenStream call: the field list is fetched once and kept across the three placements.
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kOpenStream), 1u);
  EXPECT_TRUE(filler_.HasField(u"name"));
}

TEST_F(PlaceStartButtonTest, PositionFromPosXAndPosY) {
  Serve(R"("posX":"120px","posY":"30px",)");
  ComPtr<IHtmlDocument> document = Load(kPage);
  EXPECT_EQ(Place(document.get()), 1);
  // posX is written to top, posY to left.
  EXPECT_EQ(Style(document.get(), kStartButtonId, u"top"), "120px");
  EXPECT_EQ(Style(document.get(), kStartButtonId, u"left"), "30px");
}

TEST_F(PlaceStartButtonTest, ClosedButtonIsOnlyMoved) {
  Serve(R"("posX":"5px","posY":"6px",)");
  // The page already holds a hidden element with the id, as after its close link was clicked.
  ComPtr<IHtmlDocument> document =
      Load(R"(<body><div id="kyx_start_button" style="display:none"></div>)"
           R"(<input id="user"></body>)");
  EXPECT_EQ(Place(document.get()), 1);
  EXPECT_EQ(ButtonCount(document.get()), 1);
  // Placement only writes top and left; the element stays hidden and is not replaced.
  EXPECT_EQ(Style(document.get(), kStartButtonId, u"display"), "none");
  EXPECT_EQ(Style(document.get(), kStartButtonId, u"top"), "5px");
  EXPECT_EQ(Style(document.get(), kStartButtonId, u"left"), "6px");
}

TEST_F(PlaceStartButtonTest, IconTypeZero) {
  static const struct {
    const char* name;
    const char* members;
    const char* page;
    int result;
  } kCases[] = {
      {"no position: served without a button", R"("iconType":"0",)", kPage, 1},
      {"with position and no button",
       R"("iconType":"0","posX":"1","posY":"2",)", kPage, 0},
      {"with position and other markup carrying the id",
       R"("iconType":"0","posX":"1","posY":"2",)",
       R"(<body><span id="kyx_start_button"></span><input id="user"></body>)",
       1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    cache_.Clear();
    Serve(c.members);
    ComPtr<IHtmlDocument> document = Load(c.page);
    // Counting before placement lets the page with a span carrying the id expect one element, not
    // zero.
    const int before = ButtonCount(document.get());
    EXPECT_EQ(Place(document.get()), c.result);
    EXPECT_EQ(ButtonCount(document.get()), before);
  }
}

TEST_F(PlaceStartButtonTest, AnchorRules) {
  static const struct {
    const char* name;
    const char* members;
    int result;
    const char* before;  // the id the button precedes; "" when none placed
  } kCases[] = {
      {"topField names a field found", R"("topField":"name",)", 1, "user"},
      {"topField names no field found", R"("topField":"zip",)", 0, ""},
      {"empty topField: first child of the body", R"("topField":"",)", 1,
       "intro"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    cache_.Clear();
    Serve(c.members);
    ComPtr<IHtmlDocument> document = Load(kPage);
    EXPECT_EQ(Place(document.get()), c.result);
    // The table is rebuilt in every case.
    EXPECT_TRUE(filler_.HasField(u"name"));
    // An empty before means the placement returned 0 and no button may exist.
    if (*c.before) {
      EXPECT_EQ(PreviousSiblingId(document.get(), ToWide(c.before)),
                "kyx_start_button");
    } else {
      EXPECT_EQ(ButtonCount(document.get()), 0);
    }
  }
}

TEST_F(PlaceStartButtonTest, ListsThatWantNoButton) {
  static const struct {
    const char* name;
    std::string reply;
  } kCases[] = {
      {"inactive",
       R"({"result":{"inactivate":"1","fieldInfo":[{"fieldName":"name",)"
       R"("type":"text","attrName":"id","attrValue":"user"}]}})"},
      {"no result", R"({"other":1})"},
      {"failed fetch", ""},
      {"empty list of records", R"({"result":{"topField":"","fieldInfo":[]}})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    cache_.Clear();
    // An empty reply means the address gets no reply at all, a failed fetch.
    if (c.reply.empty()) {
      network_.RemoveReply(FieldListAddress(kSite));
    } else {
      network_.SetBody(FieldListAddress(kSite), c.reply);
    }
    ComPtr<IHtmlDocument> document = Load(kPage);
    // The table of an earlier placement stays untouched.
    Locate(document.get(), formfill_test::ListOf({formfill_test::Rec(
                               u"zip", u"text", u"id", u"user")}));
    EXPECT_EQ(Place(document.get()), 0);
    // The zip record survives, showing the table is not cleared when the list is rejected.
    EXPECT_TRUE(filler_.HasField(u"zip"));
    EXPECT_EQ(ButtonCount(document.get()), 0);
  }
  // A null document returns 0 before any fetch.
  EXPECT_EQ(filler_.PlaceStartButton(nullptr, kSite, kFresh), 0);
}

TEST_F(PlaceStartButtonTest, BannerPages) {
  static const struct {
    const char* name;
    const char* icon_type;
    int32_t number;
    bool through_cache;
    const char* banner;
    const char* position;
    int result_first;
    int banners_after_two;  // elements of class "bn" after two placements
    int buttons_after_two;
  } kCases[] = {
      {"cached banner without the id", "120", 120, true,
       "<div class='bn'>이벤트</div>", "", 1, 2, 0},
      {"fresh banner", "10000", 10000, false, "<div class='bn'>x</div>", "", 1,
       2, 0},
      {"negative number is fetched fresh", "-5", -5, false,
       "<div class='bn'>x</div>", "", 1, 2, 0},
      {"banner carrying the id is inserted once", "150", 150, true,
       "<div id='kyx_start_button' class='bn'>x</div>", "", 1, 1, 1},
      {"banner without the id and a position", "120", 120, true,
       "<div class='bn'>x</div>", R"("posX":"1px","posY":"2px",)", 0, 2, 0},
      {"failed banner fetch inserts nothing", "130", 130, true, nullptr, "", 1,
       0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    cache_.Clear();
    network_.ClearCalls();
    Serve(std::string(R"("iconType":")") + c.icon_type + "\"," + c.position);
    // The banner address comes from the service and the icon number; it gets the banner text or no
    // reply at all.
    const std::string banner_url = ToUtf8(BannerUrl(service_, c.number));
    if (c.banner) {
      network_.SetBody(banner_url, c.banner);
    } else {
      network_.RemoveReply(banner_url);
    }
    ComPtr<IHtmlDocument> document = Load(kPage);
    EXPECT_EQ(Place(document.get()), c.result_first);
    // The second placement's result is not checked; only the page and the calls after it are.
    Place(document.get());
    ComPtr<IHtmlElementCollection> all;
    document->get_all(&all);
    std::vector<ElementSummary> summaries;
    all->ReadSummaries({}, &summaries);
    int banners = 0;
    for (const ElementSummary& s : summaries) {
      banners += s.class_name.view() == u"bn" ? 1 : 0;
    }
    EXPECT_EQ(banners, c.banners_after_two);
    EXPECT_EQ(ButtonCount(document.get()), c.buttons_after_two);
    size_t cached_calls = 0, fresh_calls = 0;
    for (const NetworkCall& call : network_.Calls()) {
      if (call.request.url != banner_url) continue;
      // Downloads through the cache and fresh streams are told apart by call kind, counting only
      // calls to the banner address.
      cached_calls += call.kind == NetworkCall::Kind::kDownloadToCache;
      fresh_calls += call.kind == NetworkCall::Kind::kOpenStream;
    }
    if (c.through_cache) {
      EXPECT_GT(cached_calls, 0u);
    } else {
      EXPECT_EQ(cached_calls, 0u);
      EXPECT_GT(fresh_calls, 0u);
    }
  }
}

// The banner's bytes are UTF-8; an invalid sequence costs only itself.
TEST_F(PlaceStartButtonTest, BannerTextIsUtf8) {
  static const struct {
    int32_t number;
    const char* text;
    const char16_t* inner;
  } kCases[] = {
      {200, "참여하기", u"참여하기"},
      {201, "\xC2\xFC\xBF\xA9 참여", u"\uFFFD\uFFFD\uFFFD\uFFFD 참여"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.number);
    cache_.Clear();
    Serve("\"iconType\":\"" + std::to_string(c.number) + "\",");
    network_.SetBody(
        ToUtf8(BannerUrl(service_, c.number)),
        std::string("<div id='kyx_start_button'>") + c.text + "</div>");
    ComPtr<IHtmlDocument> document = Load(kPage);
    EXPECT_EQ(Place(document.get()), 1);
    Bstr inner;
    // The banner carries the button's id, so its inner text is read back through that id.
    ById(document.get(), kStartButtonId)->get_innerHTML(&inner);
    EXPECT_EQ(inner.str(), c.inner);
  }
}

TEST_F(PlaceStartButtonTest, NewDocumentReplacesTheFillersDocument) {
  Serve("");
  ComPtr<IHtmlDocument> first = Load(kPage);
  Place(first.get());
  ComPtr<IHtmlDocument> second = Load(kPage);
  // A second page of the same layout still gets its button, so nothing from the first page blocks
  // it.
  EXPECT_EQ(Place(second.get()), 1);
  EXPECT_EQ(filler_.document(), second.get());
  // The field table now points into the second page, showing it was rebuilt for the new document.
  EXPECT_TRUE(IsSameObject(filler_.FirstElement(u"name").get(),
                           ById(second.get(), u"user").get()));
}

}  // namespace
}  // namespace corvane
