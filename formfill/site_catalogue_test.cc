/*
 * Tests of SiteCatalogue run against an in-memory network, clock and page, so the one-time load
 * reads reply bodies that each test sets per address, and the fixture counts downloads by address.
 * The tests cover the order of the lookup steps, how the site list's elements become entries,
 * replies that add nothing, the single load and the lack of any retry, entries the owner inserts
 * before the load, the site-key step compared with FindKyxSiteKey, and concurrent first lookups.
 * Each test builds its own catalogue, and the load happens at its first lookup, so reply bodies
 * must be set before that lookup.
 */
#include "formfill/site_catalogue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/com/com_object.h"
#include "base/mutex.h"
#include "core/address/address_samples.h"
#include "core/address/site_key.h"
#include "core/net/service_context.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/api/page/html_document.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/page/memory_document.h"
#include "platform/memory/page/memory_page.h"

namespace corvane {
namespace {

// kHost followed by kSiteListPath gives kSiteListUrl; replies are set and counted under these two
// full addresses, so they must equal the addresses the loaders request.
constexpr char kHost[] = "https://service.example.com";
constexpr char kSiteListUrl[] =
    "https://service.example.com/data/site/list.json";
constexpr char kChannelUrl[] =
    "https://service.example.com/data/site/banner/qyr_channel.list";

// A document whose address cannot be read.
class UrlFailingDocument : public ComClass<UrlFailingDocument, IHtmlDocument> {
 public:
  // Every member answers E_FAIL, so FindSiteEntries reaches a document whose get_URL fails.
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

// The site codes of a list; "none" for no list.
std::string Codes(const CatalogueEntryList* list) {
  // A null list prints as "none" so that expectations stay plain text; codes are joined by single
  // spaces in list order, which makes the entry order part of every comparison.
  if (!list) return "none";
  std::string out;
  for (const CatalogueEntry& entry : *list) {
    if (!out.empty()) out += " ";
    out += ToUtf8(entry.site_code);
  }
  return out;
}

class SiteCatalogueTest : public ::testing::Test {
 protected:
  // An in-memory document at `url`.
  ComPtr<IHtmlDocument> Document(const std::u16string& url) {
    // Only the address matters to the catalogue; the minimal body just gives the page a document.
    auto page = MemoryPage::Create(loop_, url, "<html><body></body></html>",
                                   DocumentOptions{});
    return ComPtr<IHtmlDocument>(page->Document());
  }

  // Counts the recorded calls of any kind whose request address equals url, which shows how many
  // times a load fetched a file.
  size_t Downloads(const std::string& url) const {
    size_t count = 0;
    for (const NetworkCall& call : network_.Calls()) {
      if (call.request.url == url) ++count;
    }
    return count;
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryNetwork network_;
  // The service host is kHost, the prefix of both catalogue addresses that the memory network
  // answers.
  ServiceContext service_{network_, clock_, kHost,
                          "https://partner.example.com",
                          "https://update.example.com"};
};

// A site list and a channel list that exercise every lookup step.
constexpr char kSiteList[] = R"({"result":{"site":[
  {"siteCode":"AA00000001","siteUrl":"https://shop.example.com/join?step=1",
   "subCode":"S1","serviceCode":"SV1","ctgCode":"C1","serviceType":"2"},
  {"siteCode":"AA00000002","siteUrl":"https://shop.example.com/join"},
  {"siteCode":"AA00000003","siteUrl":"https://Mixed.example.com/Form"},
  {"siteCode":"AA00000004","siteUrl":"member.example.com/signup",
   "domainCode":"1"},
  {"siteCode":"AA00000005","siteUrl":"example.com/signup","domainCode":"1"},
  {"siteCode":"AA00000006","siteUrl":"https://dup.example.com/a"},
  {"siteCode":"AA00000007","siteUrl":"https://dup.example.com/a",
   "serviceType":"1"},
  {"siteCode":"AA00000008","siteUrl":"Upper.Example.com/Path",
   "domainCode":"1"}
]}})";
// The channel lines are comma-separated and the "#" line adds no entry. The third field becomes
// the service code and the fourth the ctg code, while sub_code stays empty. A site code starting
// with "_" keeps its "_" and makes its siteUrl ("signup") a contained key. The last line has only
// three fields and still gives an entry.
constexpr char kChannelList[] =
    "# channel sites\r\n"
    "ZZ00000001,https://dup.example.com/a,CH1,CT1,1,10px,20px,id,name\r\n"
    "_ZZ00000002,signup,CH2,CT2,1,0,0,id,name\r\n"
    "ZZ00000003,https://www.example.co.kr/order,CH3\r\n";

