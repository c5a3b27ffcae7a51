/*
 * Answers the catalogue host's requests (site list, channel list, banner pages, field lists,
 * sign-in list) and records usage statistics events, each handler reading or writing the
 * ServiceStore and turning the outcome into a ServiceReply. A handler gets a RouteCall whose rest
 * of path and decoded pairs the route table has already split. Here those values are checked, and
 * a failure answers 400 with one line. A missing row answers 404, and a store read or write
 * failure answers 500. TextReply, JsonReply and JsonValueReply build the replies that the other
 * handler files use as well.
 */
#include "service/service_handlers.h"

#include <json/json.h>

#include <cstdlib>
#include <vector>

#include "service/json_text.h"
#include "service/query_text.h"

namespace corvane {
namespace {

// Content types for the JSON replies, the CRLF line lists and the banner HTML; every other reply
// keeps ServiceReply's default text/plain.
constexpr char kJsonType[] = "application/json; charset=utf-8";
constexpr char kListType[] = "text/plain; charset=utf-8";
constexpr char kHtmlType[] = "text/html; charset=utf-8";

// Codes the clients send unescaped: letters, digits and "_".
bool IsCodeText(const std::string& text, size_t max_size) {
  // Empty text and text longer than max_size fail first. Bytes are compared as unsigned, so any
  // non-ASCII UTF-8 byte fails the check below.
  if (text.empty() || text.size() > max_size) return false;
  for (unsigned char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Empty text passes; the caller checks the length itself, as Stat does with 64.
bool IsLowerHex(const std::string& text) {
  for (unsigned char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Every line, the last included, ends in CRLF; an empty list gives an empty body.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace

ServiceReply TextReply(int status, std::string line) {
  ServiceReply reply;
  reply.status = status;
  // The newline makes the body exactly one line ending in "\n"; the content type stays the default
  // text/plain.
  reply.body = std::move(line) + "\n";
  return reply;
}

// The text is sent as given with status 200 and is not parsed or checked.
ServiceReply JsonReply(std::string json) {
  ServiceReply reply;
  reply.content_type = kJsonType;
  reply.body = std::move(json);
  return reply;
}

ServiceReply JsonValueReply(const Json::Value& value) {
  return JsonReply(ServiceJsonText(value));
}

ServiceHandlers::ServiceHandlers(ServiceStore& store,
                                 std::optional<ServiceKeys> keys,
                                 const AccountSealer* accounts, Clock& clock,
                                 std::string update_host,
                                 const StaticFiles* pages)
    : store_(store),
      keys_(std::move(keys)),
      accounts_(accounts),
      clock_(clock),
      update_host_(std::move(update_host)),
      pages_(pages) {}

ServiceReply ServiceHandlers::StaticPage(const std::string& path) {
  if (pages_ != nullptr) {
    // "/" is looked up as "/index.html", other paths as they stand; with no page table every path
    // falls through to 404.
    auto it = pages_->find(path == "/" ? "/index.html" : path);
    if (it != pages_->end()) {
      ServiceReply reply;
      reply.content_type = it->second.content_type;
      reply.body = it->second.body;
      return reply;
    }
  }
  return TextReply(404, "no such page");
}

ServiceReply ServiceHandlers::SiteList(const RouteCall&) {
  std::vector<SiteRow> sites;
  if (!store_.Sites(&sites)) return TextReply(500, "database read failed");
  Json::Value site(Json::arrayValue);
  for (const SiteRow& s : sites) {
    Json::Value row(Json::objectValue);
    row["siteCode"] = s.site_code;
    row["siteUrl"] = s.site_url;
    row["subCode"] = s.sub_code;
    row["serviceCode"] = s.service_code;
    row["ctgCode"] = s.ctg_code;
    // Empty texts leave the member out rather than sending "".
    if (!s.service_type.empty()) row["serviceType"] = s.service_type;
    if (!s.domain_code.empty()) row["domainCode"] = s.domain_code;
    site.append(row);
  }
  Json::Value root(Json::objectValue);
  // Indexing "result" creates the object; an empty store answers {"result":{"site":[]}}.
  root["result"]["site"] = site;
  return JsonValueReply(root);
}

ServiceReply ServiceHandlers::ChannelList(const RouteCall&) {
  std::vector<std::string> lines;
  if (!store_.ChannelLines(&lines)) {
    return TextReply(500, "database read failed");
  }
  ServiceReply reply;
  reply.content_type = kListType;
  reply.body = JoinLines(lines);
  return reply;
}

ServiceReply ServiceHandlers::Banner(const RouteCall& call) {
  // "<iconType>.html", the number in decimal with an optional minus sign.
  if (!call.rest.ends_with(".html")) return TextReply(404, "no such banner");
  // Strips the five characters of ".html": "-12.html" leaves "-12".
  std::string number(call.rest.substr(0, call.rest.size() - 5));
  // Index of the first digit: 1 after a leading minus, else 0.
  size_t digits = number.size() > 0 && number[0] == '-' ? 1 : 0;
  // Refuses "" and a lone "-", and anything over 11 characters. A minus and ten digits cover
  // INT32_MIN, and 11 digits cannot overflow atoll.
  if (number.size() == digits || number.size() > 11) {
    return TextReply(400, "banner name is not a number");
  }
  for (size_t i = digits; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') {
      return TextReply(400, "banner name is not a number");
    }
  }
  long long icon_type = std::atoll(number.c_str());
  // "-2147483649" passes the digit check but is refused here.
  if (icon_type < INT32_MIN || icon_type > INT32_MAX) {
    return TextReply(400, "banner number out of range");
  }
  std::optional<std::string> html =
      store_.Banner(static_cast<int32_t>(icon_type));
  if (!html) return TextReply(404, "no such banner");
  ServiceReply reply;
  reply.content_type = kHtmlType;
  reply.body = std::move(*html);
  return reply;
}

ServiceReply ServiceHandlers::FieldList(const RouteCall& call) {
  std::optional<std::string> code = QueryValue(call.pairs, "siteCode");
  // An empty siteCode is treated like a missing one.
  if (!code || code->empty()) return TextReply(400, "siteCode is missing");
  std::optional<std::string> result = store_.FieldListResult(*code);
  if (!result) return TextReply(404, "no field list for this siteCode");
  // The stored text is spliced in unparsed, so it must already be valid JSON.
  return JsonReply("{\"result\":" + *result + "}");
}

ServiceReply ServiceHandlers::SigninList(const RouteCall&) {
  std::vector<std::string> lines;
  if (!store_.SigninLines(&lines)) {
    return TextReply(500, "database read failed");
  }
  ServiceReply reply;
  reply.content_type = kListType;
  reply.body = JoinLines(lines);
  return reply;
}

ServiceReply ServiceHandlers::Stat(const RouteCall& call) {
  const QueryPairs& pairs = call.pairs;
  StatRow row;
  // The receive time is taken from the injected clock before any check, so tests can fix it.
  row.received_at = clock_.UnixSeconds();
  // A missing parameter becomes empty and then fails its check below; the first failing check
  // names the reply.
  row.req_type = QueryValue(pairs, "reqType").value_or("");
  row.channel_code = QueryValue(pairs, "channelCode").value_or("");
  row.event_type = QueryValue(pairs, "eventType").value_or("");
  row.client_hash = QueryValue(pairs, "id").value_or("");
  if (row.req_type != "B") return TextReply(400, "reqType must be B");
  if (!IsCodeText(row.channel_code, 64)) {
    return TextReply(400, "channelCode must be letters and digits");
  }
  if (row.event_type != "1" && row.event_type != "2" && row.event_type != "3") {
    return TextReply(400, "eventType must be 1, 2 or 3");
  }
  // Exactly 64 digits; upper-case hex is refused.
  if (row.client_hash.size() != 64 || !IsLowerHex(row.client_hash)) {
    return TextReply(400, "id must be 64 lower-case hex digits");
  }
  // Only a row that passed every check is stored.
  if (!store_.AddStat(row)) return TextReply(500, "database write failed");
  return JsonReply("{\"result\":\"ok\"}");
}

}  // namespace corvane
