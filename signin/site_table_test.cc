/*
 * Checks the built-in site rows, SiteTable insertion and lookup, the build that merges a
 * downloaded channel list over the built-in rows, and the browser-version probe that can switch
 * the toast off. The build fixture wires an in-memory network, virtual clock and settings store
 * into a ServiceContext. Each build test seeds a canned channel-list body or reply and registry
 * values, calls BuildSiteTable, then checks table size, rows, settings and download count. The
 * version tests write svcVersion and Version values and check ProbeBrowserVersion and
 * ReadBrowserVersionText directly.
 */
#include "signin/site_table.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/address/site_key.h"
#include "core/identity/registry_value.h"
#include "core/net/service_context.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "signin/browser_version.h"
#include "signin/site_table_data.h"

namespace corvane {
namespace {

// Must match the host given to ServiceContext, because the build tests expect the channel list to
// be fetched from kChannelUrl under this host.
constexpr char kServiceHost[] = "https://service.example.test";
constexpr char kChannelUrl[] =
    "https://service.example.test/resources/veyclient/data/channel.lst";

// The built-in rows as the product defines them, row by row.
TEST(BuiltinSitesTest, RowsInTableOrder) {
  // Expected values per row. path is the tail of a host-and-path key, and "" means the key must
  // contain no slash. 65535 stands where the data file writes kUnset, and pairs is the number of
  // filled pair slots.
  static const struct {
    const char16_t* code;
    const char16_t* path;  // "" for a domain row
    const char16_t* ctg;
    uint32_t flags;
    int32_t x, y;
    const char16_t* anchor;
    size_t pairs;
  } kRows[] = {
      {u"ZZ22000000", u"/cash/page/payrequest.aspx", u"23", 0x4, 65535, 65535,
       u"", 1},
      {u"ZZ22000000", u"/culture/certifybranch.jsp", u"23", 0x4, 65535, 65535,
       u"", 1},
      {u"ZZ22000000", u"/myroom/mileage/charge/d_culture_start.html", u"23",
       0x4, 65535, 65535, u"", 1},
      {u"ZZ22000000", u"/myroom/mileage/charge/d_culture_start.html", u"23",
       0x4, 65535, 65535, u"", 1},
      {u"ZZ22000000", u"/cooperation/cultureland/danal/start.euc", u"23", 0x4,
       65535, 65535, u"", 1},
      {u"ZZ22000000", u"/pay/charge.nhn", u"23", 0x4, 65535, 65535, u"", 2},
      {u"ZZ22000000", u"/cash/payment/main.aspx", u"23", 0x4, 65535, 65535, u"",
       1},
      {u"ZZ01000000", u"", u"2", 0x11, 60, 42, u"", 0},
      {u"ZZ02000000", u"", u"3", 0x100, 142, 55, u"", 0},
      {u"ZZ02000000", u"/accounts/loginform.do", u"3", 0x100, 155, 35, u"", 0},
      {u"ZZ03000000", u"", u"4", 0x1, 122, 61, u"", 0},
      {u"ZZ03000000", u"/login.sk", u"4", 0x41, 173, 100, u"formArea", 0},
      {u"ZZ04000000", u"", u"5", 0x1004, 65535, 65535, u"", 0},
      {u"ZZ05000000", u"", u"6", 0x401, 65, 19, u"", 0},
      {u"ZZ06000000", u"", u"7", 0x1, 130, 14, u"", 0},
      {u"ZZ07000000", u"", u"8", 0x1, 65535, 65535, u"", 0},
      {u"ZZ09000000", u"", u"10", 0x4, 65535, 65535, u"", 1},
      {u"ZZ10000000", u"", u"11", 0x41, 140, 128, u"gateway", 0},
      {u"ZZ11000000", u"", u"12", 0x1, 65535, 65535, u"", 0},
      {u"ZZ12000000", u"", u"13", 0x11, 65535, 65535, u"", 0},
      {u"ZZ13000000", u"", u"14", 0x21, 28, 28, u"login_type1", 0},
      {u"ZZ13000000", u"/gate/tplogin.asp", u"14", 0x41, 28, 28,
       u"Login_iF_120106", 0},
      {u"ZZ14000000", u"", u"15", 0x11, 200, 160, u"", 0},
      {u"ZZ15000000", u"", u"16", 0x1, 65535, 65535, u"", 0},
      {u"ZZ16000000", u"", u"17", 0x11, 180, 150, u"", 0},
      {u"ZZ17000000", u"", u"18", 0x404, 73, 37, u"", 0},
      {u"ZZ17000000", u"/login/login_tot.asp", u"18", 0x1, 122, 33, u"", 0},
      {u"ZZ18000000", u"", u"19", 0x804, 65535, 65535, u"", 0},
      {u"ZZ19000000", u"", u"20", 0x11, 160, 80, u"", 0},
      {u"ZZ20000000", u"", u"21", 0x1, 65535, 65535, u"", 0},
      {u"ZZ21000000", u"", u"22", 0x404, 65535, 65535, u"", 0},
      {u"ZZ24000000", u"", u"25", 0x4, 65535, 65535, u"", 0},
      {u"ZZ25000000", u"", u"26", 0x1, 180, 35, u"", 0},
      {u"ZZ26000000", u"", u"27", 0x1, 65535, 65535, u"", 0},
      {u"ZZ27000000", u"", u"28", 0x1, 65535, 65535, u"", 0},
      {u"ZZ28000000", u"", u"29", 0x11, 65535, 65535, u"", 0},
      {u"ZZ31000000", u"", u"32", 0x21, 100, 30, u"login_area", 0},
      {u"ZZ32000000", u"", u"33", 0x41, 100, 30, u"login_area", 0},
      {u"ZZ33000000", u"", u"34", 0x1, 100, 35, u"", 0},
      {u"ZZ35000000", u"", u"36", 0x4, 65535, 65535, u"", 0},
      {u"ZZ36000000", u"", u"37", 0x4, 65535, 65535, u"", 0},
      {u"ZZ37000000", u"", u"38", 0x4, 65535, 65535, u"", 0},
      {u"ZZ38000000", u"", u"39", 0x1, 110, 30, u"", 0},
      {u"ZZ39000000", u"", u"40", 0x4, 65535, 65535, u"", 0},
  };
  const std::vector<SiteEntry> entries = MakeBuiltinSiteEntries();
  ASSERT_EQ(entries.size(), std::size(kRows));
  for (size_t i = 0; i < entries.size(); ++i) {
    // Numbers rows from 1 so failure messages count rows the way the table's reader does.
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const SiteEntry& e = entries[i];
    EXPECT_EQ(e.channel_code, kRows[i].code);
    const std::u16string path(kRows[i].path);
    // Only the path part is listed here, so domain rows are checked by the absence of '/' and path
    // rows by suffix.
    if (path.empty()) {
      EXPECT_EQ(e.url_key.find(u'/'), std::u16string::npos);
    } else {
      // Asserting the length first stops the substr below from receiving a start position past the
      // end of the key.
      ASSERT_GE(e.url_key.size(), path.size());
      EXPECT_EQ(e.url_key.substr(e.url_key.size() - path.size()), path);
    }
    EXPECT_EQ(e.ctg_code, kRows[i].ctg);
    EXPECT_EQ(e.flags, kRows[i].flags);
    EXPECT_EQ(e.panel_offset_x, kRows[i].x);
    EXPECT_EQ(e.panel_offset_y, kRows[i].y);
    EXPECT_EQ(e.anchor_id, kRows[i].anchor);
    EXPECT_EQ(e.field_pairs.size(), kRows[i].pairs);
    // MakeBuiltinSiteEntries never sets submit_attr, so every built-in entry must leave it empty.
    EXPECT_TRUE(e.submit_attr.empty());
  }
}

// Each row is reached from an address of its own key: host and path rows
// through group 1, domain rows through group 4 (so every domain is a
// registrable domain of the pattern); no two rows share a key.
TEST(BuiltinSitesTest, EveryKeyIsReachableFromItsAddress) {
  std::set<std::u16string> keys;
  for (const SiteEntry& e : MakeBuiltinSiteEntries()) {
    SCOPED_TRACE(ToUtf8(e.url_key));
    // insert returns false for a key already in the set, which catches duplicate keys.
    EXPECT_TRUE(keys.insert(e.url_key).second);
    // An unchanged result shows the stored key is already in the normalized form that address
    // lookups produce.
    EXPECT_EQ(LowerVeyAddress(e.url_key), e.url_key);
    const bool has_path = e.url_key.find(u'/') != std::u16string::npos;
    const std::u16string address =
        u"https://" + (has_path ? e.url_key : u"www." + e.url_key + u"/") +
        u"?q=1";
    std::optional<VeySiteKeys> found = FindVeySiteKeys(address);
    ASSERT_TRUE(found.has_value());
    // Host-and-path keys must come back in lookup[0] and domain keys in lookup[2].
    EXPECT_EQ(has_path ? found->lookup[0] : found->lookup[2], e.url_key);
  }
  // The fallback domain's ending is not matched by the pattern, so it gives no keys here. It
  // counts as known only through FallbackDomain.
  EXPECT_FALSE(FindVeySiteKeys(u"http://www." +
                               std::u16string(FallbackDomain()) + u"/watch")
                   .has_value());
}

// Input names are lowered while area tags and ids keep their case. Indexes are table positions, so
// they depend on the row order in the data file.
TEST(BuiltinSitesTest, PairsAreLowercasedAndAreasKept) {
  const std::vector<SiteEntry> entries = MakeBuiltinSiteEntries();
  EXPECT_EQ(entries[0].field_pairs[0].id_name,
            u"ctl00_contentplaceholder1_payinfocontrol_culturecontrol_txt_"
            u"culture_id");
  // FieldPair is compared as an aggregate in the order id name, password name, has_area, area.
  EXPECT_EQ(entries[2].field_pairs[0], (FieldPair{u"id", u"pw", false, {}}));
  EXPECT_EQ(entries[5].field_pairs[0],
            (FieldPair{
                u"cultureid", u"culturepasswd", true, {u"form", u"form_11C"}}));
  EXPECT_EQ(entries[5].field_pairs[1],
            (FieldPair{u"userid", u"userpwd", true, {u"form", u"form_11D"}}));
  EXPECT_EQ(entries[6].field_pairs[0], (FieldPair{u"txtcultureloginid",
                                                  u"txtcultureloginpwd",
                                                  true,
                                                  {u"div", u"divCulture"}}));
  EXPECT_EQ(entries[16].field_pairs[0],
            (FieldPair{u"email", u"pass", false, {}}));
  EXPECT_EQ(entries[19].url_key, EcommerceSiteKey());
}

// Insert returns a pointer to the stored row. Inserting the same key again replaces the row,
// leaving size 1, while the earlier pointer still reads the old values.
TEST(SiteTableTest, InsertReplacesAndKeepsTheOldRowAlive) {
  SiteTable table;
  SiteEntry first;
  first.channel_code = u"ZZ50000000";
  first.url_key = u"fictional-mall.com";
  const SiteEntry* old_row = table.Insert(first);
  SiteEntry second = first;
  second.channel_code = u"ZZ51000000";
  table.Insert(second);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.Find(u"fictional-mall.com")->channel_code, u"ZZ51000000");
  EXPECT_EQ(old_row->channel_code, u"ZZ50000000");        // still readable
  EXPECT_EQ(table.Find(u"Fictional-Mall.com"), nullptr);  // exact keys
  EXPECT_EQ(table.Find(u""), nullptr);
}

class SiteTableBuildTest : public ::testing::Test {
 protected:
  // Writes a string value under the local-machine browser-version key in the in-memory store. A
  // failed ASSERT only returns from this helper, not from the calling test.
  void SetBrowserVersion(std::u16string_view name, std::u16string_view text) {
    RegKey key;
    ASSERT_EQ(store_.CreateKey(RegRoot::kLocalMachine, kBrowserVersionKey,
                               KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteStringValue(key, name, text), ERROR_SUCCESS);
  }
  // Counts cache downloads, which the tests use to show the channel list is fetched once per
  // table.
  size_t Downloads() const {
    return network_.CallCount(NetworkCall::Kind::kDownloadToCache);
  }

  VirtualClock clock_;
  MemoryNetwork network_;
  MemorySettingsStore store_;
  // Declared after network_ and clock_ because members initialize in declaration order and this
  // one is built from them.
  ServiceContext service_{network_, clock_, kServiceHost,
                          "https://partner.example.test",
                          "https://update.example.test"};
  SiteTable table_;
};

// With no body set for the channel URL, one download is still attempted, only the 44 built-in rows
// remain, and settings stay at their defaults even for an 8.x version.
TEST_F(SiteTableBuildTest, WithoutChannelListOnlyBuiltinRowsAndNoProbe) {
  SetBrowserVersion(u"svcVersion", u"8.0.6001");
  table_.BuildSiteTable(service_, store_);
  EXPECT_TRUE(table_.built());
  EXPECT_EQ(table_.size(), kBuiltinSiteCount);
  EXPECT_EQ(table_.settings(), SigninSettings{});  // toast still on
  EXPECT_EQ(Downloads(), 1u);
}

// CONFIG lines set settings. A site line whose key, once lowercased, matches a built-in row
// replaces it, with columns code, key, category, flags, x, y. A line with only three columns gets
// kDefaultSiteFlags. Both "\r\n" and "\n" line ends are accepted.
TEST_F(SiteTableBuildTest, ChannelListExtendsReplacesAndSets) {
  SetBrowserVersion(u"svcVersion", u"11.0.9600.16428");
  network_.SetBody(kChannelUrl,
                   "CONFIG,TP_SIZE,320,240\r\n"
                   "ZZ01000000,FICTIONAL-PORTAL-A.com,2,2,7,8\r\n"
                   "ZZ60000000,m.fictional-newsite.io,61\r\n"
                   "CONFIG,LOG_ENABLE,0\r\n");
  table_.BuildSiteTable(service_, store_);
  EXPECT_EQ(table_.size(), kBuiltinSiteCount + 1);
  const SiteEntry* replaced = table_.Find(u"fictional-portal-a.com");
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->flags, 2u);
  EXPECT_EQ(replaced->panel_offset_x, 7);
  const SiteEntry* added = table_.Find(u"m.fictional-newsite.io");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->ctg_code, u"61");
  EXPECT_EQ(added->flags, kDefaultSiteFlags);
  EXPECT_EQ(table_.settings().toast_width, 320);
  EXPECT_EQ(table_.settings().toast_height, 240);
  EXPECT_EQ(table_.settings().log_enable, 0);
  EXPECT_EQ(table_.settings().toast_enable, 1);  // browser 11
}

