// The update service's requests: the version query, the release notes and
// bundle files of the update host, and the result report.
#include <cctype>
#include <string>

#include "core/crypto/crypto_primitives.h"
#include "core/crypto/update_signature.h"
#include "service/query_text.h"
#include "service/service_handlers.h"

namespace corvane {
namespace {

// The updater reads the version reply without a JSON parser: values must
// not hold the characters that cut it into tokens, quotes or spaces.
bool IsFlatValue(const std::string& text) {
  for (char c : text) {
    if (c == ',' || c == '{' || c == '}' || c == '"' || c == ' ' || c == '\\' ||
        static_cast<unsigned char>(c) < 0x20) {
      return false;
    }
  }
  return true;
}

// A bundle named *.zip (any case) is an archive to extract; any other is
// a program to start.
std::string BundleKindOfName(const std::string& name) {
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(c));
    if (tail == ".zip") return kUpdateKindArchive;
  }
  return kUpdateKindProgram;
}

constexpr char kLatest[] = "latest";
constexpr char kNotesFile[] = "info.rtf";
constexpr char kFallbackBundle[] = "BriskoKyx.exe";

}  // namespace

ServiceReply ServiceHandlers::VersionQuery(const RouteCall&) {
  if (!keys_) return TextReply(503, "the update signing key is not configured");
  std::optional<VersionRow> version = store_.CurrentVersion();
  if (!version) return TextReply(404, "no current client version");
  const std::string base = update_host_ + "/data/bsk/" +
                           PercentEncode(version->client_version) + "/";
  const std::string download_url = base + PercentEncode(version->name);
  const std::string info_url = base + kNotesFile;
  UpdateOffer offer;
  offer.product = kDefaultUpdateProduct;
  offer.channel = kDefaultUpdateChannel;
  offer.client_version = version->client_version;
  offer.sha256_hex = HexEncode(Sha256(version->bundle));
  offer.size = version->bundle.size();
  offer.kind = BundleKindOfName(version->name);
  offer.name = version->name;
  offer.forced_update = version->forced_update;
  offer.expires = clock_.UnixSeconds() + kUpdateOfferLifetimeSeconds;
  std::string signature;
  const std::string message = UpdateSignatureMessage(offer);
  if (message.empty()) {
    return TextReply(500,
                     "the current version has a name the updater cannot read");
  }
  if (!SignUpdate(keys_->update_signing_key_b64, message, &signature)) {
    return TextReply(500, "the update signing key is malformed");
  }
  const std::string values[] = {download_url, info_url, version->name,
                                version->client_version};
  for (const std::string& value : values) {
    if (!IsFlatValue(value)) {
      return TextReply(500,
                       "the current version has a name the updater "
                       "cannot read");
    }
  }
  // Members without spaces and without escapes: the updater's flat reader
  // takes every value exactly as it stands.
  std::string body =
      "{\"downloadUrl\":\"" + download_url + "\",\"infoUrl\":\"" + info_url +
      "\",\"name\":\"" + version->name + "\",\"clientVersion\":\"" +
      version->client_version + "\",\"forcedUpdate\":\"" +
      (version->forced_update ? "Y" : "N") + "\",\"sha256\":\"" +
      offer.sha256_hex + "\",\"size\":\"" + std::to_string(offer.size) +
      "\",\"kind\":\"" + offer.kind + "\",\"expires\":\"" +
      std::to_string(offer.expires) + "\",\"signature\":\"" + signature + "\"}";
  return JsonReply(std::move(body));
}

// "/data/bsk/<version>/<file>", the version "latest" naming the current
// one.
ServiceReply ServiceHandlers::UpdateFile(const RouteCall& call) {
  const size_t slash = call.rest.find('/');
  if (slash == std::string_view::npos) return TextReply(404, "no such file");
  const std::string version_text(call.rest.substr(0, slash));
  const std::string file(call.rest.substr(slash + 1));
  std::optional<VersionRow> version = version_text == kLatest
                                          ? store_.CurrentVersion()
                                          : store_.Version(version_text);
  if (!version) return TextReply(404, "no such client version");
  ServiceReply reply;
  if (file == kNotesFile) {
    reply.content_type = "application/rtf";
    reply.body = version->notes_rtf;
    return reply;
  }
  // The update host's fallback name serves the latest bundle whatever its
  // own name.
  if (file == version->name ||
      (version_text == kLatest && file == kFallbackBundle)) {
    reply.content_type = "application/octet-stream";
    reply.body = version->bundle;
    return reply;
  }
  return TextReply(404, "no such file");
}

ServiceReply ServiceHandlers::UpdateLog(const RouteCall& call) {
  const QueryPairs& pairs = call.pairs;
  const std::string& query = call.request.query;
  ReportRow row;
  row.received_at = clock_.UnixSeconds();
  row.query = query;
  row.site_code = QueryValue(pairs, "siteCode").value_or("");
  row.uuid = QueryValue(pairs, "uuid").value_or("");
  row.ver = QueryValue(pairs, "ver").value_or("");
  row.old_ver = QueryValue(pairs, "oldver").value_or("");
  row.result = QueryValue(pairs, "result").value_or("");
  row.last_error = QueryValue(pairs, "lasterror").value_or("");
  if (row.result.empty()) return TextReply(400, "result is missing");
  for (char c : row.result) {
    if ((c < '0' || c > '9') && c != '-') {
      return TextReply(400, "result must be a number");
    }
  }
  if (query.size() > 4096) return TextReply(400, "query too long");
  if (!store_.AddReport(row)) return TextReply(500, "database write failed");
  return JsonReply("{\"result\":\"ok\"}");
}

}  // namespace corvane
