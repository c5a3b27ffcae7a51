/*
 * Exercises the controller that matches a page's address against a site table and then searches
 * that page's document for a user-id input and a password input. Each test builds in-memory pages
 * on a virtual clock and message loop and makes a fresh controller over the fixture's shared
 * table. Tests call MatchPage before FindLoginFields, the predicates or PrepareFields, because the
 * row and key the match picks decide which names count and whether a search runs at all. The
 * fixture loads the built-in rows plus one bare-host row. Some tests insert rows between matches,
 * and the controller reads the table at match time, so a later match sees them.
 */
#include "signin/login_field_controller.h"

#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/page/memory_document.h"
#include "platform/memory/page/memory_page.h"
#include "platform/testing/page/tab_driver.h"
#include "signin/site_table_data.h"

namespace corvane {
namespace {

// A document whose address cannot be read.
class UrlFailingDocument : public ComClass<UrlFailingDocument, IHtmlDocument> {
 public:
  // Every member answers E_FAIL, so the controller can read nothing from this document, not even
  // its URL; the test below expects MatchPage to return 0 for it.
  HRESULT get_URL(Bstr*) override { return E_FAIL; }
  HRESULT get_parentWindow(ComPtr<IHtmlWindow>*) override { return E_FAIL; }
  HRESULT get_title(Bstr*) override { return E_FAIL; }
  HRESULT get_readyState(Bstr*) override { return E_FAIL; }
  HRESULT get_all(ComPtr<IHtmlElementCollection>*) override { return E_FAIL; }
  HRESULT get_body(ComPtr<IHtmlElement>*) override { return E_FAIL; }
  HRESULT get_forms(ComPtr<IHtmlElementCollection>*) override { return E_FAIL; }
  HRESULT getElementById(std::u16string_view, ComPtr<IHtmlElement>*) override {
    return E_FAIL;
  }
  HRESULT get_activeElement(ComPtr<IHtmlElement>*) override { return E_FAIL; }
  HRESULT Advise(IHtmlDocumentEvents*, uint32_t*) override { return E_FAIL; }
  HRESULT Unadvise(uint32_t) override { return E_FAIL; }
};

// The result of get_id is ignored. A null element gives "(none)", so a missing input still yields
// a text that the "idId/pwId" strings can compare.
std::string IdOf(const ComPtr<IHtmlElement>& element) {
  if (!element) return "(none)";
  Bstr id;
  element->get_id(&id);
  return ToUtf8(id.view());
}

// Addresses of the made-up sites of the built-in table.
constexpr char16_t kPortalA[] = u"https://www.fictional-portal-a.com/login";
// Unlike kPortalA, this address has a row with known field names, so the generic word lists never
// apply there; KnownNamesOfTheRow and PredicatesOnSingleElements rely on that.
constexpr char16_t kSocial[] = u"https://www.fictional-social.com/";

class LoginFieldControllerTest : public ::testing::Test {
 protected:
  // loop_ is built from clock_, which works only because clock_ is declared before loop_ and is
  // therefore constructed first.
  LoginFieldControllerTest() : loop_(clock_) {
    for (SiteEntry& entry : MakeBuiltinSiteEntries()) {
      table_.Insert(std::move(entry));
    }
    // A row keyed by a bare host, as the channel list may bring one.
    SiteEntry host_row;
    host_row.channel_code = u"ZZ90000000";
    // Stored without scheme or path, this key can only be hit when the host itself is looked up.
    // It takes precedence over the built-in row keyed by the registrable domain, as the group-2
    // case expects.
    host_row.url_key = u"m.fictional-market-2.com";
    host_row.ctg_code = u"90";
    table_.Insert(host_row);
  }

  // Builds an in-memory page at the given address from the HTML, running on the fixture's loop,
  // and returns that page's document.
  ComPtr<IHtmlDocument> Page(std::u16string url, std::string_view html) {
    auto page =
        MemoryPage::Create(loop_, std::move(url), html, DocumentOptions{});
    return ComPtr<IHtmlDocument>(page->Document());
  }

