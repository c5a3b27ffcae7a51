/*
 * Tests the start icon bar against an in-memory page. Each case loads one login page under a URL
 * that picks a site row from the fixture's table, runs the controller's match and field search,
 * and then calls InsertStartIcon or ShowStartIcon. Placement is read back as the block's parent
 * and child index, and position as its style posLeft and posTop. Reports are read as the send
 * calls the in-memory network records after statistics_.Drain(). Separate tests check the template
 * chosen from flags alone, the outer style of each template's markup, and that each embedded PNG
 * matches its stated size.
 */
#include "signin/start_icon_bar.h"

#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/page/memory_document.h"
#include "platform/memory/page/memory_element.h"
#include "platform/memory/page/memory_page.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "signin/site_table_data.h"
#include "signin/start_icon_images.h"
#include "signin/vey_lumeno_interfaces.h"

namespace corvane {
namespace {

// The login page of every case: the id input sits in #wrap after a label;
// #top carries a class word that only begins with "login_area"; #anchor_box
// carries it among other words; #logo is an image (no content).
constexpr char kLoginPage[] = R"(<html><body>
<div id='top' class='login_area_x'>
 <form id='login_form'>
  <div id='wrap'><span id='label'>ID</span><input type='text' id='userid' name='userid'><input type='password' id='passwd' name='passwd'></div>
 </form>
</div>
<div id='anchor_box' class='box login_area wide'><p id='note'>x</p></div>
<div id='logo_box'><img id='logo' src='logo.png'></div>
</body></html>)";

// Geometry of the id input in most cases.
constexpr ElementGeometry kIdGeometry{100, 50, 150, 41, {}, 0, 0, 0};

// Builds a table row whose channel code is "ZZ7", then the key's character at index 5, then
// "000000"; for "icon-a-flag1.com" index 5 is 'a', giving the ZZ7a000000 the report test looks
// for. Panel offsets default to kUnsetPanelOffset, so only rows that pass x or y replace the
// computed position.
SiteEntry Row(const char16_t* key, uint32_t flags, const char16_t* anchor = u"",
              int32_t x = kUnsetPanelOffset, int32_t y = kUnsetPanelOffset) {
  SiteEntry entry;
  entry.channel_code = u"ZZ7";
  entry.channel_code += key[5];  // a code per row
  entry.channel_code += u"000000";
  entry.url_key = key;
  entry.ctg_code = u"7";
  entry.flags = flags;
  entry.anchor_id = anchor;
  entry.panel_offset_x = x;
  entry.panel_offset_y = y;
  return entry;
}

// Reads an attribute as text, with sentinels the expectations compare against: "<fail>" for a null
// element or a failed call, "<null>" when the attribute is absent, as for the DIV close control's
// href.
std::u16string Text(IHtmlElement* element, std::u16string_view attribute) {
  Bstr value;
  if (!element || Failed(element->getAttribute(attribute, &value))) {
    return u"<fail>";
  }
  return value.is_null() ? u"<null>" : value.str();
}

// Lowers only ASCII capitals, which is enough to compare tag names whatever case the page model
// reports them in.
std::u16string AsciiLowerForTest(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
  }
  return text;
}

// Names an element by its id, or by its lower-cased tag when the id is empty; this is how the
// body, which has no id, shows up as "body[0]".
std::u16string IdOrTag(IHtmlElement* element) {
  Bstr id;
  element->get_id(&id);
  if (!id.str().empty()) return id.str();
  Bstr tag;
  element->get_tagName(&tag);
  return AsciiLowerForTest(tag.str());
}

