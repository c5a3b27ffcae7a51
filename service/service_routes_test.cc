// Every request path the service answers, and what it answers for paths and
// methods it does not know, through ServiceHandlers::Handle.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/test_keys.h"
#include "gtest/gtest.h"
#include "service/account_sealer.h"
#include "service/query_text.h"
#include "service/service_crypto.h"
#include "service/service_handlers.h"
#include "service/service_store.h"

namespace corvane {
namespace {

// Fixed times, so anything a handler stamps or derives from the clock is the same on every run.
class FixedClock : public Clock {
 public:
  int64_t NowMs() override { return 1000; }
  int64_t UnixSeconds() override { return 1760000000; }
};

// Sixty-four characters, appended as the id of the statistics query below.
const std::string kClientHash(64, 'a');

// One row of each kind, enough for every route's successful case. The accounts are sealed first,
// because the store refuses an account row that still has a plain password or lacks a sealed one.
ServiceData RouteData(const AccountSealer& sealer) {
  ServiceData d;
  d.sites = {{"AA00000001", "http://shop.example.test/join", "S1", "SV", "C1",
              "", ""}};
  d.channel_lines = {"ZZ13000000,http://a.example.test/j,S,C,1"};
  d.banners = {{7, "<b>7</b>"}};
  d.field_lists = {{"AA00000001", R"({"topField":"name"})"}};
  d.signin_lines = {"CONFIG,LOG_ENABLE,1"};
  d.users = {{"demo", "Hong", "01012345678", "04524", "Seoul", "101",
              "19900102", "M", "gildong@example.test"}};
  d.accounts = {{"demo", "CH01", "gildong", "secret", ""}};
  d.versions = {
      {"1.0.0.1", "BriskoKyx.zip", false, true, "{\\rtf1 notes}", "PK-bundle"}};
  std::string error;
  EXPECT_TRUE(sealer.SealAll(&d, &error)) << error;
  return d;
}

// One request and what the reply must hold; only the start of the body is compared.
struct RouteCase {
  const char* method;
  std::string path;
  std::string query;
  std::string body;
  bool keys;  // the service runs with its key files
  int status;
  std::string body_start;  // the reply's body begins with this
};

// A form body whose token is made for the stored user's phone with test key set 0, the same set
// the keyed handler uses; it is percent-encoded because the body is parsed as a form.
std::string PhoneTokenForm() {
  std::string token;
  EXPECT_TRUE(
      MakePhoneToken(TestKeySet(0).phone_token_key, "01012345678", &token));
  return "token=" + PercentEncode(token);
}

// Each route needs at least one case here, which the second test checks, and a path may appear
// both with and without keys to show which calls need them.
std::vector<RouteCase> Cases() {
  // The statistics query up to its id, which the case completes with kClientHash.
  const std::string stat = "reqType=B&channelCode=CH01&eventType=2&id=";
  return {
      // The catalogue host.
      {"GET", "/data/site/list.json", "", "", true, 200,
       R"({"result":{"site":[{"ctgCode":"C1")"},
      {"HEAD", "/data/site/list.json", "", "", true, 200, R"({"result")"},
      {"POST", "/data/site/list.json", "", "", true, 405, "method not allowed"},
      {"GET", "/data/site/banner/qyr_channel.list", "", "", true, 200,
       "ZZ13000000,http://a.example.test/j,S,C,1\r\n"},
      {"GET", "/data/site/banner/7.html", "", "", true, 200, "<b>7</b>"},
      {"GET", "/data/site/banner/8.html", "", "", true, 404, "no such banner"},
      {"GET", "/data/site/banner/x.html", "", "", true, 400,
       "banner name is not a number"},
      {"GET", "/data/site/field/list.json", "siteCode=AA00000001", "", true,
       200, R"({"result":{"topField":"name"}})"},
      {"GET", "/data/site/field/list.json", "", "", true, 400,
       "siteCode is missing"},
      {"GET", "/resources/veyclient/data/channel.lst", "", "", true, 200,
       "CONFIG,LOG_ENABLE,1\r\n"},
      {"GET", "/client/stat.json", stat + kClientHash, "", true, 200,
       R"({"result":"ok"})"},
      {"GET", "/client/stat.json", "reqType=A", "", true, 400,
       "reqType must be B"},
      // The update service and the update host.
      {"GET", "/client/update/log.json", "result=3&ver=1.0.0.1", "", true, 200,
       R"({"result":"ok"})"},
      {"GET", "/client/update/log.json", "ver=1", "", true, 400,
       "result is missing"},
      {"POST", "/client/version/get.json", "", "", true, 200,
       R"({"downloadUrl":"http://update.example.test/data/bsk/1.0.0.1/)"},
      {"POST", "/client/version/get.json", "", "", false, 503,
       "the update signing key is not configured"},
      {"GET", "/client/version/get.json", "", "", true, 405,
       "the version query is a POST"},
      {"GET", "/data/bsk/1.0.0.1/info.rtf", "", "", true, 200,
       "{\\rtf1 notes}"},
      {"POST", "/data/bsk/latest/BriskoKyx.exe", "", "", true, 200,
       "PK-bundle"},
      {"GET", "/data/bsk/1.0.0.1", "", "", true, 404, "no such file"},
      {"GET", "/data/bsk/9.9.9.9/info.rtf", "", "", true, 404,
       "no such client version"},
      {"PUT", "/data/bsk/1.0.0.1/info.rtf", "", "", true, 405,
       "method not allowed"},
      // The calls of the service's pages.
      {"POST", "/api/profile", "", "userId=demo", true, 200,
       R"({"addr":"Seoul")"},
      {"POST", "/api/profile", "", "userId=demo", false, 200,
       R"({"addr":"Seoul")"},
      {"POST", "/api/profile", "", "userId=nobody", true, 404, "no such user"},
      {"POST", "/api/profile", "", "userId=%zz", true, 400,
       "malformed form body"},
      {"GET", "/api/profile", "", "", true, 405, "the page calls are POSTs"},
      {"POST", "/api/user_info", "", "userId=demo", true, 200, R"({"addr":")"},
      {"POST", "/api/user_info", "", "userId=demo", false, 503,
       "the service keys are not configured"},
      {"POST", "/api/accounts", "", "userId=demo", true, 200,
       R"([{"channelCode":"CH01","loginId":"gildong"}])"},
      {"POST", "/api/accounts", "", "userId=demo&channelCode=CH02", true, 200,
       "[]"},
      {"POST", "/api/auth_info", "", "seed=x&userId=demo", true, 400,
       "seed does not unwrap with the service key"},
      {"POST", "/api/auth_info", "", "seed=x", false, 503,
       "the service keys are not configured"},
      {"POST", "/api/encrypt", "", "seed=x&text=a", true, 400,
       "seed does not unwrap with the service key"},
      {"POST", "/api/decrypt", "", "seed=x&cipher=00", true, 400,
       "seed does not unwrap with the service key"},
      {"POST", "/api/phone", "", PhoneTokenForm(), true, 200,
       R"({"phone":"01012345678"})"},
      {"POST", "/api/phone", "", "token=x", true, 400,
       "token does not read with the phone token key"},
      // Unknown calls: the form is read and the keys checked first.
      {"POST", "/api/nothing", "", "", true, 404, "no such call"},
      {"POST", "/api/nothing", "", "", false, 503,
       "the service keys are not configured"},
      {"POST", "/api/nothing", "", "a=%zz", true, 400, "malformed form body"},
      {"GET", "/api/nothing", "", "", true, 405, "the page calls are POSTs"},
      {"DELETE", "/api/profile", "", "", true, 405, "method not allowed"},
      // The service's pages, and paths nobody serves.
      {"GET", "/", "", "", true, 200, "<p>index</p>"},
      {"GET", "/index.html", "", "", true, 200, "<p>index</p>"},
      {"HEAD", "/style.css", "", "", true, 200, "p {}"},
      {"POST", "/index.html", "", "", true, 405, "method not allowed"},
      {"GET", "/nothing", "", "", true, 404, "no such page"},
      {"POST", "/nothing", "", "", true, 405, "method not allowed"},
      {"GET", "/data/site/nothing.json", "", "", true, 404, "no such page"},
      {"OPTIONS", "/", "", "", true, 405, "method not allowed"},
  };
}

// Both handlers share one store, sealer, clock and page set, and differ only in whether they hold
// the service keys.
class ServiceRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // An in-memory database, so each test starts from only the rows RouteData writes.
    store_ = ServiceStore::Open(":memory:", &error);
    ASSERT_NE(store_, nullptr) << error;
    // The sealer's key is 32 bytes of 'k'; the same sealer seals the data and is handed to both
    // handlers.
    sealer_ = AccountSealer::Create(std::string(32, 'k'), &error);
    ASSERT_NE(sealer_, nullptr) << error;
    ASSERT_TRUE(store_->ReplaceAll(RouteData(*sealer_), &error)) << error;
    // Only these two pages exist; the cases expect "/" to answer with the index page too, and any
    // other unrouted GET to answer 404.
    pages_["/index.html"] = {"text/html; charset=utf-8", "<p>index</p>"};
    pages_["/style.css"] = {"text/css", "p {}"};
    with_keys_ = std::make_unique<ServiceHandlers>(
        *store_, TestKeySet(0).ServiceSide(), sealer_.get(), clock_,
        "http://update.example.test", &pages_);
    // No keys: cases marked false expect 503 from calls that need them, while /api/profile still
    // answers.
    without_keys_ = std::make_unique<ServiceHandlers>(
        *store_, std::nullopt, sealer_.get(), clock_,
        "http://update.example.test", &pages_);
  }