  ComPtr<IHtmlElement> ById(const ComPtr<IHtmlDocument>& document,
                            std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    // The HRESULT is ignored: an id that is not present leaves the element null, and the callers
    // test for that.
    document->getElementById(id, &element);
    return element;
  }

  // Matches and searches a page; "idId/pwId" of the inputs found, or
  // "none".
  std::string Find(LoginFieldController& controller,
                   const ComPtr<IHtmlDocument>& document) {
    // EXPECT rather than ASSERT: a failed match is recorded, but the search still runs, so one
    // case reports both problems.
    EXPECT_EQ(controller.MatchPage(document.get()), 1);
    if (!controller.FindLoginFields(document.get(), nullptr, nullptr)) {
      return "none";
    }
    // Read only after a successful search. The ids of the two stored inputs give the "u/p" shape
    // that the case tables compare against.
    return IdOf(controller.id_element()) + "/" + IdOf(controller.pw_element());
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_;
  SiteTable table_;
};

TEST_F(LoginFieldControllerTest, MatchingByGroupsAndFallback) {
  static const struct {
    const char16_t* url;
    bool matched;
    const char16_t* code;  // null: no entry
    const char16_t* key;
  } kCases[] = {
      // Group 1: host and path, query dropped, any letter case.
      {u"http://login.fictional-portal-b.com/accounts/loginform.do?r=1", true,
       u"ZZ02000000", u"login.fictional-portal-b.com/accounts/loginform.do"},
      {u"HTTPS://LOGIN.Fictional-Portal-B.com/Accounts/LoginForm.do", true,
       u"ZZ02000000", u"login.fictional-portal-b.com/accounts/loginform.do"},
      // Group 2: the host.
      {u"https://m.fictional-market-2.com/cart", true, u"ZZ90000000",
       u"m.fictional-market-2.com"},
      // Group 4: the registrable domain.
      {u"http://login.fictional-portal-b.com/other.do", true, u"ZZ02000000",
       u"fictional-portal-b.com"},
      {u"http://a.b.fictional-portal-c.co.kr/", true, u"ZZ03000000",
       u"fictional-portal-c.co.kr"},
      // A port keeps host and path rows away; the domain row still matches.
      {u"http://login.fictional-portal-b.com:8080/accounts/loginform.do", true,
       u"ZZ02000000", u"fictional-portal-b.com"},
      {u"http://m.fictional-market-2.com:81/", true, u"ZZ06000000",
       u"fictional-market-2.com"},
      // Unknown site: unmatched, keyed by its domain.
      {u"https://www.fictional-unknown.net/login", false, nullptr,
       u"fictional-unknown.net"},
      // The fallback domain without a pattern match: matched, no row.
      {u"http://www.fictional-videotube.tv/watch?v=1", true, nullptr,
       u"fictional-videotube.tv"},
      {u"http://FICTIONAL-VIDEOTUBE.TV", true, nullptr,
       u"fictional-videotube.tv"},
      // No slash after the host, other schemes: unmatched, nothing kept.
      {u"http://www.fictional-portal-a.com", false, nullptr, u""},
      {u"ftp://www.fictional-portal-a.com/", false, nullptr, u""},
  };
  // A fresh controller per case keeps the address, row and key remembered from one case out of the
  // next.
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.url));
    LoginFieldController controller(table_);
    ComPtr<IHtmlDocument> document = Page(c.url, "<body></body>");
    // MatchPage returns 1 whenever the address could be read, matched or not. The outcome itself
    // is in matched(), entry() and matched_key().
    EXPECT_EQ(controller.MatchPage(document.get()), 1);
    EXPECT_EQ(controller.matched(), c.matched);
    // A null code means no row: either an unknown site, or the fallback domain, which counts as
    // matched without one.
    if (c.code == nullptr) {
      EXPECT_EQ(controller.entry(), nullptr);
    } else {
      ASSERT_NE(controller.entry(), nullptr);
      EXPECT_EQ(controller.entry()->channel_code, c.code);
    }
    // The key is the text that decided the lookup, for example host plus lowercased path with the
    // query dropped, or the bare registrable domain. Addresses refused outright, such as one with
    // no slash after the host or a non-http scheme, leave it empty.
    EXPECT_EQ(controller.matched_key(), c.key);
  }
}

