// The service over loopback, read by the clients' own code: the form-fill
// catalogue and field list readers, the updater's version reply reader and
// report query, the sign-in statistics request and the crypto channel.
#include <json/json.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "core/crypto/client_crypto.h"
#include "core/crypto/crypto_channel.h"
#include "core/crypto/crypto_primitives.h"
#include "core/crypto/test_keys.h"
#include "core/crypto/update_signature.h"
#include "core/net/service_requests.h"
#include "core/text/text_convert.h"
#include "formfill/channel_list.h"
#include "formfill/field_list_cache.h"
#include "formfill/site_catalogue.h"
#include "gtest/gtest.h"
#include "platform/linux/curl_network/curl_network.h"
#include "service/account_sealer.h"
#include "service/demo_data.h"
#include "service/service_handlers.h"
#include "service/service_listener.h"
#include "service/service_store.h"
#include "updater/bundle_check.h"
#include "updater/report_text.h"
#include "updater/version_reply.h"

namespace corvane {
namespace {

// Runs at static initialisation, before any test, so curl reaches the loopback listener directly
// rather than through a proxy named in the environment.
const bool kNoProxy = [] {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  return true;
}();

// Fixed times, so recorded received_at values can be compared with 1760000000.
class FixedClock : public Clock {
 public:
  int64_t NowMs() override { return 1000; }
  int64_t UnixSeconds() override { return 1760000000; }
};

class Collect : public HttpSink {
 public:
  // Returning true from both callbacks lets the transfer continue; the body is appended chunk by
  // chunk.
  bool OnHead(const HttpReplyHead& head) override {
    status = head.status;
    return true;
  }
  bool OnData(const char* data, size_t size) override {
    body.append(data, size);
    return true;
  }
  int status = 0;
  std::string body;
};

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  std::istringstream in(text);
  Json::CharReaderBuilder builder;
  std::string errors;
  // A parse failure marks the test failed but still returns the null root, so later lookups give
  // empty strings.
  EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << text;
  return root;
}

// The service with the demo data set on a port of its own, and a client
// network and context pointing at it.
class ServiceLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store_ = ServiceStore::Open(":memory:", &error);
    ASSERT_NE(store_, nullptr) << error;
    // The 32-byte account key; the demo passwords are sealed under it before ReplaceAll, so the
    // store holds only sealed passwords.
    accounts_ = AccountSealer::Create(std::string(32, 'a'), &error);
    ASSERT_NE(accounts_, nullptr) << error;
    ServiceData demo = DemoData();
    ASSERT_TRUE(accounts_->SealAll(&demo, &error)) << error;
    ASSERT_TRUE(store_->ReplaceAll(demo, &error)) << error;
    cache_ = ::testing::TempDir() + "/corvane-service-cache";
    (void)std::system(("rm -rf '" + cache_ + "'").c_str());
    keys_ = TestKeySet(0);
    // The lambda reaches handlers_, which is built only after Bind because it needs host_ with the
    // bound port; no request can arrive before Start.
    listener_ = std::make_unique<ServiceListener>(
        [this](const ServiceRequest& r) { return handlers_->Handle(r); });
    ASSERT_TRUE(listener_->Bind("127.0.0.1", 0, &error)) << error;
    host_ = "http://127.0.0.1:" + std::to_string(listener_->port());
    handlers_ = std::make_unique<ServiceHandlers>(
        *store_, keys_.ServiceSide(), accounts_.get(), clock_, host_, nullptr);
    network_ = std::make_unique<CurlNetwork>(cache_);
    // The same host_ is given for all three hosts, so every client request reaches this one
    // listener.
    context_ = std::make_unique<ServiceContext>(
        ServiceContext{*network_, clock_, host_, host_, host_});
    listener_->Start();
  }
  // Stopping here lets no request still run when the handlers and store go away.
  void TearDown() override { listener_->Stop(); }

  Collect Send(const std::string& method, const std::string& url,
               const std::string& body = "") {
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.body = body;
    // Every request, GETs too, carries the form content type the form-body routes read.
    request.headers.push_back(
        "Content-Type: application/x-www-form-urlencoded");
    Collect reply;
    network_->Send(request, &reply);
    return reply;
  }

  FixedClock clock_;
  KeySet keys_;
  std::string cache_;
  std::unique_ptr<ServiceStore> store_;
  std::unique_ptr<AccountSealer> accounts_;
  std::unique_ptr<ServiceHandlers> handlers_;
  // Declared after handlers_ and store_, so it is destroyed before them.
  std::unique_ptr<ServiceListener> listener_;
  std::string host_;
  std::unique_ptr<CurlNetwork> network_;
  std::unique_ptr<ServiceContext> context_;
};