// One site table serves every case: each row's URL key selects the flag combination under test,
// and its anchor names an element of kLoginPage (#anchor_box exists, "nowhere" does not, #logo is
// an image).
class StartIconBarTest : public ::testing::Test {
 protected:
  // loop_ is built from clock_, so clock_ must stay declared before it; rows a to q cover 0x100001
  // (hidden), 0x21 and 0x41 (anchor by id or class word), 0x11 and 0x31 (move to the parent), 0x4
  // (floating panel) and panel offsets.
  StartIconBarTest() : loop_(clock_) {
    table_.Insert(Row(u"icon-a-flag1.com", 0x1));
    table_.Insert(Row(u"icon-b-small.com", 0x2));
    table_.Insert(Row(u"icon-c-block.com", 0x100));
    table_.Insert(Row(u"icon-d-noflags.com", 0x0));
    table_.Insert(Row(u"icon-e-mixed.com", 0x103));
    table_.Insert(Row(u"icon-f-smallblock.com", 0x102));
    table_.Insert(Row(u"icon-g-hidden.com", 0x100001));
    table_.Insert(Row(u"icon-h-byid.com", 0x21, u"anchor_box"));
    table_.Insert(Row(u"icon-i-byidmissing.com", 0x21, u"nowhere"));
    table_.Insert(Row(u"icon-j-byclass.com", 0x41, u"login_area"));
    table_.Insert(Row(u"icon-k-parent.com", 0x11));
    table_.Insert(Row(u"icon-l-offsets.com", 0x1, u"", 60, 42));
    table_.Insert(Row(u"icon-m-byidparent.com", 0x31, u"anchor_box"));
    table_.Insert(Row(u"icon-n-voidanchor.com", 0x21, u"logo"));
    table_.Insert(Row(u"icon-o-panel.com", 0x4));
    table_.Insert(Row(u"icon-p-classprefix.com", 0x41, u"login_are"));
    table_.Insert(Row(u"icon-q-offsetx.com", 0x2, u"", 5));
  }

  // Loads the login page at `url`, matches it and finds its inputs.
  ComPtr<IHtmlDocument> Load(std::u16string url,
                             const ElementGeometry& id_geometry = kIdGeometry) {
    // Each Load replaces page_ and controller_; a document kept from an earlier Load in the same
    // test stays alive through its own ComPtr.
    page_ = MemoryPage::Create(loop_, std::move(url), kLoginPage,
                               DocumentOptions{});
    ComPtr<IHtmlDocument> document(page_->Document());
    // The id input gets the requested geometry, and #logo_box gets offsets 7, 9, which only the
    // void-anchor case reads.
    SetGeometry(document, u"userid", id_geometry);
    SetGeometry(document, u"logo_box", {7, 9, 300, 60, {}, 0, 0, 0});
    // A fresh controller per load; MatchPage must return 1 and the field search must succeed, or
    // the placement expectations that follow would test nothing.
    controller_ = std::make_unique<LoginFieldController>(table_);
    EXPECT_EQ(controller_->MatchPage(document.get()), 1);
    EXPECT_TRUE(controller_->FindLoginFields(document.get(), nullptr, nullptr));
    return document;
  }

  static ComPtr<IHtmlElement> ById(const ComPtr<IHtmlDocument>& document,
                                   std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    document->getElementById(id, &element);
    return element;
  }

  static void SetGeometry(const ComPtr<IHtmlDocument>& document,
                          std::u16string_view id,
                          const ElementGeometry& geometry) {
    ComPtr<IHtmlElement> element = ById(document, id);
    ASSERT_TRUE(element);
    // The cast relies on the in-memory page handing out CMemoryElement objects; ASSERT_TRUE here
    // leaves only this helper, not the calling test.
    static_cast<CMemoryElement*>(element.get())->SetGeometry(geometry);
  }

  // Where the block is: "<parent>[<index among its children>]", or
  // "absent".
  static std::string Where(const ComPtr<IHtmlDocument>& document) {
    // Returns "absent" when no element has the block's id; otherwise it finds the block among its
    // parent's children by COM identity, so a block inserted before #userid reads "wrap[1]", after
    // the label span.
    ComPtr<IHtmlElement> block = ById(document, kStartIconBarId);
    if (!block) return "absent";
    ComPtr<IHtmlElement> parent;
    block->get_parentElement(&parent);
    if (!parent) return "no parent";
    ComPtr<IHtmlElementCollection> children;
    parent->get_children(&children);
    int32_t length = 0;
    children->get_length(&length);
    for (int32_t i = 0; i < length; ++i) {
      ComPtr<IHtmlElement> child;
      children->item(i, &child);
      if (IsSameObject(child, block)) {
        return ToUtf8(IdOrTag(parent.get())) + "[" + std::to_string(i) + "]";
      }
    }
    return "not a child";
  }