// Before any match the offsets hold the kUnsetPanelOffset marker. Matching the portal's group-1
// row loads the offsets stored on that row, which are 155 and 35.
TEST_F(LoginFieldControllerTest, PanelOffsetsFollowTheRow) {
  LoginFieldController controller(table_);
  EXPECT_EQ(controller.panel_offset_x(), kUnsetPanelOffset);
  controller.MatchPage(
      Page(u"http://login.fictional-portal-b.com/accounts/loginform.do",
           "<body></body>")
          .get());
  EXPECT_EQ(controller.panel_offset_x(), 155);
  EXPECT_EQ(controller.panel_offset_y(), 35);
}

TEST_F(LoginFieldControllerTest, FallbackDomainTakesARowStoredUnderIt) {
  SiteEntry row;
  row.channel_code = u"ZZ91000000";
  // Keyed by the fallback domain itself, this row is found by the domain lookup, so entry() is no
  // longer null, unlike the fallback cases in the matching table.
  row.url_key = std::u16string(FallbackDomain());
  table_.Insert(row);
  LoginFieldController controller(table_);
  controller.MatchPage(Page(u"http://fictional-videotube.tv", "").get());
  EXPECT_TRUE(controller.matched());
  ASSERT_NE(controller.entry(), nullptr);
  EXPECT_EQ(controller.entry()->channel_code, u"ZZ91000000");
}

// The first match misses and remembers the address lowercased. The second call differs only in
// letter case, so it counts as a repeat and the new row is never consulted. The third adds a
// query, counts as a new address, and so finds the row.
TEST_F(LoginFieldControllerTest, SameAddressAgainChangesNothing) {
  LoginFieldController controller(table_);
  controller.MatchPage(
      Page(u"https://www.fictional-newshop.com/login", "").get());
  EXPECT_FALSE(controller.matched());
  // The site becomes known; the same address (in another letter case) is
  // not looked up again.
  SiteEntry row;
  row.channel_code = u"ZZ92000000";
  row.url_key = u"fictional-newshop.com";
  table_.Insert(row);
  controller.MatchPage(
      Page(u"https://WWW.fictional-newshop.com/LOGIN", "").get());
  EXPECT_FALSE(controller.matched());
  // Both calls share this lowercased form, which is why the second one was taken as the same
  // address.
  EXPECT_EQ(controller.last_url(), u"https://www.fictional-newshop.com/login");
  controller.MatchPage(
      Page(u"https://www.fictional-newshop.com/login?again", "").get());
  EXPECT_TRUE(controller.matched());
}

TEST_F(LoginFieldControllerTest, UnmatchedAddressKeepsThePreviousRowAndKey) {
  LoginFieldController controller(table_);
  controller.MatchPage(Page(kPortalA, "").get());
  ASSERT_TRUE(controller.matched());
  const SiteEntry* row = controller.entry();
  // An address that cannot be keyed clears matched() but leaves entry() and matched_key() from the
  // previous page. Callers must check matched() before trusting either of them.
  controller.MatchPage(Page(u"about:blank#x", "").get());
  EXPECT_FALSE(controller.matched());
  EXPECT_EQ(controller.entry(), row);
  EXPECT_EQ(controller.matched_key(), u"fictional-portal-a.com");
  // Unmatched pages are never searched.
  EXPECT_FALSE(controller.FindLoginFields(
      Page(u"about:blank#x",
           "<form><input name=userid><input type=password name=pw></form>")
          .get(),
      nullptr, nullptr));
}

TEST_F(LoginFieldControllerTest, UnreadableAddressReturnsZero) {
  LoginFieldController controller(table_);
  ComPtr<IHtmlDocument> document(MakeComObject<UrlFailingDocument>().get());
  // An unreadable URL and a null document both give 0, and neither counts as matched.
  EXPECT_EQ(controller.MatchPage(document.get()), 0);
  EXPECT_FALSE(controller.matched());
  EXPECT_EQ(controller.MatchPage(nullptr), 0);
}