TEST_F(SiteCatalogueTest, LookupStepsInOrder) {
  network_.SetBody(kSiteListUrl, kSiteList);
  network_.SetBody(kChannelUrl, kChannelList);
  SiteCatalogue catalogue(service_);
  static const struct {
    const char* name;
    std::u16string address;
    std::string want;
  } kCases[] = {
      {"exact, with the query", u"https://shop.example.com/join?step=1",
       "AA00000001"},
      {"other query: key step", u"https://shop.example.com/join?step=2",
       "AA00000002"},
      {"exact without query", u"https://shop.example.com/join", "AA00000002"},
      {"upper case address: the key is lowered",
       u"HTTPS://SHOP.EXAMPLE.COM/JOIN?x", "AA00000002"},
      {"a fragment stays in the key", u"https://shop.example.com/join#top",
       "none"},
      {"upper-case siteUrl found exactly", u"https://Mixed.example.com/Form",
       "AA00000003"},
      {"upper-case siteUrl never found by the key",
       u"https://Mixed.example.com/Form?x=1", "none"},
      {"upper-case siteUrl, lower address", u"https://mixed.example.com/form",
       "none"},
      {"two contained keys occur: the first loaded wins",
       u"http://www.member.example.com/signup/step2", "AA00000004"},
      {"site-list contained key before the channel one",
       u"https://other.example.com/signup", "AA00000005"},
      {"channel '_' contained key", u"https://else.example.net/signup-now",
       "_ZZ00000002"},
      {"contained keys are case-sensitive", u"https://Other.Example.com/Signup",
       "none"},
      {"upper-case contained key", u"http://Upper.Example.com/Path/x",
       "AA00000008"},
      {"same siteUrl: site list in file order, then channel",
       u"https://dup.example.com/a", "AA00000006 AA00000007 ZZ00000001"},
      {"channel entry by the key step", u"https://www.example.co.kr/order?id=1",
       "ZZ00000003"},
      {"unknown site", u"https://unknown.example.com/", "none"},
      {"not an address", u"about:blank", "none"},
  };
  // Each case goes through a real document and get_URL; the first lookup also runs the load.
  for (const auto& c : kCases) {
    ComPtr<IHtmlDocument> document = Document(c.address);
    EXPECT_EQ(Codes(catalogue.FindSiteEntries(document.get())), c.want)
        << c.name;
  }
}

TEST_F(SiteCatalogueTest, EntriesCarryTheirCodesAndTypes) {
  network_.SetBody(kSiteListUrl, kSiteList);
  network_.SetBody(kChannelUrl, kChannelList);
  SiteCatalogue catalogue(service_);
  // FindSiteEntriesForAddress loads the catalogue too, so no document is needed here.
  const CatalogueEntryList* first = catalogue.FindSiteEntriesForAddress(
      u"https://shop.example.com/join?step=1");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].site_code, u"AA00000001");
  EXPECT_EQ((*first)[0].sub_code, u"S1");
  EXPECT_EQ((*first)[0].service_code, u"SV1");
  EXPECT_EQ((*first)[0].ctg_code, u"C1");
  EXPECT_EQ((*first)[0].service_type, 2);

  const CatalogueEntryList* dup =
      catalogue.FindSiteEntriesForAddress(u"https://dup.example.com/a");
  ASSERT_TRUE(dup);
  // Three entries share one siteUrl: the two site-list ones in file order, then the channel one,
  // because the site list is loaded first.
  ASSERT_EQ(dup->size(), 3u);
  // The first dup element has no serviceType, so it keeps the site-list default; the second reads
  // "1".
  EXPECT_EQ((*dup)[0].service_type, kSiteListServiceType);
  EXPECT_EQ((*dup)[1].service_type, 1);
  // For a channel line the second field is the siteUrl, so the fields after it shift: sub_code
  // stays empty and CH1 becomes the service code.
  const CatalogueEntry& channel = (*dup)[2];
  EXPECT_EQ(channel.sub_code, u"");
  EXPECT_EQ(channel.service_code, u"CH1");
  EXPECT_EQ(channel.ctg_code, u"CT1");
  EXPECT_EQ(channel.service_type, kChannelServiceType);

  // Contained keys in load order: site list first, then channel list.
  EXPECT_TRUE(catalogue.has_contained_keys());
  // The order is the insertion order, and the contained step returns the first key in this order
  // that occurs in the address.
  EXPECT_EQ(catalogue.contained_keys(),
            (std::vector<std::u16string>{
                u"member.example.com/signup", u"example.com/signup",
                u"Upper.Example.com/Path", u"signup"}));
}

