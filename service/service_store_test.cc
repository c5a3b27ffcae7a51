/*
 * Tests the SQLite-backed ServiceStore and the fixture text reader. Each store test opens a fresh
 * ":memory:" store in SetUp and usually fills it from SampleData, whose accounts are sealed under
 * a fixed test key. The tests cover emptiness, the cap on stored events, a round trip through the
 * fixture text, rollback of a failed import, and lookups whose keys carry SQL text. ExpectSameData
 * compares selected fields only, and compares sealed passwords by opening them rather than byte
 * for byte.
 */
#include "service/service_store.h"

#include <json/json.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "service/account_sealer.h"
#include "service/fixture_file.h"

namespace corvane {
namespace {

// The account key of these tests.
const AccountSealer& TestSealer() {
  // Built once on first use and shared by SampleData and ExpectSameData, so sealing and opening
  // use the same 32-byte key.
  static const std::unique_ptr<AccountSealer> sealer = [] {
    std::string error;
    return AccountSealer::Create(std::string(32, 'k'), &error);
  }();
  return *sealer;
}

// The sample covers Korean text, a negative banner icon type, a password holding ';' and ',', and
// a bundle with NUL and 0xff bytes. The accounts are sealed before returning, because ReplaceAll
// refuses unsealed ones.
ServiceData SampleData() {
  ServiceData d;
  d.sites = {{"AA00000027", "http://shop.example.co.kr/join", "S1", "SV", "C1",
              "3", ""},
             {"AA00000028", "market.example.kr", "", "SV", "C2", "", "1"}};
  d.channel_lines = {"#comment,x", "ZZ13000000,http://a.example.com/j,S,C,1"};
  d.banners = {{100, "<b>배너</b>"}, {-5, "<i>neg</i>"}};
  d.field_lists = {{"AA00000027",
                    R"({"topField":"name","fieldInfo":[{"fieldName":"name",)"
                    R"("type":"text","attrName":"id","attrValue":"nm"}]})"}};
  d.signin_lines = {"CONFIG,LOG_ENABLE,1"};
  d.users = {{"demo", "홍길동", "01012345678", "04524", "서울특별시 중구",
              "101호", "19900102", "M", "gildong@example.com"}};
  d.accounts = {{"demo", "CH01", "gildong", "pa;ss,word", ""}};
  std::string error;
  EXPECT_TRUE(TestSealer().SealAll(&d, &error)) << error;
  // The length 13 is passed explicitly so the string keeps the two NUL bytes and the bytes after
  // them, which a plain C-string constructor would cut off.
  std::string bundle("PK\x03\x04\0\0binary\xff", 13);
  d.versions = {
      {"1.3.9.0", "BriskoKyx.zip", true, true, "{\\rtf1 새 버전}", bundle},
      {"1.3.8.0", "old.zip", false, false, "{\\rtf1 old}", "x"}};
  // Id 0 is only a placeholder, since the store assigns report and statistics ids itself.
  // last_error holds the decoded form of the lasterror value in the query: %26 becomes &.
  d.reports = {{0, 1700000000, "result=3&lasterror=13__1_a%26b", "ZR", "u",
                "1.3.9.0", "1.3.8.0", "3", "13__1_a&b"}};
  d.stats = {{0, 1700000001, "B", "CH01", "2", std::string(64, 'a')}};
  return d;
}

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  std::istringstream in(text);
  Json::CharReaderBuilder builder;
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << text;
  return root;
}

// Precondition: users, accounts, reports and stats each hold at least one row, because only their
// sizes are asserted before index 0 is read. Banners are compared by count only.
void ExpectSameData(const ServiceData& a, const ServiceData& b) {
  ASSERT_EQ(a.sites.size(), b.sites.size());
  for (size_t i = 0; i < a.sites.size(); ++i) {
    EXPECT_EQ(a.sites[i].site_code, b.sites[i].site_code);
    EXPECT_EQ(a.sites[i].site_url, b.sites[i].site_url);
    EXPECT_EQ(a.sites[i].service_type, b.sites[i].service_type);
    EXPECT_EQ(a.sites[i].domain_code, b.sites[i].domain_code);
  }
  EXPECT_EQ(a.channel_lines, b.channel_lines);
  EXPECT_EQ(a.signin_lines, b.signin_lines);
  ASSERT_EQ(a.banners.size(), b.banners.size());
  ASSERT_EQ(a.field_lists.size(), b.field_lists.size());
  for (size_t i = 0; i < a.field_lists.size(); ++i) {
    // The same JSON object; the member order may differ.
    EXPECT_EQ(ParseJson(a.field_lists[i].result_json),
              ParseJson(b.field_lists[i].result_json));
  }
  ASSERT_EQ(a.users.size(), b.users.size());
  EXPECT_EQ(a.users[0].name, b.users[0].name);
  EXPECT_EQ(a.users[0].email, b.users[0].email);
  ASSERT_EQ(a.accounts.size(), b.accounts.size());
  // Sealed with fresh nonces, so compared by what they open to.
  for (const ServiceData* data : {&a, &b}) {
    std::string password, error;
    EXPECT_TRUE(TestSealer().Open(data->accounts[0], &password, &error))
        << error;
    EXPECT_EQ(password, "pa;ss,word");
  }
  ASSERT_EQ(a.versions.size(), b.versions.size());
  for (size_t i = 0; i < a.versions.size(); ++i) {
    EXPECT_EQ(a.versions[i].bundle, b.versions[i].bundle);
    EXPECT_EQ(a.versions[i].notes_rtf, b.versions[i].notes_rtf);
    EXPECT_EQ(a.versions[i].current, b.versions[i].current);
    EXPECT_EQ(a.versions[i].forced_update, b.versions[i].forced_update);
  }
  ASSERT_EQ(a.reports.size(), b.reports.size());
  EXPECT_EQ(a.reports[0].query, b.reports[0].query);
  EXPECT_EQ(a.reports[0].last_error, b.reports[0].last_error);
  EXPECT_EQ(a.reports[0].received_at, b.reports[0].received_at);
  ASSERT_EQ(a.stats.size(), b.stats.size());
  EXPECT_EQ(a.stats[0].client_hash, b.stats[0].client_hash);
}

class ServiceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store_ = ServiceStore::Open(":memory:", &error);
    ASSERT_NE(store_, nullptr) << error;
  }
  std::unique_ptr<ServiceStore> store_;
};