TEST_F(ServiceLoopbackTest, SiteListAndChannelListFillTheCatalogue) {
  SiteCatalogue catalogue(*context_);
  // Loads both the site list and the channel list from the service.
  catalogue.EnsureLoaded();
  // Site list: an exact address, a contained key, a JSON field list site.
  const CatalogueEntryList* shop = catalogue.FindSiteEntriesForAddress(
      u"http://shop.example.co.kr/join.html");
  ASSERT_NE(shop, nullptr);
  ASSERT_EQ(shop->size(), 1u);
  EXPECT_EQ((*shop)[0].site_code, u"AA00000027");
  EXPECT_EQ((*shop)[0].sub_code, u"01");
  // serviceType travels as a JSON string and is read back as the number 3.
  EXPECT_EQ((*shop)[0].service_type, 3);
  const CatalogueEntryList* market = catalogue.FindSiteEntriesForAddress(
      u"http://market.example.kr/signup?step=1");
  ASSERT_NE(market, nullptr);
  EXPECT_EQ((*market)[0].site_code, u"AA00000028");
  // Channel list: exact address and a "_" contained key, serviceType 16.
  const CatalogueEntryList* pay =
      catalogue.FindSiteEntriesForAddress(u"http://pay.example.com/join.html");
  ASSERT_NE(pay, nullptr);
  EXPECT_EQ((*pay)[0].site_code, u"ZZ13000000");
  EXPECT_EQ((*pay)[0].service_type, 16);
  const CatalogueEntryList* partner = catalogue.FindSiteEntriesForAddress(
      u"http://pay.example.com/partner/form.html");
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ((*partner)[0].site_code, u"_ZZ13000001");
  // An address neither list knows finds no entries.
  EXPECT_EQ(catalogue.FindSiteEntriesForAddress(u"http://other.example.org/"),
            nullptr);
}

TEST_F(ServiceLoopbackTest, FieldListsParseFromJsonAndChannelLines) {
  std::unique_ptr<FieldList> shop =
      LoadFieldList(*context_, u"AA00000027", 3, false);
  ASSERT_TRUE(shop->records.has_value());
  // The demo field list for this siteCode has 15 records.
  EXPECT_EQ(shop->records->size(), 15u);
  EXPECT_EQ(shop->top_field, u"name");
  EXPECT_EQ((*shop->records)[10].field_name, u"male");
  EXPECT_EQ((*shop->records)[10].field_value, u"M");
  std::unique_ptr<FieldList> members =
      LoadFieldList(*context_, u"AA00000029", 2, false);
  EXPECT_EQ(members->icon_type, 100);
  std::unique_ptr<FieldList> market =
      LoadFieldList(*context_, u"AA00000028", 3, false);
  ASSERT_TRUE(market->records.has_value());
  ASSERT_TRUE((*market->records)[0].parent.has_value());
  EXPECT_EQ((*market->records)[0].parent->attr_value, u"join_form");
  // A siteCode the service does not know: no records.
  EXPECT_FALSE(
      LoadFieldList(*context_, u"AA99999999", 3, false)->records.has_value());
  // The channel line's one-field list.
  std::unique_ptr<FieldList> pay =
      LoadFieldList(*context_, u"ZZ13000000", 16, false);
  ASSERT_TRUE(pay->records.has_value());
  ASSERT_EQ(pay->records->size(), 1u);
  EXPECT_EQ((*pay->records)[0].attr_value, u"pay_name");
  EXPECT_EQ(pay->pos_y, u"8px");
  // The banner page of iconType 100 and a missing one.
  EXPECT_NE(FetchBanner(*context_, 100).find("StartClient"), std::string::npos);
  // A banner the service answers 404 for comes back as empty text.
  EXPECT_EQ(FetchBanner(*context_, 10001), "");
}