// An empty siteUrl with domainCode 1 is a contained key that occurs in every non-empty address.
// Because it is inserted before "later.example.com", it wins over that key; the empty address
// answers null before any step runs.
TEST_F(SiteCatalogueTest, EmptyContainedKeyMatchesEveryNonEmptyAddress) {
  network_.SetBody(kSiteListUrl, R"({"result":{"site":[
    {"siteCode":"AA00000001","siteUrl":"https://exact.example.com/"},
    {"siteCode":"AA00000002","siteUrl":"","domainCode":"1"},
    {"siteCode":"AA00000003","siteUrl":"later.example.com","domainCode":"1"}
  ]}})");
  SiteCatalogue catalogue(service_);
  static const struct {
    std::u16string address;
    std::string want;
  } kCases[] = {
      {u"https://exact.example.com/", "AA00000001"},   // exact goes first
      {u"https://later.example.com/x", "AA00000002"},  // loaded earlier
      {u"x", "AA00000002"},
      {u"", "none"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Codes(catalogue.FindSiteEntriesForAddress(c.address)), c.want)
        << ToUtf8(c.address);
  }
  // A document at the empty address gives an empty get_URL result, which answers null.
  ComPtr<IHtmlDocument> empty = Document(u"");
  EXPECT_EQ(catalogue.FindSiteEntries(empty.get()), nullptr);
}

