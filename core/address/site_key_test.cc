#include "core/address/site_key.h"

#include <optional>
#include <string>

#include "core/address/address_samples.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

constexpr AddressEngine kEngines[] = {AddressEngine::kStd,
                                      AddressEngine::kBoost};

std::string Describe(const std::optional<std::u16string>& key) {
  return key ? "[" + ToUtf8(*key) + "]" : "no key";
}

std::string Describe(const std::optional<VeySiteKeys>& keys) {
  if (!keys) return "no keys";
  return "[" + ToUtf8(keys->lookup[0]) + "] [" + ToUtf8(keys->lookup[1]) +
         "] [" + ToUtf8(keys->lookup[2]) + "] port [" +
         ToUtf8(keys->groups.port) + "] query [" + ToUtf8(keys->groups.query) +
         "]";
}

TEST(KyxSiteKeyTest, KeyOfEachAddress) {
  static const struct {
    std::u16string address;
    std::optional<std::u16string> want;
  } kCases[] = {
      // Upper case in scheme, host and path does not change the key.
      {u"HTTP://WWW.EXAMPLE.COM/LOGIN?X=Y", u"http://www.example.com/login"},
      {u"Https://Www.Example.Co.Kr/Path", u"https://www.example.co.kr/path"},
      {u"HTTPS://EXAMPLE.COM/", u"https://example.com/"},
      // Only A to Z are lowered.
      {u"HTTP://ÄBC.COM/ÄÖ/Σ", u"http://Äbc.com/ÄÖ/Σ"},
      {u"https://example.com/한글/페이지?q=값",
       u"https://example.com/한글/페이지"},
      // Query out, fragment without a query in.
      {u"https://example.com/a?q#f", u"https://example.com/a"},
      {u"https://example.com/a#Frag", u"https://example.com/a#frag"},
      // A port hides the address; one in its query still gives a key.
      {u"HTTP://EXAMPLE.COM:8080/A", std::nullopt},
      {u"HTTP://EXAMPLE.COM:8080/A?U=HTTP://WWW.EXAMPLE.NET/B",
       u"http://www.example.net/b"},
      {u"HTTPS://EXAMPLE.COM", std::nullopt},
      {u"http://192.168.0.1/", std::nullopt},
      {u"https://example.de/", std::nullopt},
      {u"https://example.io/", std::nullopt},
      {u"ftp://example.com/", std::nullopt},
      {u"FILE://example.com/", std::nullopt},
      {u"", std::nullopt},
  };
  for (AddressEngine engine : kEngines) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(AddressEngineName(engine)) + " on " +
                   ToUtf8(c.address));
      EXPECT_EQ(Describe(FindKyxSiteKey(c.address, engine)), Describe(c.want));
    }
  }
}

TEST(VeySiteKeysTest, KeysOfEachAddress) {
  static const struct {
    std::u16string address;
    bool found;
    std::u16string by_path, by_host, by_domain, port, query;
  } kCases[] = {
      {u"HTTPS://WWW.EXAMPLE.COM:8443/LOGIN?NEXT=/", true,
       u"www.example.com:8443/login", u"www.example.com:8443", u"example.com",
       u"8443", u"?next=/"},
      {u"https://Bit.LY/AbC", true, u"bit.ly/abc", u"bit.ly", u"bit.ly"},
      {u"https://App.Example.IO/", true, u"app.example.io/", u"app.example.io",
       u"example.io"},
      // Every letter is lowered, not only A to Z.
      {u"https://WWW.EXAMPLE.COM/ÄÖ/Σ", true, u"www.example.com/äö/σ",
       u"www.example.com", u"example.com"},
      {u"http://ÄBC.CO.KR/", true, u"äbc.co.kr/", u"äbc.co.kr", u"äbc.co.kr"},
      {u"https://www.example.com/a#frag", true, u"www.example.com/a#frag",
       u"www.example.com", u"example.com"},
      {u"https://www.example.com", false},
      {u"HTTPS://192.168.0.1/", false},
      {u"https://example.de/", false},
      {u"ftp://example.com/", false},
      {u"", false},
  };
  for (AddressEngine engine : kEngines) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(AddressEngineName(engine)) + " on " +
                   ToUtf8(c.address));
      std::optional<VeySiteKeys> got = FindVeySiteKeys(c.address, engine);
      std::optional<VeySiteKeys> want;
      if (c.found) {
        want.emplace();
        want->lookup = {c.by_path, c.by_host, c.by_domain};
        want->groups.port = c.port;
        want->groups.query = c.query;
      }
      EXPECT_EQ(Describe(got), Describe(want));
      if (got) {
        EXPECT_EQ(got->fallback_key(), c.by_domain);
        EXPECT_EQ(got->groups.host_port_path, c.by_path);
        EXPECT_EQ(got->groups.host_port, c.by_host);
      }
    }
  }
}

// The field controller lowers, compares with its last address and then asks
// for the keys of the lowered text; that must give what the one-step call
// gives.
TEST(VeySiteKeysTest, LoweredStepAgreesWithOneStep) {
  EXPECT_EQ(LowerVeyAddress(u"HTTPS://ÄBC.COM/Σ"), u"https://äbc.com/σ");
  for (std::u16string_view address : kAddressSamples) {
    SCOPED_TRACE(ToUtf8(address));
    EXPECT_EQ(FindVeySiteKeysLowered(LowerVeyAddress(address)),
              FindVeySiteKeys(address));
  }
}

// Case never changes a key: an address and its upper-case form give the same
// keys (kyx_parlo's keys for addresses with only ASCII letters).
TEST(SiteKeyTest, UpperCaseGivesTheSameKeys) {
  for (std::u16string_view address : kAddressSamples) {
    std::u16string upper(address);
    for (char16_t& c : upper) {
      if (c >= u'a' && c <= u'z') c = c - u'a' + u'A';
    }
    SCOPED_TRACE(ToUtf8(address));
    EXPECT_EQ(FindKyxSiteKey(upper), FindKyxSiteKey(address));
    EXPECT_EQ(FindVeySiteKeys(upper), FindVeySiteKeys(address));
  }
}

}  // namespace
}  // namespace corvane