TEST_F(ServiceLoopbackTest, VersionReplyReadsAndItsSignatureCoversTheBundle) {
  Collect reply = Send("POST", host_ + "/client/version/get.json");
  ASSERT_EQ(reply.status, 200);
  VersionReply values;
  ReadVersionReply(reply.body, &values);
  EXPECT_EQ(values.server_version, kDemoClientVersion);
  EXPECT_EQ(values.bundle_name, u"BriskoKyx.zip");
  EXPECT_FALSE(values.forced_update);
  // Both addresses are the update host joined with the current version's directory.
  EXPECT_EQ(values.info_url, host_ + "/data/bsk/1.3.9.0/info.rtf");
  ASSERT_EQ(values.download_url, host_ + "/data/bsk/1.3.9.0/BriskoKyx.zip");

  Collect bundle = Send("POST", values.download_url);
  ASSERT_EQ(bundle.status, 200);
  // The reply's sha256 and size must match the bytes actually downloaded.
  EXPECT_EQ(HexEncode(Sha256(bundle.body)), values.sha256);
  EXPECT_EQ(values.bundle_size, std::to_string(bundle.body.size()));
  EXPECT_EQ(values.bundle_kind, "archive");
  const UpdateTrust trust{keys_.update_public_key_b64, kDefaultUpdateProduct,
                          kDefaultUpdateChannel};
  std::optional<UpdateOffer> offer = OfferOfReply(values, trust);
  ASSERT_TRUE(offer.has_value());
  EXPECT_GT(offer->expires, 0);
  // The signature verifies under this key set's update public key, and only under it.
  EXPECT_TRUE(VerifyUpdateSignature(keys_.update_public_key_b64,
                                    UpdateSignatureMessage(*offer),
                                    values.signature));
  // Another key set's public key refuses it.
  EXPECT_FALSE(VerifyUpdateSignature(TestKeySet(1).update_public_key_b64,
                                     UpdateSignatureMessage(*offer),
                                     values.signature));

  // Release notes at the reply's address and the update host's fallbacks.
  Collect notes = Send("POST", values.info_url);
  EXPECT_EQ(notes.status, 200);
  EXPECT_EQ(notes.body.rfind("{\\rtf1", 0), 0u);
  // The "latest" paths serve the current version's notes and bundle, the bundle also under the
  // ".exe" name.
  EXPECT_EQ(Send("POST", host_ + "/data/bsk/latest/info.rtf").body, notes.body);
  EXPECT_EQ(Send("POST", host_ + "/data/bsk/latest/BriskoKyx.exe").body,
            bundle.body);
  // A version the store does not hold is 404.
  EXPECT_EQ(Send("POST", host_ + "/data/bsk/1.0.0.0/info.rtf").status, 404);
  // The version query is a POST.
  EXPECT_EQ(Send("GET", host_ + "/client/version/get.json").status, 405);
}