// Each element is wrapped in a one-element site list and fed straight to AddSiteListEntries, with
// no network load, then read back with FindExact.
TEST_F(SiteCatalogueTest, SiteElementsReadAsText) {
  static const struct {
    const char* element;
    std::u16string site_url;
    std::string site_code, sub_code, service_code, ctg_code;
    int32_t service_type;
    bool contained;
  } kCases[] = {
      {R"({"siteUrl":"u"})", u"u", "0", "", "", "", 3, false},
      {R"({"siteCode":null,"siteUrl":"u"})", u"u", "", "", "", "", 3, false},
      {R"({"siteCode":1234,"siteUrl":"u","subCode":true,"serviceCode":false,
           "ctgCode":-5})",
       u"u", "1234", "true", "false", "-5", 3, false},
      {R"({"siteCode":{"a":1},"siteUrl":["x"],"subCode":[]})", u"", "", "", "",
       "", 3, false},
      {R"({"siteCode":"AA","siteUrl":"u","serviceType":"19"})", u"u", "AA", "",
       "", "", 19, false},
      {R"({"siteUrl":"u","serviceType":" +7x"})", u"u", "0", "", "", "", 7,
       false},
      {R"({"siteUrl":"u","serviceType":"abc"})", u"u", "0", "", "", "", 0,
       false},
      {R"({"siteUrl":"u","serviceType":""})", u"u", "0", "", "", "", 0, false},
      {R"({"siteUrl":"u","serviceType":"-2"})", u"u", "0", "", "", "", -2,
       false},
      {R"({"siteUrl":"u","serviceType":"99999999999"})", u"u", "0", "", "", "",
       2147483647, false},
      {R"({"siteUrl":"u","serviceType":null})", u"u", "0", "", "", "", 3,
       false},
      {R"({"siteUrl":"u","serviceType":[]})", u"u", "0", "", "", "", 3, false},
      {R"({"siteUrl":"u","serviceType":2})", u"u", "0", "", "", "", 2, false},
      {R"({"siteUrl":"u","serviceType":2.5})", u"u", "0", "", "", "", 3, false},
      {R"({"siteUrl":"u","serviceType":true})", u"u", "0", "", "", "", 3,
       false},
      {R"({"siteUrl":"u","serviceType":{"a":1}})", u"u", "0", "", "", "", 3,
       false},
      {R"({"siteUrl":"u","domainCode":"1"})", u"u", "0", "", "", "", 3, true},
      {R"({"siteUrl":"u","domainCode":" 01x"})", u"u", "0", "", "", "", 3,
       true},
      {R"({"siteUrl":"u","domainCode":"2"})", u"u", "0", "", "", "", 3, false},
      {R"({"siteUrl":"u","domainCode":"0"})", u"u", "0", "", "", "", 3, false},
      {R"({"siteUrl":"u","domainCode":""})", u"u", "0", "", "", "", 3, false},
      {R"({"siteUrl":"u","domainCode":null})", u"u", "0", "", "", "", 3, false},
      {R"({"siteUrl":"u","domainCode":1})", u"u", "0", "", "", "", 3, true},
      {R"({"siteUrl":"u","domainCode":true})", u"u", "0", "", "", "", 3, false},
      // Bytes are widened one by one, not decoded.
      {"{\"siteCode\":\"\xc3\xa9\",\"siteUrl\":\"\xea\xb0\x80\"}",
       u"\u00ea\u00b0\u0080", "\xc3\x83\xc2\xa9", "", "", "", 3, false},
  };
  // Worked readings from the table: " +7x" reads like atol (skip the space, take the sign, stop at
  // "x") as 7; "" and "abc" read as 0; "99999999999" is expected to give the 32-bit maximum
  // 2147483647; null, [], 2.5, true and objects keep 3. For domainCode, " 01x" reads as 1 and adds
  // a key, while true adds none. Each byte becomes the character of the same value, so ToUtf8
  // turns every byte at or above 0x80 into two bytes.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.element);
    // A fresh catalogue for each case keeps the contained-key count checked below down to this one
    // element.
    SiteCatalogue catalogue(service_);
    AddSiteListEntries(
        std::string(R"({"result":{"site":[)") + c.element + "]}}", &catalogue);
    const CatalogueEntryList* list = catalogue.FindExact(c.site_url);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    const CatalogueEntry& entry = list->front();
    EXPECT_EQ(ToUtf8(entry.site_code), c.site_code);
    EXPECT_EQ(ToUtf8(entry.sub_code), c.sub_code);
    EXPECT_EQ(ToUtf8(entry.service_code), c.service_code);
    EXPECT_EQ(ToUtf8(entry.ctg_code), c.ctg_code);
    EXPECT_EQ(entry.service_type, c.service_type);
    EXPECT_EQ(catalogue.has_contained_keys(), c.contained);
    EXPECT_EQ(catalogue.contained_keys().size(), c.contained ? 1u : 0u);
  }
}

TEST_F(SiteCatalogueTest, RepliesThatAddNothingOrSomething) {
  // Five thousand nested arrays come before a valid element; the case expects 0 sites, so the
  // whole reply is refused rather than the valid element being kept.
  const std::string deep = R"({"result":{"site":[)" + std::string(5000, '[') +
                           std::string(5000, ']') + R"(,{"siteUrl":"u"}]}})";
  static const struct {
    const char* name;
    std::string text;
    size_t sites;
  } kCases[] = {
      {"empty", "", 0},
      {"not JSON", "<html>error</html>", 0},
      {"cut short: nothing of the part before",
       R"({"result":{"site":[{"siteUrl":"a"},{"siteUrl":"b"},{"siteU)", 0},
      {"root array", R"([{"result":{"site":[{"siteUrl":"a"}]}}])", 0},
      {"root text", R"("result")", 0},
      {"root empty object", "{}", 0},
      {"no result", R"({"site":[{"siteUrl":"a"}]})", 0},
      {"null result", R"({"result":null})", 0},
      {"empty result", R"({"result":{}})", 0},
      {"result not an object", R"({"result":[{"site":[]}]})", 0},
      {"result a number", R"({"result":5})", 0},
      {"site not an array", R"({"result":{"site":{"siteUrl":"a"}}})", 0},
      {"site a text", R"({"result":{"site":"a"}})", 0},
      {"site empty", R"({"result":{"site":[]}})", 0},
      {"elements that are not objects skipped",
       R"({"result":{"site":[1,null,"x",[],{"siteUrl":"a"}]}})", 1},
      {"text after the document is ignored",
       R"({"result":{"site":[{"siteUrl":"a"}]}} trailing)", 1},
      {"comments are allowed",
       "// list\n{\"result\":{\"site\":[{\"siteUrl\":\"a\"}]}}", 1},
      {"nesting too deep", deep, 0},
      {"two elements with one siteUrl give one list",
       R"({"result":{"site":[{"siteUrl":"a"},{"siteUrl":"a"},{"siteUrl":""}]}})",
       2},
  };
  // site_count counts distinct siteUrls (lists), not entries: in the last case "a" twice plus ""
  // gives 2.
  for (const auto& c : kCases) {
    SiteCatalogue catalogue(service_);
    AddSiteListEntries(c.text, &catalogue);
    EXPECT_EQ(catalogue.site_count(), c.sites) << c.name;
  }
}