// The probe runs after the list is applied, so an 8.x Version overrides TP_ENABLE,1.
TEST_F(SiteTableBuildTest, OldBrowserTurnsToastOffOverTheChannelList) {
  SetBrowserVersion(u"Version", u"8.0.7601.17514");
  network_.SetBody(kChannelUrl, "CONFIG,TP_ENABLE,1\n");
  table_.BuildSiteTable(service_, store_);
  EXPECT_EQ(table_.settings().toast_enable, 0);
}

// A row under kAllDisplayKey sets every row's flags to kSiteFlagNoStartIcon: built-in rows, list
// rows and the all-display row itself.
TEST_F(SiteTableBuildTest, AllDisplayRowSetsEveryRowsFlags) {
  network_.SetBody(kChannelUrl,
                   "ZZ60000000,m.fictional-newsite.io,61,2\n"
                   "ZZ00000000,all.display,0,1048576\n");
  table_.BuildSiteTable(service_, store_);
  for (const SiteEntry& builtin : MakeBuiltinSiteEntries()) {
    EXPECT_EQ(table_.Find(builtin.url_key)->flags, kSiteFlagNoStartIcon);
  }
  EXPECT_EQ(table_.Find(u"m.fictional-newsite.io")->flags,
            kSiteFlagNoStartIcon);
  EXPECT_EQ(table_.Find(kAllDisplayKey)->flags, kSiteFlagNoStartIcon);
}