TEST_F(ServiceLoopbackTest, UpdateReportWithEncodedQueryIsRecordedIntact) {
  ReportValues values;
  values.site_code = "ZR";
  values.client_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  values.server_version = "1.3.9.0";
  values.installed_version = "1.3.8.0";
  values.result_code = 6;
  values.keep_running = 1;
  // Characters that need escaping in a query, backslashes and non-ASCII text check that the raw
  // query and the decoded value survive intact.
  values.last_error = "Extract_Fail:C:\\a&b=c%d?e#f+g_한글_KillExit";
  std::string query = BuildReportQuery(values);
  Collect reply = Send("GET", host_ + "/client/update/log.json" + query);
  EXPECT_EQ(reply.status, 200);
  std::vector<ReportRow> reports;
  ASSERT_TRUE(store_->Reports(&reports));
  ASSERT_EQ(reports.size(), 1u);
  // The stored query is the raw text without its leading "?".
  EXPECT_EQ(reports[0].query, query.substr(1));
  EXPECT_EQ(reports[0].site_code, "ZR");
  EXPECT_EQ(reports[0].uuid, values.client_id);
  EXPECT_EQ(reports[0].ver, "1.3.9.0");
  EXPECT_EQ(reports[0].old_ver, "1.3.8.0");
  EXPECT_EQ(reports[0].result, "6");
  // The stored error carries the "13__1_" prefix ahead of the given text.
  EXPECT_EQ(reports[0].last_error, "13__1_" + values.last_error);
  EXPECT_EQ(reports[0].received_at, 1760000000);
  // A report without a result number is refused and not recorded.
  EXPECT_EQ(Send("GET", host_ + "/client/update/log.json?siteCode=ZR").status,
            400);
  ASSERT_TRUE(store_->Reports(&reports));
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ServiceLoopbackTest, StatisticsRequestsAreRecordedAndValidated) {
  std::u16string digest =
      ClientIdDigest(u"0f8fad5b-d9cb-469f-a165-70867728950e");
  // Sent through the clients' own request code with the digest as id.
  SendServiceGet(*network_, host_,
                 u"/client/stat.json?reqType=B&channelCode=ZZ20000001"
                 u"&eventType=3&id=" +
                     digest);
  std::vector<StatRow> stats;
  ASSERT_TRUE(store_->Stats(&stats));
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[0].channel_code, "ZZ20000001");
  EXPECT_EQ(stats[0].event_type, "3");
  EXPECT_EQ(ToWide(stats[0].client_hash), digest);
  // Each query breaks one rule: reqType A, a quote and dashes in channelCode, eventType 4, a
  // three-digit id.
  static const char* const kRefused[] = {
      "reqType=A&channelCode=X&eventType=1&id=",
      "reqType=B&channelCode=X%27--&eventType=1&id=",
      "reqType=B&channelCode=X&eventType=4&id=",
      "reqType=B&channelCode=X&eventType=1&id=abc",
  };
  for (const char* query : kRefused) {
    EXPECT_EQ(
        Send("GET",
             host_ + "/client/stat.json?" + query +
                 (std::string(query).back() == '=' ? std::string(64, 'a') : ""))
            .status,
        400)
        << query;
  }
}

TEST_F(ServiceLoopbackTest, SeedUnwrapsAndChannelCipherWorksBothWays) {
  CryptoChannel client(keys_.ClientKeys());
  Bstr seed;
  ASSERT_EQ(client.InitCrypto(&seed), S_OK);
  ASSERT_FALSE(seed.is_null());
  const std::string form_seed = "seed=" + std::string(ToUtf8(seed.str()));
  // The seed text holds a space (symbols, space, hex), which a form body must send as %20.
  auto encoded = [](const std::string& form) {
    std::string out;
    for (char c : form)
      out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
  };
  // Service encrypts, client decrypts.
  Collect enc = Send("POST", host_ + "/api/encrypt",
                     encoded(form_seed) + "&text=%ED%99%8D%EA%B8%B8%EB%8F%99");
  ASSERT_EQ(enc.status, 200) << enc.body;
  Bstr plain;
  ASSERT_EQ(client.DecryptText(
                Bstr(ToWide(ParseJson(enc.body)["cipher"].asString())), &plain),
            S_OK);
  EXPECT_EQ(plain.str(), u"홍길동");
  // Client encrypts, service decrypts.
  Bstr cipher;
  ASSERT_EQ(client.EncryptText(Bstr(u"gildong@example.com"), &cipher), S_OK);
  Collect dec = Send("POST", host_ + "/api/decrypt",
                     encoded(form_seed) + "&cipher=" + ToUtf8(cipher.str()));
  ASSERT_EQ(dec.status, 200) << dec.body;
  // The service answers the decrypted text in its "text" member.
  EXPECT_EQ(ParseJson(dec.body)["text"].asString(), "gildong@example.com");
  // A seed made for another service key is refused.
  CryptoChannel stranger(TestKeySet(1).ClientKeys());
  Bstr other_seed;
  ASSERT_EQ(stranger.InitCrypto(&other_seed), S_OK);
  // A seed wrapped for key set 1 does not unwrap with key set 0's service private key, so the call
  // is 400.
  EXPECT_EQ(Send("POST", host_ + "/api/encrypt",
                 encoded("seed=" + ToUtf8(other_seed.str())) + "&text=x")
                .status,
            400);
}