// Checks that the load waits for the first lookup with a document, fetches each file once, and
// leaves the catalogue closed to insertion.
TEST_F(SiteCatalogueTest, LoadsOnceAtTheFirstLookup) {
  network_.SetBody(kSiteListUrl, kSiteList);
  network_.SetBody(kChannelUrl, kChannelList);
  SiteCatalogue catalogue(service_);

  // No document: nothing is loaded.
  EXPECT_EQ(catalogue.FindSiteEntries(nullptr), nullptr);
  // A null document answers before EnsureLoaded, so nothing is loaded and no call is made.
  EXPECT_FALSE(catalogue.loaded());
  EXPECT_TRUE(network_.Calls().empty());

  ComPtr<IHtmlDocument> page = Document(u"https://dup.example.com/a");
  const CatalogueEntryList* first = catalogue.FindSiteEntries(page.get());
  EXPECT_TRUE(catalogue.loaded());
  EXPECT_EQ(Downloads(kSiteListUrl), 1u);
  EXPECT_EQ(Downloads(kChannelUrl), 1u);
  // Both files come through the download cache; no stream is opened.
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kOpenStream), 0u);
  // The site list is read before the channel list.
  EXPECT_EQ(network_.Calls().front().request.url, kSiteListUrl);

  // Another tab's lookup: same list, no fetch.
  ComPtr<IHtmlDocument> other = Document(u"https://dup.example.com/a");
  // The same pointer: lists keep their address for the life of the catalogue.
  EXPECT_EQ(catalogue.FindSiteEntries(other.get()), first);
  EXPECT_EQ(Downloads(kSiteListUrl), 1u);
  EXPECT_EQ(Downloads(kChannelUrl), 1u);

  // Loaded catalogues take no more entries.
  EXPECT_FALSE(catalogue.AddEntry(u"https://late.example.com/", {}));
  // Refused even though the key has a list, because insertion closes once loaded() is true.
  EXPECT_FALSE(catalogue.AddContainedKey(u"https://dup.example.com/a"));
  EXPECT_EQ(catalogue.FindExact(u"https://late.example.com/"), nullptr);
  // The list handed out earlier is unchanged by the refused insertions.
  EXPECT_EQ(Codes(first), "AA00000006 AA00000007 ZZ00000001");
}