// A held cache file and failing cache reads each leave only the built-in rows. A second table is
// needed because a table builds only once.
TEST_F(SiteTableBuildTest, UnreadableCacheFileCountsAsNoList) {
  network_.SetBody(kChannelUrl, "ZZ60000000,m.fictional-newsite.io,61\n");
  network_.HoldCacheFile(network_.CachePathFor(kChannelUrl));
  table_.BuildSiteTable(service_, store_);
  EXPECT_EQ(table_.size(), kBuiltinSiteCount);

  SiteTable second;
  network_.ReleaseCacheFile(network_.CachePathFor(kChannelUrl));
  network_.FailCacheReads(true);
  second.BuildSiteTable(service_, store_);
  EXPECT_EQ(second.size(), kBuiltinSiteCount);
}

// A 404 status discards the body, so the list row is never added.
TEST_F(SiteTableBuildTest, FailedDownloadStatusCountsAsNoList) {
  CannedReply reply;
  reply.status = 404;
  reply.body = "ZZ60000000,m.fictional-newsite.io,61\n";
  network_.SetReply(kChannelUrl, reply);
  table_.BuildSiteTable(service_, store_);
  EXPECT_EQ(table_.Find(u"m.fictional-newsite.io"), nullptr);
}

// Four concurrent callers trigger one download, and each caller returns only after the table is
// complete. A later call does not rebuild.
TEST_F(SiteTableBuildTest, BuildsOnceEvenWithCallersOnSeveralThreads) {
  network_.SetBody(kChannelUrl, "ZZ60000000,m.fictional-newsite.io,61\n");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([this] {
      table_.BuildSiteTable(service_, store_);
      // Whoever returns finds the table complete.
      EXPECT_NE(table_.Find(u"m.fictional-newsite.io"), nullptr);
    });
  }
  for (std::thread& thread : threads) thread.join();
  table_.BuildSiteTable(service_, store_);
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_EQ(table_.size(), kBuiltinSiteCount + 1);
}

