/*
 * Tests the demo listener against the built-in demo files. It covers lookup by host and by host
 * folder, the shared fallback, rejected targets, the echo page's decoding and escaping, and the
 * presence of the service pages in the embedded table.
 */
#include "service/demo_sites.h"

#include "gtest/gtest.h"
#include "service/demo_hosts.h"

namespace corvane {

void AddEmbeddedPages(StaticFiles* files);
void AddEmbeddedDemoSites(StaticFiles* files);

namespace {

// Builds a GET with only method, host and path set; query, body and content type stay empty.
ServiceRequest Get(std::string host, std::string path) {
  ServiceRequest r;
  r.method = "GET";
  r.host = std::move(host);
  r.path = std::move(path);
  return r;
}

TEST(DemoSitesTest, ServesPagesByHostOrByHostFolder) {
  StaticFiles files;
  AddEmbeddedDemoSites(&files);
  static const struct {
    const char* host;
    const char* path;
    int status;
    const char* contains;
  } kCases[] = {
      {"shop.example.co.kr", "/join.html", 200, "id=\"user_name\""},
      {"shop.example.co.kr:8788", "/join.html", 200, "tel1"},
      {"127.0.0.1:8788", "/shop.example.co.kr/join.html", 200, "tel1"},
      {"login.example.com", "/", 200, "user_pw"},
      {"gift.example.kr", "/demo.js", 200, "demo_events"},
      {"market.example.kr", "/signup/demo.css", 200, "data-custom"},
      {"127.0.0.1:8788", "/", 200, "portal.example.co.kr"},
      {"shop.example.co.kr", "/../login.example.com/index.html", 404, ""},
      {"127.0.0.1:8788", "/nothing.html", 404, ""},
      // Targets that are no path (once substr(npos): an exception, 500).
      {"127.0.0.1:8788", "x", 400, "malformed request target"},
      {"127.0.0.1:8788", "*", 400, "malformed request target"},
      {"shop.example.co.kr", "", 400, "malformed request target"},
  };
  // An empty `contains` always passes, since find("") returns 0 on any body, so the 404 cases
  // check only the status.
  for (const auto& c : kCases) {
    ServiceReply reply = HandleDemoRequest(files, Get(c.host, c.path));
    EXPECT_EQ(reply.status, c.status) << c.host << c.path;
    EXPECT_NE(reply.body.find(c.contains), std::string::npos)
        << c.host << c.path;
  }
  // Every host of the table has a page.
  for (const DemoHost& host : kDemoHosts) {
    // lower_bound gives the first key not below "/<host>". rfind(prefix, 0) == 0 then checks that
    // this key starts with "/<host>", meaning at least one file sits under that host's folder.
    EXPECT_TRUE(files.lower_bound(std::string("/") + host.host) !=
                    files.end() &&
                files.lower_bound(std::string("/") + host.host)
                        ->first.rfind(std::string("/") + host.host, 0) == 0)
        << host.host;
  }
}

TEST(DemoSitesTest, EchoShowsPostedFieldsEscaped) {
  // The file table stays empty because the echo page is built from the posted body alone.
  StaticFiles files;
  ServiceRequest r;
  r.method = "POST";
  r.path = "/echo";
  // The percent-escaped UTF-8 must come back decoded in its cell, and "%3Cscript%3E" must appear
  // only as "&lt;script&gt;".
  r.body = "user_name=%ED%99%8D%EA%B8%B8%EB%8F%99&tel1=010&x=%3Cscript%3E";
  ServiceReply reply = HandleDemoRequest(files, r);
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find("<th>user_name</th><td>홍길동</td>"),
            std::string::npos);
  EXPECT_NE(reply.body.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(reply.body.find("<script>"), std::string::npos);
  // "%zz" is not a valid percent escape, so the body fails to parse and the reply is 400.
  r.body = "bad=%zz";
  EXPECT_EQ(HandleDemoRequest(files, r).status, 400);
}

TEST(DemoSitesTest, ServicePagesAreEmbedded) {
  StaticFiles pages;
  AddEmbeddedPages(&pages);
  static const char* const kPaths[] = {
      "/html/kyx_view.html", "/client/qyr_view.jsp", "/html/dralo_view_ax.html",
      "/html/dralo_view_toast.html", "/html/corvane_call.js"};
  for (const char* path : kPaths) {
    auto it = pages.find(path);
    ASSERT_NE(it, pages.end()) << path;
    EXPECT_FALSE(it->second.body.empty());
  }
  EXPECT_EQ(pages.at("/html/kyx_view.html").content_type,
            "text/html; charset=utf-8");
}

}  // namespace
}  // namespace corvane