TEST_F(SiteCatalogueTest, FailedLoadsAreNotRetried) {
  static const struct {
    const char* name;
    bool site_list, channel_list;
    std::string want;  // for the dup address
  } kCases[] = {
      {"site list missing: channel entries alone", false, true, "ZZ00000001"},
      {"channel list missing: site entries alone", true, false,
       "AA00000006 AA00000007"},
      {"both missing", false, false, "none"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The fixture network is shared by every case, so replies and recorded calls are reset before
    // each new catalogue.
    network_.RemoveReply(kSiteListUrl);
    network_.RemoveReply(kChannelUrl);
    network_.ClearCalls();
    if (c.site_list) network_.SetBody(kSiteListUrl, kSiteList);
    if (c.channel_list) network_.SetBody(kChannelUrl, kChannelList);
    SiteCatalogue catalogue(service_);
    EXPECT_EQ(Codes(catalogue.FindSiteEntriesForAddress(
                  u"https://dup.example.com/a")),
              c.want);
    // The load counts as done even when a download fails.
    EXPECT_TRUE(catalogue.loaded());
    // The service answers now; the catalogue does not ask again.
    network_.SetBody(kSiteListUrl, kSiteList);
    network_.SetBody(kChannelUrl, kChannelList);
    // Clearing the calls here makes the check below see only the second lookup.
    network_.ClearCalls();
    EXPECT_EQ(Codes(catalogue.FindSiteEntriesForAddress(
                  u"https://dup.example.com/a")),
              c.want);
    EXPECT_TRUE(network_.Calls().empty());
  }
}

TEST_F(SiteCatalogueTest, UnreadableAddressIsNoKnownSite) {
  // The empty contained key would match any non-empty address, so a null answer shows that a
  // failed get_URL stops the lookup.
  network_.SetBody(kSiteListUrl, R"({"result":{"site":[
    {"siteUrl":"","domainCode":"1"}]}})");
  SiteCatalogue catalogue(service_);
  ComPtr<IHtmlDocument> failing(MakeComObject<UrlFailingDocument>());
  EXPECT_EQ(catalogue.FindSiteEntries(failing.get()), nullptr);
  // The load ran before the address was asked for.
  EXPECT_TRUE(catalogue.loaded());
}

TEST_F(SiteCatalogueTest, OwnerEntriesBeforeTheLoadStayFirst) {
  // No channel reply is set, so the dup list holds no channel entry.
  network_.SetBody(kSiteListUrl, kSiteList);
  SiteCatalogue catalogue(service_);
  CatalogueEntry own;
  own.site_code = u"OWN0000001";
  // Inserted before the load, so the owner entry comes before the site list's entries in the same
  // list.
  EXPECT_TRUE(catalogue.AddEntry(u"https://dup.example.com/a", own));
  // Refused: no list exists yet under this key.
  EXPECT_FALSE(catalogue.AddContainedKey(u"no-list.example.com"));
  // The owner's key is now the first contained key, ahead of every key the load adds.
  EXPECT_TRUE(catalogue.AddContainedKey(u"https://dup.example.com/a"));
  EXPECT_EQ(
      Codes(catalogue.FindSiteEntriesForAddress(u"https://dup.example.com/a")),
      "OWN0000001 AA00000006 AA00000007");
  // The owner's contained key was added before the site list's keys.
  EXPECT_EQ(Codes(catalogue.FindSiteEntriesForAddress(
                u"http://x.example.net/?from=https://dup.example.com/a/"
                u"member.example.com/signup")),
            "OWN0000001 AA00000006 AA00000007");
}

// Compares the catalogue's key step, including its MayHaveSiteKey pre-check, with FindKyxSiteKey.
// No replies are set, so the load adds nothing and only the entries inserted here exist; the
// pre-check must never skip a key that FindKyxSiteKey produces.
TEST_F(SiteCatalogueTest, KeyStepFindsEveryKeyThePatternGives) {
  // Addresses where the key's start and end are hard to see: "?" in the
  // host, several "http", upper case, text before the scheme.
  std::vector<std::u16string> addresses = {
      u"http://a?b.example.com/x?y=1",
      u"https://shop.example.com/p?q=http://other.example.com/r?s",
      u"view-source:HTTP://WWW.EXAMPLE.COM/Path?x",
      u"xhttp://http://deep.example.co.kr/a/b",
      u"https://shop.example.com/a?b?c?d",
      u"https://no-path.example.com",
      u"http://http.example.net/http?http",
  };
  for (std::u16string_view sample : kAddressSamples) {
    addresses.emplace_back(sample);
  }
  // Every other address's key is in the catalogue (under an upper-case
  // variant for the rest, which the key never equals).
  SiteCatalogue catalogue(service_);
  std::vector<std::optional<std::u16string>> keys;
  for (size_t i = 0; i < addresses.size(); ++i) {
    keys.push_back(FindKyxSiteKey(addresses[i]));
    // An address without a key gets no entry and must answer null below.
    if (!keys.back()) continue;
    CatalogueEntry entry;
    entry.site_code = ToWide(std::to_string(i));
    std::u16string site_url = *keys.back();
    if (i % 2) site_url += u"X";
    // The result is not checked: the catalogue is not loaded yet, so the insertion is accepted.
    catalogue.AddEntry(site_url, entry);
  }
  for (size_t i = 0; i < addresses.size(); ++i) {
    // Only even indexes whose address has a key were inserted under the key itself.
    const bool known = keys[i] && i % 2 == 0;
    const CatalogueEntryList* list =
        catalogue.FindSiteEntriesForAddress(addresses[i]);
    EXPECT_EQ(list != nullptr, known) << ToUtf8(addresses[i]);
    if (known && list) {
      // The answer must be the very list stored under the key, not merely an equal one.
      EXPECT_EQ(list, catalogue.FindExact(*keys[i])) << ToUtf8(addresses[i]);
    }
  }
}