  // Every request carries a form content type, whatever its method.
  ServiceReply Send(const RouteCase& c) {
    ServiceRequest request;
    request.method = c.method;
    request.path = c.path;
    request.query = c.query;
    request.body = c.body;
    request.content_type = "application/x-www-form-urlencoded";
    return (c.keys ? with_keys_ : without_keys_)->Handle(request);
  }

  FixedClock clock_;
  std::unique_ptr<ServiceStore> store_;
  std::unique_ptr<AccountSealer> sealer_;
  StaticFiles pages_;
  std::unique_ptr<ServiceHandlers> with_keys_;
  std::unique_ptr<ServiceHandlers> without_keys_;
};

// Runs every case in order against one fixture; the trace names the method, path, query and key
// mode of a failing case.
TEST_F(ServiceRoutesTest, EveryPathAnswersWithItsStatusAndLine) {
  for (const RouteCase& c : Cases()) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + "?" + c.query +
                 (c.keys ? "" : " (no keys)"));
    ServiceReply reply = Send(c);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    // substr on a body shorter than the expected start returns the whole body, so a short reply
    // fails the comparison instead of throwing.
    EXPECT_EQ(reply.body.substr(0, c.body_start.size()), c.body_start);
  }
}

// A route added without a case above, or hidden behind an earlier route
// that matches its paths, fails here.
TEST_F(ServiceRoutesTest, EveryRouteHasACaseThatReachesIt) {
  // FindRoute of each case's path, nullptr for paths without a route.
  std::vector<const ServiceHandlers::Route*> reached;
  for (const RouteCase& c : Cases()) {
    reached.push_back(ServiceHandlers::FindRoute(c.path));
  }
  // Pointers are compared, which works because Routes always returns the same static array.
  for (const ServiceHandlers::Route& route : ServiceHandlers::Routes()) {
    EXPECT_NE(std::find(reached.begin(), reached.end(), &route), reached.end())
        << route.path;
  }
  // The exact channel list path must reach its own route, not the banner prefix route that also
  // covers it.
  EXPECT_EQ(
      ServiceHandlers::FindRoute("/data/site/banner/qyr_channel.list")->path,
      "/data/site/banner/qyr_channel.list");
  // The root has no route and is left to the static pages.
  EXPECT_EQ(ServiceHandlers::FindRoute("/"), nullptr);
}

}  // namespace
}  // namespace corvane