class BrowserVersionTest : public ::testing::Test {
 protected:
  // Uses EXPECT rather than ASSERT because ASSERT needs a function returning void.
  RegKey Key() {
    RegKey key;
    EXPECT_EQ(store_.CreateKey(RegRoot::kLocalMachine, kBrowserVersionKey,
                               KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  MemorySettingsStore store_;
};

TEST_F(BrowserVersionTest, ToastOffOnlyForAReadableOldVersion) {
  // Long enough that the reader has to read the value again with a larger buffer; its major
  // version 8 must still switch the toast off.
  const std::u16string long_version = u"8." + std::u16string(400, u'1');
  static const struct {
    const char16_t* svc_version;  // null: absent
    const char16_t* version;
    int32_t start;
    int32_t expect;
  } kCases[] = {
      {u"11.0.9600.16428", u"9.11.9600.16428", 1, 1},
      {nullptr, u"8.0.7601.17514", 1, 0},
      {u"", u"8.0", 1, 0},  // an empty svcVersion gives no text
      {u"9.0", nullptr, 1, 1},
      {u"8.0", nullptr, 1, 0},
      {u"7.0.6000", nullptr, 1, 0},
      {u"11", u"8.0", 1, 1},       // no dot: unchanged, Version not read
      {u".8", nullptr, 1, 1},      // dot at the start
      {u"beta.8", nullptr, 1, 1},  // no number before the dot
      {u"11.0", nullptr, 0, 0},    // never turns it on
      {nullptr, nullptr, 1, 1},
      {long_version.c_str(), nullptr, 1, 0},  // read again, larger
  };
  // svcVersion is preferred over Version. An empty or missing svcVersion falls back to Version.
  // Text without a usable number before a dot leaves the setting unchanged. The probe only ever
  // turns the toast off.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.svc_version ? ToUtf8(c.svc_version) : "(none)");
    // Deleting the key first keeps a value from the previous case from carrying into this one.
    store_.DeleteTree(RegRoot::kLocalMachine, kBrowserVersionKey);
    RegKey key = Key();
    if (c.svc_version) WriteStringValue(key, u"svcVersion", c.svc_version);
    if (c.version) WriteStringValue(key, u"Version", c.version);
    SigninSettings settings;
    settings.toast_enable = c.start;
    ProbeBrowserVersion(store_, &settings);
    EXPECT_EQ(settings.toast_enable, c.expect);
  }
}

// A DWORD svcVersion is not text, so the reader falls back to the string Version.
TEST_F(BrowserVersionTest, NonTextSvcVersionFallsBackToVersion) {
  RegKey key = Key();
  WriteDwordValue(key, u"svcVersion", 11);
  WriteStringValue(key, u"Version", u"8.0");
  EXPECT_EQ(ReadBrowserVersionText(store_), u"8.0");
}

// Without the key there is no text at all, not an empty string.
TEST_F(BrowserVersionTest, MissingKeyGivesNothing) {
  EXPECT_EQ(ReadBrowserVersionText(store_), std::nullopt);
}

}  // namespace
}  // namespace corvane