// Generic rows: the containers in order and the word lists.
TEST_F(LoginFieldControllerTest, GenericSearchOverContainers) {
  // Every fragment is loaded at kPortalA, whose row has no known field names, so only input types
  // and the generic words decide. Within a container an id input must come before its password.
  // Forms are tried before tables, and a form with no pair gives way to the next container, such
  // as the div in the fifth case.
  static const struct {
    const char* name;
    const char* html;
    const char* expect;
  } kCases[] = {
      {"form", R"(<form><input id=u name=user_id><input type=password id=p
         name=user_pw></form>)",
       "u/p"},
      {"hidden inputs are not text inputs",
       R"(<form><input type=hidden id=h name=loginid><input type=text id=u
         name=userid><input type=hidden id=hp name=pw><input type=password
         id=p name=pw></form>)",
       "u/p"},
      {"disabled and read-only inputs still count",
       R"(<form><input disabled id=u name=userid><input readonly
         type=password id=p name=passwd></form>)",
       "u/p"},
      {"email type, words in the id only",
       R"(<table><tr><td><input type=email id=MemberLogin><input
         type=password id=memberPw></td></tr></table>)",
       "MemberLogin/memberPw"},
      {"password before the id: that form fails, the div is next",
       R"(<form><input type=password id=p0 name=pw><input id=u1
         name=userid></form><div><input id=u2 name=login><input
         type=password id=p2 name=pass></div>)",
       "u2/p2"},
      {"forms come before tables",
       R"(<table><tr><td><input id=t1 name=userid><input type=password id=t2
         name=pw></td></tr></table><form><input id=f1 name=userid><input
         type=password id=f2 name=pw></form>)",
       "f1/f2"},
      {"fieldset", R"(<fieldset><input id=u name=user><input type=password
         id=p name=pwd></fieldset>)",
       "u/p"},
      {"dl", R"(<dl><dd><input id=u name=signin_name></dd><dd><input
         type=password id=p name=signin_secret></dd></dl>)",
       "u/p"},
      {"the first id input is kept, the first password after it wins",
       R"(<div><input id=u1 name=userid><input id=u2 name=userid2><input
         type=password id=p1 name=pw><input type=password id=p2
         name=pw2></div>)",
       "u1/p1"},
      {"names without the words", R"(<form><input id=q name=query><input
         type=password id=s name=secret></form>)",
       "none"},
      {"search and number inputs are no id inputs",
       R"(<form><input type=search id=s name=userid><input type=number
         id=n name=userid><input type=password id=p name=pw></form>)",
       "none"},
      {"inputs outside every container",
       R"(<input id=u name=userid><input type=password id=p name=pw>)", "none"},
      {"a text area is no input",
       R"(<form><textarea id=t name=userid></textarea><input type=password
         id=p name=pw></form>)",
       "none"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LoginFieldController controller(table_);
    ComPtr<IHtmlDocument> document = Page(kPortalA, c.html);
    EXPECT_EQ(Find(controller, document), c.expect);
    // A successful search stores both inputs and the document they came from. IsSameObject
    // compares by COM identity, proving that the stored document is the one searched.
    if (std::string(c.expect) != "none") {
      EXPECT_TRUE(controller.HasFields());
      EXPECT_TRUE(IsSameObject(controller.field_document(), document));
      EXPECT_TRUE(controller.id_input());
      EXPECT_TRUE(controller.pw_input());
    } else {
      // A failed search from a fresh controller never reports fields.
      EXPECT_FALSE(controller.HasFields());
    }
  }
}

