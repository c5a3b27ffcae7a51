/*
 * Table-driven tests of the channel list functions against an in-memory network and a virtual
 * clock, with every case labelled by SCOPED_TRACE or a streamed name. The ChannelListTest fixture
 * builds a ServiceContext whose service host is kHost, so expected addresses are simply kHost plus
 * a path. The network's per-kind call counts tell a fetch through the download cache
 * (kDownloadToCache) from a fresh one (kOpenStream). Catalogue tests build a new SiteCatalogue per
 * case. The network is shared by a test's cases, so a case replaces or clears what the previous
 * one set.
 */
#include "formfill/channel_list.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/net/service_context.h"
#include "core/text/text_convert.h"
#include "formfill/channel_fields.h"
#include "formfill/leading_decimal.h"
#include "formfill/site_catalogue.h"
#include "gtest/gtest.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/network/memory_network.h"

namespace corvane {
namespace {

// Expected banner addresses are built by prefixing this host to the path.
constexpr char kHost[] = "https://service.example.com";
// Must equal kHost followed by kChannelListPath, the address LoadChannelList asks for, or SetBody
// would answer a different request.
constexpr char kChannelUrl[] =
    "https://service.example.com/data/site/banner/qyr_channel.list";

// Members are initialised in declaration order, so `clock_` and `network_` exist before `service_`
// is built from them.
class ChannelListTest : public ::testing::Test {
 protected:
  VirtualClock clock_;
  MemoryNetwork network_;
  ServiceContext service_{network_, clock_, kHost,
                          "https://partner.example.com",
                          "https://update.example.com"};
};

// "siteCode/serviceCode/ctgCode/subCode/serviceType" of each entry.
std::vector<std::string> Describe(const CatalogueEntryList* list) {
  // A null list (a siteUrl not in the catalogue) gives an empty vector, so an expectation of {}
  // checks for absence. An empty subCode shows as "//", as in "CH00000001/SV1/CT1//16".
  std::vector<std::string> out;
  if (!list) return out;
  for (const CatalogueEntry& e : *list) {
    out.push_back(ToUtf8(e.site_code) + "/" + ToUtf8(e.service_code) + "/" +
                  ToUtf8(e.ctg_code) + "/" + ToUtf8(e.sub_code) + "/" +
                  std::to_string(e.service_type));
  }
  return out;
}

std::vector<std::string> Utf8All(const std::vector<std::u16string>& texts) {
  std::vector<std::string> out;
  for (const auto& t : texts) out.push_back(ToUtf8(t));
  return out;
}

// Empty and separator-only input give no parts, and runs of either separator count as one break.
TEST(ChannelFieldsTest, SplitsLinesAndFieldsAtRuns) {
  static const struct {
    std::string text;
    std::vector<std::string> lines;
  } kLines[] = {
      {"", {}},
      {"\r\n\r\n", {}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\n\na\r\r\n\nb\r\n", {"a", "b"}},
  };
  for (const auto& c : kLines) {
    std::vector<std::string> got;
    // The explicit string_view picks the char instantiation of the templates.
    for (auto v : SplitChannelLines(std::string_view(c.text))) {
      got.emplace_back(v);
    }
    EXPECT_EQ(got, c.lines) << c.text;
  }
  static const struct {
    std::string line;
    size_t max;
    std::vector<std::string> fields;
  } kFields[] = {
      {"a,b,c", 10, {"a", "b", "c"}},
      {",,a,,,b,", 10, {"a", "b"}},
      {",,,", 10, {}},
      {"a, b ,c", 10, {"a", " b ", "c"}},  // spaces belong to the field
      {"a,b,c,d,e", 2, {"a", "b"}},
  };
  for (const auto& c : kFields) {
    std::vector<std::string> got;
    for (auto v : SplitChannelFields(std::string_view(c.line), c.max)) {
      got.emplace_back(v);
    }
    EXPECT_EQ(got, c.fields) << c.line;
  }
}

// LeadingDecimal skips leading whitespace, takes one sign and stops at the first non-digit.
// Out-of-range values saturate: "2147483648" and longer digit runs give 2147483647, and large
// negatives give -2147483648.
TEST(LeadingDecimalTest, ReadsLikeAtol) {
  static const struct {
    std::string text;
    int32_t want;
  } kCases[] = {
      {"", 0},
      {"abc", 0},
      {"16", 16},
      {"  \t\n+7x", 7},
      {"-12abc", -12},
      {"- 1", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999999999999", -2147483647 - 1},
      {"1.9", 1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(LeadingDecimal(c.text), c.want) << "[" << c.text << "]";
  }
}

TEST_F(ChannelListTest, LinesBecomeChannelEntries) {
  static const struct {
    const char* name;
    std::string text;
    // site url -> entries
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    // siteUrls expected as contained keys, in the order the catalogue lists them.
    std::vector<std::string> contained;
  } kCases[] = {
      {"full line; fields after the fourth ignored",
       "CH00000001,https://a.example.com/join,SV1,CT1,101,10px,20px,id,name\n",
       {{"https://a.example.com/join", {"CH00000001/SV1/CT1//16"}}},
       {}},
      {"two commas in a row shift the fields forward",
       "CH00000002,https://b.example.com/,,CT2,105\n",
       {{"https://b.example.com/", {"CH00000002/CT2/105//16"}}},
       {}},
      {"leading commas skipped; three fields give an empty ctgCode",
       ",,CH00000003,https://c.example.com/,SV3",
       {{"https://c.example.com/", {"CH00000003/SV3///16"}}},
       {}},
      {"comment lines skipped, also after leading commas",
       "#CH00000004,https://d.example.com/,SV4,CT4\n"
       ",#CH00000005,https://d.example.com/,SV5,CT5\n",
       {},
       {}},
      {"a '#' later in the first field is no comment",
       "CH#0000006,https://e.example.com/,SV6\n",
       {{"https://e.example.com/", {"CH#0000006/SV6///16"}}},
       {}},
      {"siteCode and siteUrl only, or siteCode only: nothing",
       "CH00000007,https://f.example.com/\nCH00000008\n,,,\n",
       {},
       {}},
      {"'_' makes the siteUrl a contained key",
       "_CH0000009,signup.example.com,SV9,CT9\n",
       {{"signup.example.com", {"_CH0000009/SV9/CT9//16"}}},
       {"signup.example.com"}},
      {"'_' without an entry adds no key",
       "_CH0000010,nothing.example.com\n",
       {},
       {}},
      {"any run of CR and LF ends a line; same siteUrl keeps line order",
       "CH00000011,https://g.example.com/,SV11\r\n\r\n"
       "CH00000012,https://g.example.com/,SV12\rCH00000013,https://"
       "g.example.com/,SV13",
       {{"https://g.example.com/",
         {"CH00000011/SV11///16", "CH00000012/SV12///16",
          "CH00000013/SV13///16"}}},
       {}},
      {"UTF-8 text is decoded",
       "CH00000014,https://가게.example.com/,서비스,분류\n",
       {{"https://가게.example.com/", {"CH00000014/서비스/분류//16"}}},
       {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new catalogue per case keeps entries and contained keys from leaking between cases.
    SiteCatalogue catalogue(service_);
    // ToWide gives the decoded text that LoadChannelList would pass on, so AddChannelListEntries
    // is tested without the network.
    AddChannelListEntries(ToWide(c.text), &catalogue);
    // site_count counts distinct siteUrl keys. The "same siteUrl" case holds three entries under
    // one key and counts 1.
    EXPECT_EQ(catalogue.site_count(), c.lists.size());
    for (const auto& [url, entries] : c.lists) {
      EXPECT_EQ(Describe(catalogue.FindExact(ToWide(url))), entries) << url;
    }
    EXPECT_EQ(Utf8All(catalogue.contained_keys()), c.contained);
    // Checks that the flag agrees with the key list, both when it is empty and when it is not.
    EXPECT_EQ(catalogue.has_contained_keys(), !c.contained.empty());
  }
}

TEST_F(ChannelListTest, LoadFetchesThroughTheDownloadCache) {
  network_.SetBody(kChannelUrl, "CH00000001,https://a.example.com/,SV1,CT1\n");
  SiteCatalogue catalogue(service_);
  LoadChannelList(service_, &catalogue);
  EXPECT_EQ(Describe(catalogue.FindExact(u"https://a.example.com/")),
            std::vector<std::string>{"CH00000001/SV1/CT1//16"});
  // Exactly one cached download and no stream prove that the list goes through the download cache.
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kDownloadToCache), 1u);
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kOpenStream), 0u);
}

// Both cases reach LoadChannelList's early return on empty bytes.
TEST_F(ChannelListTest, FailedOrUndecodableListAddsNothing) {
  static const struct {
    const char* name;
    std::optional<std::string> body;  // nullopt: nothing answers
  } kCases[] = {
      {"no reply", std::nullopt},
      {"empty reply", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Cleared first so that the "no reply" case does not see a body set for an earlier case.
    network_.RemoveReply(kChannelUrl);
    if (c.body) network_.SetBody(kChannelUrl, *c.body);
    SiteCatalogue catalogue(service_);
    LoadChannelList(service_, &catalogue);
    EXPECT_EQ(catalogue.site_count(), 0u);
  }
}

// Bytes that are not UTF-8 cost only the characters they stand for: a
// comment line in a legacy Korean encoding (EUC-KR) leaves the list's sites.
TEST_F(ChannelListTest, InvalidBytesAreReplacedAndTheListIsKept) {
  // The first line starts with '#' and is skipped whatever its bytes decode to. The \xff byte in
  // the second line is not valid UTF-8.
  network_.SetBody(kChannelUrl,
                   "# \xC3\xA4\xB3\xCE \xB8\xF1\xB7\xCF\n"
                   "CH00000001,https://a.example.com/,SV\xff,CT1\n");
  SiteCatalogue catalogue(service_);
  LoadChannelList(service_, &catalogue);
  EXPECT_EQ(catalogue.site_count(), 1u);
  EXPECT_EQ(Describe(catalogue.FindExact(u"https://a.example.com/")),
            std::vector<std::string>{"CH00000001/SV\xEF\xBF\xBD/CT1//16"});
}

// The cases pin the raw-search behaviour. "AB0000001" is a prefix of "AB00000010", so the longer
// code's line is found first.
TEST(FindChannelLineTest, FirstOccurrenceRules) {
  static const struct {
    const char* name;
    std::u16string code;
    std::string text;
    std::string want;
  } kCases[] = {
      {"empty text", u"AB00000001", "", ""},
      {"not there", u"AB00000009", "AB00000001,u,s\n", ""},
      {"first line", u"AB00000001", "AB00000001,u,s\nAB00000002,v,t\n",
       "AB00000001,u,s"},
      {"middle line", u"AB00000002",
       "AB00000001,u,s\nAB00000002,v,t\nAB00000003,w,x\n", "AB00000002,v,t"},
      {"last line without line feed", u"AB00000003",
       "AB00000001,u,s\nAB00000003,w,x", "AB00000003,w,x"},
      {"CR before the line feed dropped", u"AB00000001",
       "AB00000001,u,s\r\nAB00000002,v,t", "AB00000001,u,s"},
      {"only the CR right before the line feed", u"AB00000001",
       "AB00000001,u,s\r\r\n", "AB00000001,u,s\r"},
      {"a lone CR does not end the line", u"AB00000001",
       "AB00000001,u,s\rAB00000002,v\n", "AB00000001,u,s\rAB00000002,v"},
      {"'#' before the first occurrence hides a later valid line",
       u"AB00000002", "#AB00000002,old,s\nAB00000002,new,t\n", ""},
      {"'#' elsewhere in the line does not matter", u"AB00000002",
       "#X,AB00000002,s\nAB00000002,new,t\n", "AB00000002,s"},
      {"an earlier occurrence inside a longer code wins", u"AB0000001",
       "AB00000010,long,s\nAB0000001,short,t\n", "AB00000010,long,s"},
      {"an occurrence in the middle of a line starts the line there",
       u"AB00000002", "XX00000001,u,AB00000002x,t\nAB00000002,v,w\n",
       "AB00000002x,t"},
      {"the empty code selects the first line", u"",
       "AB00000001,u,s\nAB00000002,v,t\n", "AB00000001,u,s"},
      {"a code that does not convert finds nothing", std::u16string(1, 0xD800),
       "AB00000001,u,s\n", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FindChannelLine(c.code, c.text), c.want) << c.name;
  }
}

// An icon_type of 1 with empty positions is what a FieldList holds when a line supplies none of
// fields 5 to 7.
TEST(ParseChannelFieldLineTest, OneFieldList) {
  struct Record {
    std::string attr_name, attr_value, type;
  };
  static const struct {
    const char* name;
    std::string line;
    int32_t icon_type;
    std::string pos_y, pos_x;
    // nullopt: no list; otherwise the records.
    std::optional<std::vector<Record>> records;
    std::string top_field;
  } kCases[] = {
      {"empty line: defaults, no list", "", 1, "", "", std::nullopt, ""},
      {"ten fields",
       "CH00000001,https://a.example.com/,SV,CT,105,10px,20px,id,zip,text", 105,
       "10px", "20px", std::vector<Record>{{"id", "zip", "text"}},
       "common_field"},
      {"nine fields: type cselect",
       "CH00000001,https://a.example.com/,SV,CT,3,10px,20px,class,addr", 3,
       "10px", "20px", std::vector<Record>{{"class", "addr", "cselect"}},
       "common_field"},
      {"fields after the tenth ignored",
       "CH00000001,u,SV,CT,3,1,2,name,zip,select,extra,more", 3, "1", "2",
       std::vector<Record>{{"name", "zip", "select"}}, "common_field"},
      {"eight fields: no record, the position stays",
       "CH00000001,u,SV,CT,7,10px,20px,id", 7, "10px", "20px",
       std::vector<Record>{}, ""},
      {"four fields: defaults and no record", "CH00000001,u,SV,CT", 1, "", "",
       std::vector<Record>{}, ""},
      {"collapsed commas shift the fields",
       "CH00000001,u,,SV,CT,4,5px,6px,id,zip", 4, "5px", "6px",
       std::vector<Record>{{"id", "zip", "cselect"}}, "common_field"},
      {"iconType read like atol", "CH00000001,u,SV,CT, -3px,1,2,id,zip", -3,
       "1", "2", std::vector<Record>{{"id", "zip", "cselect"}}, "common_field"},
      {"iconType without digits", "CH00000001,u,SV,CT,abc,1,2,id,zip", 0, "1",
       "2", std::vector<Record>{{"id", "zip", "cselect"}}, "common_field"},
      {"texts decoded from UTF-8", "CH00000001,u,SV,CT,1,1,2,title,이름", 1,
       "1", "2", std::vector<Record>{{"title", "이름", "cselect"}},
       "common_field"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // 4242 only checks that the given ticks are copied into load_time.
    auto list = ParseChannelFieldLine(c.line, 4242);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->load_time, 4242u);
    EXPECT_FALSE(list->inactive);
    EXPECT_EQ(list->icon_type, c.icon_type);
    EXPECT_EQ(ToUtf8(list->pos_y), c.pos_y);
    EXPECT_EQ(ToUtf8(list->pos_x), c.pos_x);
    EXPECT_EQ(ToUtf8(list->top_field), c.top_field);
    // Separates the empty line (no list) from a short line (an empty list).
    ASSERT_EQ(list->records.has_value(), c.records.has_value());
    if (!c.records) continue;
    ASSERT_EQ(list->records->size(), c.records->size());
    for (size_t i = 0; i < c.records->size(); ++i) {
      const FieldRecord& got = (*list->records)[i];
      EXPECT_EQ(ToUtf8(got.field_name), "common_field");
      EXPECT_EQ(ToUtf8(got.attr_name), (*c.records)[i].attr_name);
      EXPECT_EQ(ToUtf8(got.attr_value), (*c.records)[i].attr_value);
      EXPECT_EQ(ToUtf8(got.type), (*c.records)[i].type);
      // The parser never sets field_value or parent, so both keep their defaults.
      EXPECT_TRUE(got.field_value.empty());
      EXPECT_FALSE(got.parent.has_value());
    }
  }
}

TEST(ParseChannelFieldLineTest, FoundLineOfACommentedCodeGivesNoRecords) {
  const std::string text =
      "#CH00000001,https://a.example.com/,SV,CT,1,1,2,id,old\n"
      "CH00000001,https://a.example.com/,SV,CT,1,1,2,id,new\n";
  // FindChannelLine returns the empty text because '#' precedes the first occurrence. The parser
  // then gives no list, even though a valid line follows.
  auto list = ParseChannelFieldLine(FindChannelLine(u"CH00000001", text), 0);
  EXPECT_FALSE(list->records.has_value());
}

// Cases sit on both sides of 100 and 9999 and include negatives; the most negative int32 prints
// with its sign as -2147483648.
TEST_F(ChannelListTest, BannerAddressAndFetchKind) {
  static const struct {
    int32_t icon_type;
    std::string url;
    bool cached;
  } kCases[] = {
      {100, "/data/site/banner/100.html", true},
      {2500, "/data/site/banner/2500.html", true},
      {9999, "/data/site/banner/9999.html", true},
      {10000, "/data/site/banner/10000.html", false},
      {123456, "/data/site/banner/123456.html", false},
      {-5, "/data/site/banner/-5.html", false},
      {-2147483647 - 1, "/data/site/banner/-2147483648.html", false},
      {99, "/data/site/banner/99.html", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.icon_type);
    const std::string url = kHost + c.url;
    EXPECT_EQ(ToUtf8(BannerUrl(service_, c.icon_type)), url);
    // Cleared per case so that the call counts and the first call belong to this banner number
    // only.
    network_.ClearCalls();
    network_.SetBody(url, "<div id=\"kyx_start_button\">배너</div>");
    // Fetched again at every call: nothing is kept in memory.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(FetchBanner(service_, c.icon_type),
                "<div id=\"kyx_start_button\">배너</div>");
    }
    const auto calls = network_.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().request.url, url);
    EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kDownloadToCache),
              c.cached ? 2u : 0u);
    EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kOpenStream),
              c.cached ? 0u : 2u);
  }
}

TEST_F(ChannelListTest, FailedBannerFetchGivesTheEmptyText) {
  // A reply that delivers 5-byte pieces and fails with a transfer error after 10 bytes, so part of
  // the body arrives before the failure.
  CannedReply broken;
  broken.body = "<div>partial banner that breaks</div>";
  broken.failure = NetError::kTransfer;
  broken.fail_after_bytes = 10;
  broken.piece_size = 5;
  static const struct {
    int32_t icon_type;
    bool broken_transfer;  // else: nothing answers
  } kCases[] = {{150, false}, {10001, false}, {10002, true}, {-7, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.icon_type);
    if (c.broken_transfer) {
      // Registered only for broken-transfer cases; the others find no reply at their address.
      network_.SetReply(ToUtf8(BannerUrl(service_, c.icon_type)), broken);
    }
    // A partial body is never returned: a broken fresh fetch also gives the empty text.
    EXPECT_EQ(FetchBanner(service_, c.icon_type), "");
  }
}

}  // namespace
}  // namespace corvane