// A network whose first catalogue download waits until every lookup thread
// has arrived, so that they all ask while the load is running.
class GatedNetwork : public MemoryNetwork {
 public:
  explicit GatedNetwork(int threads) : threads_(threads) {}
  // Each lookup thread arrives once; the count only grows.
  void Arrive() {
    MutexLock lock(mutex_);
    ++arrived_;
    changed_.SignalAll();
  }
  NetResult DownloadToCache(const std::string& url, std::string* cache_path,
                            const TransferLimits& limits) override {
    {
      MutexLock lock(mutex_);
      while (arrived_ != threads_) changed_.Wait(mutex_);
    }
    return MemoryNetwork::DownloadToCache(url, cache_path, limits);
  }

 private:
  const int threads_;
  Mutex mutex_;
  CondVar changed_;
  int arrived_ GUARDED_BY(mutex_) = 0;
};

TEST(SiteCatalogueThreadsTest, ConcurrentFirstLookupsLoadOnce) {
  constexpr int kThreads = 8;
  VirtualClock clock;
  VirtualMessageLoop loop(clock);
  GatedNetwork network(kThreads);
  network.SetBody(kSiteListUrl, kSiteList);
  network.SetBody(kChannelUrl, kChannelList);
  ServiceContext service{network, clock, kHost, "https://partner.example.com",
                         "https://update.example.com"};
  SiteCatalogue catalogue(service);

  static const std::u16string kAddresses[] = {
      u"https://dup.example.com/a", u"https://shop.example.com/join?step=9",
      u"http://www.member.example.com/signup",
      u"https://else.example.net/signup", u"https://unknown.example.com/"};
  // One document per thread, made here: each thread reads only its own.
  std::vector<ComPtr<IHtmlDocument>> documents;
  for (int i = 0; i < kThreads; ++i) {
    auto page = MemoryPage::Create(loop, kAddresses[i % 5], "<p></p>",
                                   DocumentOptions{});
    documents.emplace_back(page->Document());
  }
  std::vector<const CatalogueEntryList*> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread arrives, then looks up; it writes only its own results slot, which is read after
    // join.
    threads.emplace_back([&, i] {
      network.Arrive();
      results[i] = catalogue.FindSiteEntries(documents[i].get());
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Exactly one fetch of each file shows that the once-flag let one thread load while the others
  // waited.
  size_t site_list_fetches = 0, channel_fetches = 0;
  for (const NetworkCall& call : network.Calls()) {
    site_list_fetches += call.request.url == kSiteListUrl;
    channel_fetches += call.request.url == kChannelUrl;
  }
  EXPECT_EQ(site_list_fetches, 1u);
  EXPECT_EQ(channel_fetches, 1u);

  // Every thread got what a lone lookup gives after the load.
  SiteCatalogue alone(service);
  for (int i = 0; i < kThreads; ++i) {
    const std::u16string& address = kAddresses[i % 5];
    // The pointer a thread got during the load equals the one a lookup after the load gives.
    EXPECT_EQ(results[i], catalogue.FindSiteEntriesForAddress(address));
    EXPECT_EQ(Codes(results[i]),
              Codes(alone.FindSiteEntriesForAddress(address)))
        << ToUtf8(address);
  }
  // Thread 0 looked up the dup address, whose list holds the two site-list entries and then the
  // channel entry.
  EXPECT_EQ(Codes(results[0]), "AA00000006 AA00000007 ZZ00000001");
}

}  // namespace
}  // namespace corvane