  // Truncates posLeft and posTop to int, so "189,85" means left 189 and top 85.
  static std::string Position(const ComPtr<IHtmlDocument>& document) {
    ComPtr<IHtmlElement> block = ById(document, kStartIconBarId);
    if (!block) return "absent";
    ComPtr<IHtmlStyle> style;
    block->get_style(&style);
    double left = 0, top = 0;
    style->get_posLeft(&left);
    style->get_posTop(&top);
    return std::to_string(static_cast<int>(left)) + "," +
           std::to_string(static_cast<int>(top));
  }

  // Counts every element that carries the block's id, not just the one getElementById returns, so
  // a second insertion would show as 2.
  static int BlockCount(const ComPtr<IHtmlDocument>& document) {
    ComPtr<IHtmlElementCollection> all;
    document->get_all(&all);
    std::vector<ElementSummary> summaries;
    all->ReadSummaries({}, &summaries);
    int count = 0;
    for (const ElementSummary& s : summaries) {
      if (s.id.str() == kStartIconBarId) ++count;
    }
    return count;
  }

  // Drains statistics_ first so queued reports reach network_, then keeps only the URLs of send
  // calls.
  std::vector<std::string> SentStatistics() {
    statistics_.Drain();
    std::vector<std::string> urls;
    for (const NetworkCall& call : network_.Calls()) {
      if (call.kind == NetworkCall::Kind::kSend) {
        urls.push_back(call.request.url);
      }
    }
    return urls;
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_;
  SiteTable table_;
  std::shared_ptr<MemoryPage> page_;
  std::unique_ptr<LoginFieldController> controller_;

  MemoryNetwork network_;
  // service_ and then statistics_ are constructed from the members declared above them, so those
  // members must keep their place in the declaration order.
  ServiceContext service_{network_, clock_, "https://service.example.test", "",
                          ""};
  MemorySettingsStore store_;
  FakeUuidSource uuids_;
  SigninSettings settings_;
  // Tests switch reporting by writing settings_.log_enable directly.
  UsageStatistics statistics_{service_, store_, uuids_, settings_};
};

// Checks StartIconTemplateFor on bare entries. 0x1 beats 0x2 and 0x100 (0x3 and 0x101 give the
// link-close template), and 0x2 beats 0x100 (0x102 is small). 0x4 leaves the template unchanged,
// and 0x100000 yields nullopt whatever else is set.
TEST_F(StartIconBarTest, TemplateFollowsTheRowFlags) {
  static const struct {
    bool has_entry;
    uint32_t flags;
    std::optional<StartIconTemplate> expected;
  } kCases[] = {
      {false, 0, StartIconTemplate::kLargeLinkClose},
      {true, 0x0, StartIconTemplate::kLargeLinkClose},
      {true, 0x1, StartIconTemplate::kLargeLinkClose},
      {true, 0x4, StartIconTemplate::kLargeLinkClose},
      {true, 0x2, StartIconTemplate::kSmall},
      {true, 0x100, StartIconTemplate::kLargeBlockClose},
      {true, 0x3, StartIconTemplate::kLargeLinkClose},
      {true, 0x101, StartIconTemplate::kLargeLinkClose},
      {true, 0x102, StartIconTemplate::kSmall},
      {true, 0x100000, std::nullopt},
      {true, 0x100102, std::nullopt},
  };
  for (const auto& c : kCases) {
    SiteEntry entry;
    entry.flags = c.flags;
    EXPECT_EQ(StartIconTemplateFor(c.has_entry ? &entry : nullptr), c.expected)
        << "flags 0x" << std::hex << c.flags << " entry " << c.has_entry;
  }
}

// With the id input at 100, 50 and sized 150 x 41, the large template's expected 189,85 is 150 +
// 100 - 61 and 41 + 50 - 6. The small template's 216,54 is 150 + 100 - 34 and 50 + 4.
TEST_F(StartIconBarTest, PlacesTheBlockAtTheRowsAnchorAndPosition) {
  static const struct {
    const char16_t* url;
    const char* where;
    const char* position;
    const char* start_alt_style;  // style of the start image
    const char* close_tag;        // "" when the template has none
  } kCases[] = {
      // No row: the fallback domain, large template before the id input.
      {u"https://www.fictional-videotube.tv/login", "wrap[1]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      {u"https://www.icon-a-flag1.com/", "wrap[1]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      // Small: (41 - 32) / 2 is 4 in whole pixels.
      {u"https://www.icon-b-small.com/", "wrap[1]", "216,54",
       "position:absolute;z-index:999999;", ""},
      {u"https://www.icon-c-block.com/", "wrap[1]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "div"},
      {u"https://www.icon-d-noflags.com/", "wrap[1]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      {u"https://www.icon-e-mixed.com/", "wrap[1]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      {u"https://www.icon-f-smallblock.com/", "wrap[1]", "216,54",
       "position:absolute;z-index:999999;", ""},
      // 0x21: inside the anchor element, first.
      {u"https://www.icon-h-byid.com/", "anchor_box[0]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      // 0x21 with an anchor id that is not on the page: before the input.
      {u"https://www.icon-i-byidmissing.com/", "wrap[1]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      // 0x41: the whole class word, not #top's "login_area_x".
      {u"https://www.icon-j-byclass.com/", "anchor_box[0]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      // A class word that merely begins with the anchor text is no anchor.
      {u"https://www.icon-p-classprefix.com/", "wrap[1]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      // 0x11: before the id input's parent.
      {u"https://www.icon-k-parent.com/", "login_form[0]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      // 0x31: inside the anchor's parent (the body), first.
      {u"https://www.icon-m-byidparent.com/", "body[0]", "189,85",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      // Panel offsets replace the computed position.
      {u"https://www.icon-l-offsets.com/", "wrap[1]", "60,42",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
      {u"https://www.icon-q-offsetx.com/", "wrap[1]", "5,54",
       "position:absolute;z-index:999999;", ""},
      // An image cannot hold the block: it goes first into the image's
      // parent, positioned from that parent's offsets (7, 9).
      {u"https://www.icon-n-voidanchor.com/", "logo_box[0]", "96,44",
       "position:absolute; top:0px; left:0px; z-index:999999;", "a"},
  };
  // Each case reloads the page, so a block from an earlier case cannot affect Where.
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.url));
    ComPtr<IHtmlDocument> document = Load(c.url);
    EXPECT_EQ(InsertStartIcon(document.get(), *controller_, nullptr), 1);
    EXPECT_EQ(Where(document), c.where);
    EXPECT_EQ(Position(document), c.position);

    ComPtr<IHtmlElement> block = ById(document, kStartIconBarId);
    ASSERT_TRUE(block);
    ComPtr<IHtmlElementCollection> children;
    block->get_children(&children);
    int32_t count = 0;
    children->get_length(&count);
    // A template with a close control has it as the first child and the start image last; the
    // small template has only the image.
    const bool has_close = c.close_tag[0] != '\0';
    ASSERT_EQ(count, has_close ? 2 : 1);
    ComPtr<IHtmlElement> start;
    // count - 1 selects the start image in both layouts.
    children->item(count - 1, &start);
    EXPECT_EQ(ToUtf8(Text(start.get(), u"style")), c.start_alt_style);
    EXPECT_EQ(Text(start.get(), u"alt"), u"휴대폰번호로 로그인");
    // The onclick calls the published script object inside try/catch and hides the block either
    // way, so a page without the object still loses the block on click.
    EXPECT_EQ(Text(start.get(), u"onclick"),
              u"try {dralobho.StartClient(document);} catch(e) {} "
              u"jov_start_button.style.display = 'none'; return;");
    if (has_close) {
      ComPtr<IHtmlElement> close;
      children->item(0, &close);
      Bstr tag;
      close->get_tagName(&tag);
      EXPECT_EQ(ToUtf8(AsciiLowerForTest(tag.str())), c.close_tag);
      EXPECT_EQ(Text(close.get(), u"style"),
                u"position:absolute; z-index:1000000;top:5px; right:0px; "
                u"border:0px;");
      EXPECT_EQ(Text(close.get(), u"onclick"),
                u"try {dralobho.CloseIconBar(document);} catch(e) {} "
                u"jov_start_button.style.display = 'none'; return;");
      // Only the A close control carries href "#"; the DIV one has no href attribute, which Text
      // reports as "<null>".
      EXPECT_EQ(Text(close.get(), u"href"),
                std::string(c.close_tag) == "a" ? u"#" : u"<null>");
      ComPtr<IHtmlElementCollection> inner;
      close->get_children(&inner);
      ComPtr<IHtmlElement> close_image;
      inner->item(0, &close_image);
      EXPECT_EQ(Text(close_image.get(), u"alt"), u"닫기");
      EXPECT_EQ(Text(close_image.get(), u"style"), u"border:0px;");
      // The close control's HTML comment is no element child, so it is looked for in the block's
      // innerHTML.
      Bstr markup;
      block->get_innerHTML(&markup);
      EXPECT_NE(markup.str().find(u"<!--닫기버튼-->"), std::u16string::npos);
    }
  }
}

// Inserts each template's markup by itself into a plain page, with no site row or controller, to
// read the outer block's width, height and z-index; the two large templates share one outer style.
TEST_F(StartIconBarTest, OuterBlockStyleBySize) {
  static const struct {
    StartIconTemplate which;
    const char16_t* style;
  } kCases[] = {
      {StartIconTemplate::kLargeLinkClose,
       u"width:156px; height:36px; position:absolute; z-index:999998;"},
      {StartIconTemplate::kLargeBlockClose,
       u"width:156px; height:36px; position:absolute; z-index:999998;"},
      {StartIconTemplate::kSmall,
       u"width:32px; height:32px; position:absolute; z-index:999998;"},
  };
  for (const auto& c : kCases) {
    auto page = MemoryPage::Create(loop_, u"https://x.example.test/",
                                   "<html><body><p id='p'></p></body></html>",
                                   DocumentOptions{});
    ComPtr<IHtmlDocument> document(page->Document());
    ASSERT_TRUE(Succeeded(
        ById(document, u"p")
            ->insertAdjacentHTML(u"beforebegin", StartIconMarkup(c.which))));
    EXPECT_EQ(Text(ById(document, kStartIconBarId).get(), u"style"), c.style);
  }
}

// Row 0x100001 carries the no-start-icon flag, so nothing is inserted. A controller that never
// searched fields and a null document also return 0, and none of the three sends a report.
TEST_F(StartIconBarTest, NoBlockForHiddenRowsOrWithoutInputs) {
  ComPtr<IHtmlDocument> document = Load(u"https://www.icon-g-hidden.com/");
  EXPECT_EQ(InsertStartIcon(document.get(), *controller_, &statistics_), 0);
  EXPECT_EQ(Where(document), "absent");

  LoginFieldController unsearched(table_);
  EXPECT_EQ(InsertStartIcon(document.get(), unsearched, &statistics_), 0);
  EXPECT_EQ(InsertStartIcon(nullptr, *controller_, &statistics_), 0);
  EXPECT_TRUE(SentStatistics().empty());
}

// Between runs the id input becomes 100 x 30 at 10, 20. The second run finds the existing block
// and moves it to 100 + 10 - 61 = 49 and 30 + 20 - 6 = 44, without inserting a second block or
// reporting again.
TEST_F(StartIconBarTest, SecondRunMovesTheBlockAndReportsOnce) {
  ComPtr<IHtmlDocument> document = Load(u"https://www.icon-a-flag1.com/");
  // A typed password must never reach a report.
  ComPtr<IHtmlElement> password = ById(document, u"passwd");
  // A password value is put on the page so that the report URL can be searched for it.
  password->setAttribute(u"value", u"pw-Secret-42");

  EXPECT_EQ(InsertStartIcon(document.get(), *controller_, &statistics_), 1);
  EXPECT_EQ(Position(document), "189,85");
  SetGeometry(document, u"userid", {10, 20, 100, 30, {}, 0, 0, 0});
  EXPECT_EQ(InsertStartIcon(document.get(), *controller_, &statistics_), 1);
  EXPECT_EQ(BlockCount(document), 1);
  EXPECT_EQ(Position(document), "49,44");

  const std::vector<std::string> sent = SentStatistics();
  ASSERT_EQ(sent.size(), 1u);
  // ZZ7a000000 is Row's channel code for icon-a-flag1.com, and event 1 is the report for an
  // inserted block.
  EXPECT_NE(sent[0].find("channelCode=ZZ7a000000&eventType=1&id="),
            std::string::npos)
      << sent[0];
  EXPECT_EQ(sent[0].find("pw-Secret-42"), std::string::npos);
}

TEST_F(StartIconBarTest, ZeroSizedInputCountsAsTheDefaultSize) {
  ComPtr<IHtmlDocument> document =
      Load(u"https://www.icon-a-flag1.com/", {100, 50, 0, 0, {}, 0, 0, 0});
  // Width and height 0 are below 1, so the position is computed as if the input were 206 x 36.
  EXPECT_EQ(InsertStartIcon(document.get(), *controller_, nullptr), 1);
  // 206 + 100 - 61, 36 + 50 - 6.
  EXPECT_EQ(Position(document), "245,80");
}

// A page without a row reports nothing even with statistics given. A row loaded while log_enable
// is 0 gets the block but no report, and only the row loaded while it is 1 reports once.
TEST_F(StartIconBarTest, EventOneOnlyForRowsWhileEnabled) {
  ComPtr<IHtmlDocument> no_row =
      Load(u"https://www.fictional-videotube.tv/login");
  EXPECT_EQ(InsertStartIcon(no_row.get(), *controller_, &statistics_), 1);
  EXPECT_TRUE(SentStatistics().empty());

  settings_.log_enable = 0;
  ComPtr<IHtmlDocument> disabled = Load(u"https://www.icon-b-small.com/");
  EXPECT_EQ(InsertStartIcon(disabled.get(), *controller_, &statistics_), 1);
  EXPECT_TRUE(SentStatistics().empty());

  settings_.log_enable = 1;
  ComPtr<IHtmlDocument> enabled = Load(u"https://www.icon-c-block.com/");
  EXPECT_EQ(InsertStartIcon(enabled.get(), *controller_, &statistics_), 1);
  EXPECT_EQ(SentStatistics().size(), 1u);
}

// A stand-in for the page's script object.
class FakeScriptObject : public ComClass<FakeScriptObject, IDispatch> {
 public:
  // Rejects every name and every call; the tests only compare the published object's identity and
  // never call it.
  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

// Looks the window property up with GetDispID flags 0, so a name that was never made gives nullptr
// instead of being created; the value is then fetched with a property-get.
ComPtr<IDispatch> PublishedObject(const ComPtr<IHtmlDocument>& document) {
  ComPtr<IHtmlWindow> window;
  document->get_parentWindow(&window);
  ComPtr<IDispatchEx> expando = window.As<IDispatchEx>();
  DISPID id = DISPID_UNKNOWN;
  if (!expando || Failed(expando->GetDispID(kVeyScriptObjectName, 0, &id))) {
    return nullptr;
  }
  Variant value;
  if (Failed(expando->Invoke(id, DISPATCH_PROPERTYGET, {}, &value))) {
    return nullptr;
  }
  return value.AsDispatch();
}

// Row a (0x1) is inline, so the object is published and the block placed. Row o (0x4) is the
// floating panel: neither happens and the result is 0. Publishing null gives S_FALSE, yet
// ShowStartIcon still places the block.
TEST_F(StartIconBarTest, ShowStartIconPublishesAndPlacesForInlineRows) {
  auto script = MakeComObject<FakeScriptObject>();
  ComPtr<IDispatch> object(script.get());

  ComPtr<IHtmlDocument> inline_page = Load(u"https://www.icon-a-flag1.com/");
  EXPECT_EQ(ShowStartIcon(inline_page.get(), *controller_, object, nullptr), 1);
  EXPECT_TRUE(IsSameObject(PublishedObject(inline_page), object));
  EXPECT_EQ(Where(inline_page), "wrap[1]");

  // Floating-panel rows get neither the object nor the block.
  ComPtr<IHtmlDocument> panel_page = Load(u"https://www.icon-o-panel.com/");
  EXPECT_EQ(ShowStartIcon(panel_page.get(), *controller_, object, nullptr), 0);
  EXPECT_FALSE(PublishedObject(panel_page));
  EXPECT_EQ(Where(panel_page), "absent");

  // Without an object to publish the block still goes in.
  ComPtr<IHtmlDocument> bare = Load(u"https://www.icon-c-block.com/");
  EXPECT_EQ(ExposeScriptObject(bare.get(), nullptr), S_FALSE);
  EXPECT_EQ(ShowStartIcon(bare.get(), *controller_, nullptr, nullptr), 1);
  EXPECT_EQ(Where(bare), "wrap[1]");
}

// The images carry the sizes the templates state: PNG header width,
// height and colour type.
std::string DecodeBase64(const char* text) {
  // Decodes standard base64 up to the first '=' or the end, returning "" on any other character.
  // Each character adds 6 bits and a byte is emitted whenever 8 are pending, so four characters
  // yield three bytes and two yield one, with 4 bits left over and dropped.
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char* p = text; *p && *p != '='; ++p) {
    const size_t v = kAlphabet.find(*p);
    if (v == std::string::npos) return "";
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// Reads four bytes, most significant first. Each char goes through uint8_t so that bytes above
// 0x7F do not sign-extend into the upper bits.
uint32_t BigEndian(const std::string& bytes, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// Checks each embedded image against the PNG layout: signature in bytes 0 to 7, chunk type IHDR at
// 12, width at 16, height at 20, bit depth at 24 and colour type at 25. It also checks that the
// image record's width and height agree with the header.
TEST(StartIconImagesTest, PngHeadersMatchTheStatedSizes) {
  static const struct {
    const char* name;
    const StartIconImage* image;
    uint32_t width, height;
    int color_type;  // 6 RGBA, 2 RGB
  } kCases[] = {
      {"close", &kStartIconCloseImage, 15, 25, 6},
      {"large", &kStartIconLargeImage, 156, 36, 6},
      {"small", &kStartIconSmallImage, 32, 32, 6},
      {"panel", &kFloatingPanelBitmap, 148, 36, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string png = DecodeBase64(c.image->base64_png);
    // Signature, chunk length, type, 13 data bytes and checksum make 33 bytes, so every offset
    // read below lies inside the decoded data.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), c.width);
    EXPECT_EQ(BigEndian(png, 20), c.height);
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], c.color_type);
    EXPECT_EQ(static_cast<uint32_t>(c.image->width), c.width);
    EXPECT_EQ(static_cast<uint32_t>(c.image->height), c.height);
  }
  // The panel bitmap is the RGB image (colour type 2), and three 8-bit channels make its 24 bits
  // per pixel.
  EXPECT_EQ(kFloatingPanelBitmap.bits_per_pixel, 24);
}

}  // namespace
}  // namespace corvane