TEST_F(ServiceStoreTest, NewDatabaseIsEmptyUntilFilled) {
  EXPECT_TRUE(store_->IsEmpty());
  std::string error;
  ASSERT_TRUE(store_->ReplaceAll(SampleData(), &error)) << error;
  EXPECT_FALSE(store_->IsEmpty());
}

// Anyone can send reports and statistics: each table keeps its newest rows
// up to the cap, the oldest going first.
TEST_F(ServiceStoreTest, StoredEventsKeepTheNewestUpToTheCap) {
  EXPECT_EQ(store_->stored_event_cap(), ServiceStore::kDefaultStoredEventCap);
  // With a cap of 3 and five inserts of each kind, the fourth and fifth inserts drop the rows with
  // ids 1 and 2. That leaves the results "3", "4" and "5" in id order.
  store_->set_stored_event_cap(3);
  for (int i = 1; i <= 5; ++i) {
    ReportRow report;
    report.result = std::to_string(i);
    ASSERT_TRUE(store_->AddReport(report));
    StatRow stat;
    stat.event_type = std::to_string(i);
    ASSERT_TRUE(store_->AddStat(stat));
  }
  std::vector<ReportRow> reports;
  std::vector<StatRow> stats;
  ASSERT_TRUE(store_->Reports(&reports));
  ASSERT_TRUE(store_->Stats(&stats));
  std::vector<std::string> kept_reports, kept_stats;
  for (const ReportRow& r : reports) kept_reports.push_back(r.result);
  for (const StatRow& s : stats) kept_stats.push_back(s.event_type);
  const std::vector<std::string> newest = {"3", "4", "5"};
  EXPECT_EQ(kept_reports, newest);
  EXPECT_EQ(kept_stats, newest);
  // Ids go on rising after the oldest were dropped.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_LT(reports[1].id, reports[2].id);
  // The newest row keeps id 5 although only three rows remain, so the test expects ids of dropped
  // rows never to be reused.
  EXPECT_EQ(reports[2].id, 5);
}