// Rows with known names never fall back to the word lists.
TEST_F(LoginFieldControllerTest, KnownNamesOfTheRow) {
  // The url given with each fragment selects a row with known names, and those names replace the
  // word lists outright. Some rows also confine the search to an area: any form, whatever its id,
  // or only a div whose id equals the row's exactly, letter case included. Input names are
  // lowercased before comparison, so mixed-case ids still match.
  static const struct {
    const char* name;
    const char16_t* url;
    const char* html;
    const char* expect;
  } kCases[] = {
      {"pair names, generic ones ignored", kSocial,
       R"(<form><input id=x name=username><input type=password id=y
         name=password><input id=e name=email><input type=password id=p
         name=pass></form>)",
       "e/p"},
      {"generic names only", kSocial,
       R"(<form><input id=x name=username><input type=password id=y
         name=password></form>)",
       "none"},
      {"names compared lowercased",
       u"https://pay.fictional-gameportal-n.com/cash/page/payrequest.aspx",
       R"(<form><input
         id=ctl00_ContentPlaceHolder1_PayInfoControl_CULTUREControl_txt_culture_id><input
         type=password
         id=ctl00_ContentPlaceHolder1_PayInfoControl_CULTUREControl_txt_culture_pwd></form>)",
       "ctl00_ContentPlaceHolder1_PayInfoControl_CULTUREControl_txt_culture_"
       "id/"
       "ctl00_ContentPlaceHolder1_PayInfoControl_CULTUREControl_txt_culture_"
       "pwd"},
      {"area form: any form, the id of the form is not checked",
       u"https://billing.fictional-gameportal-h.com/pay/charge.nhn",
       R"(<form id=elsewhere><input id=a name=UserId><input type=password
         id=b name=userpwd></form>)",
       "a/b"},
      {"area form: never outside a form",
       u"https://billing.fictional-gameportal-h.com/pay/charge.nhn",
       R"(<div><input id=a name=userid><input type=password id=b
         name=userpwd></div>)",
       "none"},
      {"area div: only the div of that id",
       u"https://billing.fictional-gameportal-m.com/cash/payment/main.aspx",
       R"(<form><div id=divOther><input id=o1 name=txtCultureLoginID><input
         type=password id=o2 name=txtCultureLoginPWD></div></form><div
         id=divCulture><input id=c1 name=txtCultureLoginID><input
         type=password id=c2 name=txtCultureLoginPWD></div>)",
       "c1/c2"},
      {"area div: the id compared exactly",
       u"https://billing.fictional-gameportal-m.com/cash/payment/main.aspx",
       R"(<div id=divculture><input id=c1 name=txtCultureLoginID><input
         type=password id=c2 name=txtCultureLoginPWD></div>)",
       "none"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LoginFieldController controller(table_);
    EXPECT_EQ(Find(controller, Page(c.url, c.html)), c.expect);
  }
}

// A row flagged kSiteFlagSkipFieldSearch makes FindLoginFields report success without searching,
// so HasFields stays false even though the page holds a usable pair.
TEST_F(LoginFieldControllerTest, SkipFlagAnswersTrueWithoutFields) {
  SiteEntry row;
  row.channel_code = u"ZZ93000000";
  row.url_key = u"fictional-skip.com";
  row.flags = kSiteFlagSkipFieldSearch;
  table_.Insert(row);
  LoginFieldController controller(table_);
  ComPtr<IHtmlDocument> document =
      Page(u"http://fictional-skip.com/",
           "<form><input name=userid><input type=password name=pw></form>");
  controller.MatchPage(document.get());
  EXPECT_TRUE(controller.FindLoginFields(document.get(), nullptr, nullptr));
  EXPECT_FALSE(controller.HasFields());
}

// The fallback domain matches without a row, and with no row the generic word lists apply as on
// any generic site.
TEST_F(LoginFieldControllerTest, FallbackPageWithoutRowUsesTheWordLists) {
  LoginFieldController controller(table_);
  EXPECT_EQ(
      Find(controller, Page(u"http://fictional-videotube.tv",
                            "<form><input id=u name=login><input type=password "
                            "id=p name=password></form>")),
      "u/p");
}