TEST_F(ServiceLoopbackTest, ProfileEncryptedByTheServiceDecryptsOnTheClient) {
  // Each profile value comes back encrypted to the client's public key.
  Collect reply = Send("POST", host_ + "/api/user_info", "userId=demo");
  ASSERT_EQ(reply.status, 200) << reply.body;
  Json::Value info = ParseJson(reply.body);
  static const struct {
    const char* key;
    const char16_t* plain;
  } kCases[] = {
      {"name", u"홍길동"},
      {"phone_no", u"01012345678"},
      {"zip", u"04524"},
      {"addr", u"서울특별시 중구 세종대로 110"},
      {"addr_detail", u"예제빌딩 3층"},
      {"birth", u"19900102"},
      {"gender", u"M"},
      {"email", u"gildong@example.com"},
  };
  CryptoKeys client_keys = keys_.ClientKeys();
  for (const auto& c : kCases) {
    std::u16string plain;
    // Decrypted with the client's private key; the cases cover non-ASCII names and addresses.
    ASSERT_TRUE(
        DecryptFromService(client_keys, ToWide(info[c.key].asString()), &plain))
        << c.key;
    EXPECT_EQ(plain, c.plain) << c.key;
  }
  // An unknown userId is 404.
  EXPECT_EQ(Send("POST", host_ + "/api/user_info", "userId=nobody").status,
            404);
}

TEST_F(ServiceLoopbackTest, AccountTravelsUnderTheChannelKey) {
  CryptoChannel client(keys_.ClientKeys());
  Bstr seed;
  ASSERT_EQ(client.InitCrypto(&seed), S_OK);
  std::string form = "seed=" + ToUtf8(seed.str());
  // The seed has one space, so replacing the first one is enough.
  form.replace(form.find(' '), 1, "%20");
  Collect reply =
      Send("POST", host_ + "/api/auth_info",
           form + "&userId=demo&channelCode=ZZ20000001&loginId=gildong");
  ASSERT_EQ(reply.status, 200) << reply.body;
  std::string auth = ParseJson(reply.body)["authInfo"].asString();
  // authInfo has three parts split by ';': the login id and password under the channel key, then a
  // third part.
  size_t first = auth.find(';');
  size_t second = auth.find(';', first + 1);
  ASSERT_NE(second, std::string::npos);
  Bstr id, password;
  ASSERT_EQ(client.DecryptText(Bstr(ToWide(auth.substr(0, first))), &id), S_OK);
  ASSERT_EQ(
      client.DecryptText(
          Bstr(ToWide(auth.substr(first + 1, second - first - 1))), &password),
      S_OK);
  EXPECT_EQ(id.str(), u"gildong");
  EXPECT_EQ(password.str(), u"demo-pass-1");
  // The third part is only checked to be present and non-empty.
  EXPECT_FALSE(auth.substr(second + 1).empty());
}

TEST_F(ServiceLoopbackTest, AccountSealedUnderAnotherKeyIsRefusedInOneLine) {
  std::string error;
  // A second sealer with another key; the store then holds passwords the service's own sealer
  // cannot open.
  auto other = AccountSealer::Create(std::string(32, 'z'), &error);
  ServiceData demo = DemoData();
  ASSERT_TRUE(other->SealAll(&demo, &error)) << error;
  ASSERT_TRUE(store_->ReplaceAll(demo, &error)) << error;
  CryptoChannel client(keys_.ClientKeys());
  Bstr seed;
  ASSERT_EQ(client.InitCrypto(&seed), S_OK);
  std::string form = "seed=" + ToUtf8(seed.str());
  form.replace(form.find(' '), 1, "%20");
  Collect reply =
      Send("POST", host_ + "/api/auth_info",
           form + "&userId=demo&channelCode=ZZ20000001&loginId=gildong");
  // The unopenable password is a 500, and no plain password reaches the body.
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.body.find("demo-pass"), std::string::npos);
  // The only newline is the last byte, so the body is exactly one line.
  EXPECT_EQ(reply.body.find('\n'), reply.body.size() - 1) << reply.body;
}

}  // namespace
}  // namespace corvane