TEST_F(ServiceStoreTest, ImportExportRoundTripThroughTheFixtureText) {
  std::string error;
  ServiceData imported;
  // The data passes through WriteFixture and ReadFixture first, so the store receives exactly what
  // an import of a fixture file would give.
  ASSERT_TRUE(ReadFixture(WriteFixture(SampleData()), &imported, &error))
      << error;
  ASSERT_TRUE(store_->ReplaceAll(imported, &error)) << error;
  ServiceData exported;
  ASSERT_TRUE(store_->ReadAll(&exported, &error)) << error;
  // Banners and field lists come back ordered by their keys.
  ServiceData expected = SampleData();
  // ReadAll returns banners ordered by icon type, so -5 comes before 100, and the expected copy is
  // swapped to match. The single field list needs no reordering.
  std::swap(expected.banners[0], expected.banners[1]);
  ExpectSameData(expected, exported);
  // The second export text equals the first: nothing drifts.
  ServiceData again;
  ASSERT_TRUE(ReadFixture(WriteFixture(exported), &again, &error));
  // Writing, reading and writing again must yield identical text, which shows that the fixture
  // format is stable after one round trip.
  EXPECT_EQ(WriteFixture(again), WriteFixture(exported));
}

TEST_F(ServiceStoreTest, FailedImportKeepsThePreviousData) {
  std::string error;
  ASSERT_TRUE(store_->ReplaceAll(SampleData(), &error)) << error;
  ServiceData broken = SampleData();
  // Two versions with one name break the UNIQUE rule half-way.
  broken.versions.push_back(broken.versions[0]);
  // Clearing the sites makes a rollback visible. Had the partial write stood, Sites would return
  // no rows instead of the 2 rows from the first import.
  broken.sites.clear();
  EXPECT_FALSE(store_->ReplaceAll(broken, &error));
  EXPECT_FALSE(error.empty());
  std::vector<SiteRow> sites;
  ASSERT_TRUE(store_->Sites(&sites));
  EXPECT_EQ(sites.size(), 2u);
}

TEST_F(ServiceStoreTest, LookupsBindTheirValues) {
  std::string error;
  ASSERT_TRUE(store_->ReplaceAll(SampleData(), &error)) << error;
  EXPECT_EQ(store_->CurrentVersion()->client_version, "1.3.9.0");
  EXPECT_EQ(store_->Version("1.3.8.0")->name, "old.zip");
  // Keys holding quotes or an SQL comment must match no row, which holds because the values are
  // bound as parameters rather than spliced into the statement.
  EXPECT_FALSE(store_->Version("1.3.8.0' OR '1'='1").has_value());
  EXPECT_EQ(store_->Banner(-5), "<i>neg</i>");
  // Icon type 101 is absent, so the lookup is an exact match and returns nothing.
  EXPECT_FALSE(store_->Banner(101).has_value());
  EXPECT_TRUE(store_->FieldListResult("AA00000027").has_value());
  EXPECT_FALSE(store_->FieldListResult("AA00000027' --").has_value());
  EXPECT_EQ(store_->Account("demo", "CH01")->login_id, "gildong");
  // The user exists but not with channel CH02, so the user id and channel code must both match.
  EXPECT_FALSE(store_->Account("demo", "CH02").has_value());
}

TEST(FixtureFileTest, RefusesMalformedMembersByName) {
  // Each malformed fixture text is paired with the member name that the error message must
  // contain.
  static const struct {
    const char* text;
    const char* named;
  } kCases[] = {
      {"[]", "not a JSON object"},
      {R"({"sites": {}})", "\"sites\""},
      {R"({"sites": [1]})", "\"sites\""},
      {R"({"channelLines": [{}]})", "\"channelLines\""},
      {R"({"banners": [{"iconType": "x"}]})", "\"banners\""},
      {R"({"versions": [{"bundleBase64": "***"}]})", "\"versions\""},
      {R"({"users": [{"name": []}]})", "\"users\""},
      // Once a jsoncpp exception out of the reader.
      {R"({"versions": [{"current": "yes"}]})", "\"versions\""},
      {R"({"versions": [{"current": {}}]})", "\"versions\""},
  };
  for (const auto& c : kCases) {
    ServiceData data;
    std::string error;
    EXPECT_FALSE(ReadFixture(c.text, &data, &error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
  ServiceData data;
  std::string error;
  // An empty object is accepted, so every top-level member of the fixture is optional.
  EXPECT_TRUE(ReadFixture("{}", &data, &error)) << error;
}

}  // namespace
}  // namespace corvane