// A restriction fixes the input for one role. With u2 given as the id input, the first password
// after it is p1. With p2 given as the password, the first id input, u1, is taken. The id
// restriction of the first call does not carry into the second.
TEST_F(LoginFieldControllerTest, RestrictionsPickTheInputs) {
  ComPtr<IHtmlDocument> document =
      Page(kPortalA,
           R"(<form><input id=u1 name=userid><input id=u2 name=userid2><input
         type=password id=p1 name=pw><input type=password id=p2 name=pw2>
         </form>)");
  LoginFieldController controller(table_);
  controller.MatchPage(document.get());
  EXPECT_TRUE(controller.FindLoginFields(document.get(),
                                         ById(document, u"u2").get(), nullptr));
  EXPECT_EQ(IdOf(controller.id_element()), "u2");
  EXPECT_EQ(IdOf(controller.pw_element()), "p1");
  EXPECT_TRUE(controller.FindLoginFields(document.get(), nullptr,
                                         ById(document, u"p2").get()));
  EXPECT_EQ(IdOf(controller.id_element()), "u1");
  EXPECT_EQ(IdOf(controller.pw_element()), "p2");
  // A restriction no search can meet fails and keeps the inputs found.
  EXPECT_FALSE(controller.FindLoginFields(
      document.get(), ById(document, u"p1").get(), nullptr));
  EXPECT_EQ(IdOf(controller.id_element()), "u1");
  EXPECT_EQ(IdOf(controller.pw_element()), "p2");
  // An empty restriction clears the stored one.
  EXPECT_TRUE(controller.FindLoginFields(document.get(), nullptr, nullptr));
  EXPECT_EQ(IdOf(controller.pw_element()), "p1");
}

TEST_F(LoginFieldControllerTest, LoginFieldIdentity) {
  ComPtr<IHtmlDocument> document =
      Page(kPortalA,
           R"(<form><input id=u name=userid><input type=password id=p
              name=pw><input id=other name=nickname></form>)");
  LoginFieldController controller(table_);
  // IsLoginField compares against the inputs stored by the last successful search. Before any
  // search, even the real id input is not one.
  EXPECT_FALSE(controller.IsLoginField(ById(document, u"u").get()));
  EXPECT_EQ(Find(controller, document), "u/p");
  EXPECT_TRUE(controller.IsLoginField(ById(document, u"u").get()));
  EXPECT_TRUE(controller.IsLoginField(ById(document, u"p").get()));
  // An input in the same form that the search did not choose is never a login field.
  EXPECT_FALSE(controller.IsLoginField(ById(document, u"other").get()));
  EXPECT_FALSE(controller.IsLoginField(nullptr));
}

// Each element is judged alone after its page is matched. On kPortalA the type must be text or
// email, compared after lowercasing as EMAIL shows, and the name or id must contain a generic
// word. "mail" holds none of them, which is why the second case fails. On kSocial only the row's
// own names count.
TEST_F(LoginFieldControllerTest, PredicatesOnSingleElements) {
  static const struct {
    const char16_t* url;
    const char* input;
    bool is_id;
    bool is_pw;
  } kCases[] = {
      {kPortalA, "<input id=x name=UserName>", true, false},
      {kPortalA, "<input type=EMAIL id=x name=mail>", false, false},
      {kPortalA, "<input type=email id=x name=email>", true, false},
      {kPortalA, "<input id=LoginBox>", true, false},  // no name: the id
      {kPortalA, "<input type=password id=x name=pass_word>", false, true},
      {kPortalA, "<input type=password id=PWD>", false, true},
      {kPortalA, "<input type=password id=x name=secret>", false, false},
      {kPortalA, "<input type=hidden id=x name=userid>", false, false},
      {kPortalA, "<button id=x name=login>", false, false},
      {kSocial, "<input id=x name=EMAIL>", true, false},
      {kSocial, "<input id=x name=userid>", false, false},
      {kSocial, "<input type=password id=pass>", false, true},
      {kSocial, "<input type=password id=x name=password>", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(ToUtf8(c.url)) + " " + c.input);
    ComPtr<IHtmlDocument> document =
        Page(c.url, std::string("<body>") + c.input + "</body>");
    LoginFieldController controller(table_);
    controller.MatchPage(document.get());
    ComPtr<IHtmlElement> element = ById(document, u"x");
    // Cases without id x carry one of these ids instead; each is tried in turn until one is found.
    if (!element) element = ById(document, u"LoginBox");
    if (!element) element = ById(document, u"PWD");
    if (!element) element = ById(document, u"pass");
    ASSERT_TRUE(element);
    EXPECT_EQ(controller.IsIdField(element.get()), c.is_id);
    EXPECT_EQ(controller.IsPasswordField(element.get()), c.is_pw);
  }
  // A null element is never an id or password field, even on a controller that has matched
  // nothing.
  LoginFieldController controller(table_);
  EXPECT_FALSE(controller.IsIdField(nullptr));
  EXPECT_FALSE(controller.IsPasswordField(nullptr));
}

