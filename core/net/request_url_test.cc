/*
 * Table tests for both request_url functions. Each ServiceUrl case checks one mix of trailing
 * slashes on the host and a leading slash on the path.
 */
#include "core/net/request_url.h"

#include <string>

#include "gtest/gtest.h"

namespace corvane {
namespace {

// The cases cover: an already encoded "%41" kept as it is, whitespace escaped, non-ASCII sent as
// UTF-8, DEL, a cut at an embedded zero, and failures for empty text, text left empty by the cut,
// and an unpaired surrogate.
TEST(EncodeRequestUrlTest, Cases) {
  static const struct {
    std::u16string wide;
    bool ok;
    const char* bytes;
  } kCases[] = {
      {u"http://a.example/x?y=1&z=%41", true, "http://a.example/x?y=1&z=%41"},
      {u"http://a.example/a b\t\n", true, "http://a.example/a%20b%09%0A"},
      {u"http://a.example/\uD55C?q=\u00e9", true,
       "http://a.example/%ED%95%9C?q=%C3%A9"},
      {u"/client/stat.json?id=\x7f", true, "/client/stat.json?id=%7F"},
      {std::u16string(u"http://a.example/x\0y", 20), true,
       "http://a.example/x"},
      {u"", false, ""},
      {std::u16string(u"\0x", 2), false, ""},
      {u"http://a.example/\xD800", false, ""},
  };
  for (const auto& c : kCases) {
    // The stale text must go, so a failed case expects "" and a passing one exactly the encoded
    // bytes.
    std::string out = "previous";
    EXPECT_EQ(EncodeRequestUrl(c.wide, &out), c.ok) << c.bytes;
    EXPECT_EQ(out, c.bytes);
  }
}

TEST(ServiceUrlTest, Cases) {
  static const struct {
    const char* host;
    const char* path;
    const char* url;
  } kCases[] = {
      {"https://svc.example:8443", "/client/stat.json?a=1",
       "https://svc.example:8443/client/stat.json?a=1"},
      {"http://svc.example/", "/p", "http://svc.example/p"},
      {"http://svc.example//", "p", "http://svc.example/p"},
      {"http://svc.example", "", "http://svc.example/"},
      {"", "/p", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ServiceUrl(c.host, c.path), c.url) << c.host << " " << c.path;
  }
}

}  // namespace
}  // namespace corvane
