/*
 * Serves the demo sites from a read-only file table, plus a generated index page and a form echo
 * page. HandleDemoRequest checks the target and the method. It then looks the file up under the
 * host's folder when the Host header is in kDemoHosts, or by the path alone otherwise. As a last
 * step it tries a file with the same last segment under "/common".
 */
#include "service/demo_sites.h"

#include "service/demo_hosts.h"
#include "service/query_text.h"

namespace corvane {
namespace {

ServiceReply FileReply(const StaticFile& file) {
  ServiceReply reply;
  reply.content_type = file.content_type;
  reply.body = file.body;
  return reply;
}

ServiceReply IndexPage() {
  std::string body =
      "<!DOCTYPE html><html lang=\"ko\"><head><meta charset=\"utf-8\">"
      "<title>예제 사이트 목록</title></head><body><h1>예제 사이트 목록</h1>"
      "<p>모든 주소는 가상의 예제입니다.</p><ul>";
  // Each link points at "/<host>/". A request on a host outside the table resolves that to
  // "/<host>/index.html" through FindFile.
  for (const DemoHost& host : kDemoHosts) {
    body += "<li><a href=\"/" + std::string(host.host) + "/\">" +
            HtmlEscape(host.host) + "</a> " + HtmlEscape(host.title) + "</li>";
  }
  body += "</ul></body></html>";
  ServiceReply reply;
  reply.content_type = "text/html; charset=utf-8";
  reply.body = std::move(body);
  return reply;
}

ServiceReply EchoPage(const ServiceRequest& request) {
  auto fields = ParseQuery(request.body);
  if (!fields) return TextReply(400, "malformed form body");
  std::string body =
      "<!DOCTYPE html><html lang=\"ko\"><head><meta charset=\"utf-8\">"
      "<title>보낸 값</title></head><body><h1>보낸 값</h1><table "
      "id=\"echo\">";
  for (const auto& [key, value] : *fields) {
    body += "<tr><th>" + HtmlEscape(key) + "</th><td>" + HtmlEscape(value) +
            "</td></tr>";
  }
  body += "</table></body></html>";
  ServiceReply reply;
  reply.content_type = "text/html; charset=utf-8";
  reply.body = std::move(body);
  return reply;
}

const StaticFile* FindFile(const StaticFiles& files, const std::string& key) {
  auto it = files.find(key);
  if (it != files.end()) return &it->second;
  // Keys are matched literally, so ".." segments are never resolved and simply miss.
  if (!key.empty() && key.back() == '/') {
    it = files.find(key + "index.html");
    if (it != files.end()) return &it->second;
  }
  return nullptr;
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  // Works byte by byte. UTF-8 lead and continuation bytes are all at or above 0x80, so Korean text
  // passes through unchanged.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

ServiceReply HandleDemoRequest(const StaticFiles& files,
                               const ServiceRequest& request) {
  const std::string& path = request.path;
  if (path.empty() || path[0] != '/') {
    return TextReply(400, "malformed request target");
  }
  if (request.method == "POST") {
    // Any path ending in "/echo" counts, so a form inside a host folder page can post to a
    // relative "echo".
    if (path == "/echo" || path.ends_with("/echo")) return EchoPage(request);
    return TextReply(405, "only /echo takes a POST");
  }
  if (request.method != "GET" && request.method != "HEAD") {
    return TextReply(405, "method not allowed");
  }
  // The Host header without its port.
  std::string host = request.host.substr(0, request.host.rfind(':'));
  // With no ':' in the header, rfind gives npos and the whole header stays. For example,
  // "shop.example.co.kr:8788" becomes "shop.example.co.kr", which matches a table entry.
  bool known = false;
  for (const DemoHost& demo : kDemoHosts) known = known || host == demo.host;
  if (known) {
    if (const StaticFile* file = FindFile(files, "/" + host + path)) {
      return FileReply(*file);
    }
  } else {
    if (path == "/") return IndexPage();
    if (const StaticFile* file = FindFile(files, path)) {
      return FileReply(*file);
    }
  }
  // The shared files at every host and below every host folder.
  std::string tail = path.substr(path.rfind('/'));
  // The path starts with '/', so rfind finds at least index 0 and tail keeps the slash.
  // "/signup/demo.js" gives "/common/demo.js", and "/" gives "/common/", which FindFile turns into
  // "/common/index.html".
  if (const StaticFile* file = FindFile(files, "/common" + tail)) {
    return FileReply(*file);
  }
  return TextReply(404, "no such page");
}

}  // namespace corvane