// On the e-commerce row, PrepareFields writes EcommerceSampleAddress into the input whose id or
// name is login-tf-email. On any other row the same input stays empty.
TEST_F(LoginFieldControllerTest, PrepareFieldsOnlyOnTheEcommerceRow) {
  const char kHtml[] =
      R"(<form><input id=login-tf-email name=mail><input type=password
         name=pw></form>)";
  ComPtr<IHtmlDocument> mall =
      Page(u"https://www.fictional-emall.com/login", kHtml);
  LoginFieldController controller(table_);
  controller.MatchPage(mall.get());
  controller.PrepareFields();
  ComPtr<IHtmlInputElement> input =
      ById(mall, u"login-tf-email").As<IHtmlInputElement>();
  Bstr value;
  input->get_value(&value);
  EXPECT_EQ(value.str(), EcommerceSampleAddress());

  ComPtr<IHtmlDocument> other = Page(kPortalA, kHtml);
  LoginFieldController elsewhere(table_);
  elsewhere.MatchPage(other.get());
  elsewhere.PrepareFields();
  ById(other, u"login-tf-email").As<IHtmlInputElement>()->get_value(&value);
  EXPECT_EQ(value.str(), u"");
}

// The input named login-tf-email comes first in document order and alone receives the value, even
// though the second input carries that text as its id.
TEST_F(LoginFieldControllerTest, PrepareFieldsTakesTheFirstOfSeveral) {
  ComPtr<IHtmlDocument> mall =
      Page(u"https://www.fictional-emall.com/login",
           R"(<form><input id=a name=login-tf-email><input
              id=login-tf-email></form>)");
  LoginFieldController controller(table_);
  controller.MatchPage(mall.get());
  controller.PrepareFields();
  Bstr first, second;
  ById(mall, u"a").As<IHtmlInputElement>()->get_value(&first);
  ById(mall, u"login-tf-email").As<IHtmlInputElement>()->get_value(&second);
  EXPECT_EQ(first.str(), EcommerceSampleAddress());
  EXPECT_EQ(second.str(), u"");
}

// Each document of a tab has its own controller: a login form inside a
// frame is found in the frame's document, not through the top document.
TEST_F(LoginFieldControllerTest, FramesAreSearchedAsTheirOwnDocuments) {
  // Both addresses are served by the driver on the shared loop, so loading the top page also loads
  // the frame from its own address.
  TabDriver tab(loop_);
  tab.AddPage(kPortalA,
              "<body><form><input name=q></form>"
              "<iframe id=f src='https://auth.fictional-portal-a.com/in'>"
              "</iframe></body>");
  tab.AddPage(u"https://auth.fictional-portal-a.com/in",
              "<form><input id=u name=userid><input type=password id=p "
              "name=pw></form>");
  ASSERT_TRUE(tab.Load(kPortalA));
  ComPtr<IHtmlDocument> top;
  tab.browser()->get_Document(&top);
  LoginFieldController top_controller(table_);
  // The top document's only form holds a single search box, so its controller finds nothing; the
  // frame's inputs are not reached through the top document.
  EXPECT_EQ(Find(top_controller, top), "none");

  ComPtr<IWebBrowser> frame_browser =
      TabDriver::FrameBrowser(ById(top, u"f").get());
  ASSERT_TRUE(frame_browser);
  ComPtr<IHtmlDocument> frame;
  frame_browser->get_Document(&frame);
  ASSERT_TRUE(frame);
  LoginFieldController frame_controller(table_);
  EXPECT_EQ(Find(frame_controller, frame), "u/p");
  EXPECT_TRUE(IsSameObject(frame_controller.field_document(), frame));
}

}  // namespace
}  // namespace corvane
