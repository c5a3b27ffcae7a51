/*
 * Converts ServiceData to and from one JSON text using jsoncpp. WriteFixture builds an object with
 * one array member per row kind and prints it indented. ReadFixture parses the text and walks the
 * same members in a fixed order through Reader::Rows, whose callbacks fill a local ServiceData.
 * The chain stops at the first member that fails and puts its name in *error; *data is replaced
 * only when every member passed.
 */
#include "service/fixture_file.h"

#include <json/json.h>

#include <memory>

#include "core/crypto/crypto_primitives.h"
#include "service/json_text.h"

namespace corvane {
namespace {

// On a syntax error or a reader exception *ok is false, so callers must check *ok before trusting
// the returned value.
Json::Value ParseJsonText(std::string_view text, bool* ok) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  try {
    *ok = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  } catch (const Json::Exception&) {  // nested past the reader's limit
    *ok = false;
  }
  return root;
}

// Each string becomes one array element, in order. An empty vector gives an empty array, not null.
Json::Value Lines(const std::vector<std::string>& lines) {
  Json::Value out(Json::arrayValue);
  for (const std::string& line : lines) out.append(line);
  return out;
}

// Reads the member `key` of an object row as text: strings as they are,
// numbers as the writer printed them; absent or null is empty.
bool Text(const Json::Value& row, const char* key, std::string* out) {
  const Json::Value& v = row[key];
  if (v.isNull()) {
    out->clear();
    return true;
  }
  // Booleans, arrays and objects fail the row. For example, {"zip": 12345} reads as "12345", while
  // {"zip": true} is malformed.
  if (!v.isString() && !v.isNumeric()) return false;
  *out = v.asString();
  return true;
}

// Walks array members of the parsed root and writes the first shape error into *error_ as one line
// naming the member. It holds references, so the root and the error string must outlive it.
class Reader {
 public:
  Reader(const Json::Value& root, std::string* error)
      : root_(root), error_(error) {}

  // Each row of the array member `key`, which must be objects (or strings
  // when `strings`).
  template <typename F>
  bool Rows(const char* key, bool strings, F&& each) {
    const Json::Value& list = root_[key];
    // An absent member, or an explicit null, means no rows of that kind rather than an error.
    if (list.isNull()) return true;
    if (!list.isArray()) return Fail(key, "is not an array");
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
      const Json::Value& row = list[i];
      // Rows are type-checked before the callback sees them, so callbacks can call asString or
      // index members directly.
      if (strings ? !row.isString() : !row.isObject()) {
        return Fail(key, strings ? "holds a row that is not a text"
                                 : "holds a row that is not an object");
      }
      // A callback's false gives one generic message for the whole member; which field was wrong
      // is not recorded.
      if (!each(row)) return Fail(key, "holds a row with a malformed member");
    }
    return true;
  }

 private:
  bool Fail(const char* key, const char* what) {
    *error_ = std::string("fixture: \"") + key + "\" " + what;
    return false;
  }
  const Json::Value& root_;
  std::string* error_;
};

}  // namespace

std::string WriteFixture(const ServiceData& data) {
  Json::Value root(Json::objectValue);
  // operator= returns the stored member, so `sites` refers to the array inside root and the
  // appends land there.
  Json::Value& sites = root["sites"] = Json::Value(Json::arrayValue);
  for (const SiteRow& s : data.sites) {
    Json::Value row(Json::objectValue);
    row["siteCode"] = s.site_code;
    row["siteUrl"] = s.site_url;
    row["subCode"] = s.sub_code;
    row["serviceCode"] = s.service_code;
    row["ctgCode"] = s.ctg_code;
    row["serviceType"] = s.service_type;
    row["domainCode"] = s.domain_code;
    sites.append(row);
  }
  root["channelLines"] = Lines(data.channel_lines);
  Json::Value& banners = root["banners"] = Json::Value(Json::arrayValue);
  for (const BannerRow& b : data.banners) {
    Json::Value row(Json::objectValue);
    row["iconType"] = b.icon_type;
    row["html"] = b.html;
    banners.append(row);
  }
  Json::Value& fields = root["fieldLists"] = Json::Value(Json::arrayValue);
  for (const FieldListRow& f : data.field_lists) {
    Json::Value row(Json::objectValue);
    row["siteCode"] = f.site_code;
    bool ok = false;
    Json::Value result = ParseJsonText(f.result_json, &ok);
    // A stored text that is not JSON is kept as a text.
    row["result"] = ok ? result : Json::Value(f.result_json);
    fields.append(row);
  }
  root["signinLines"] = Lines(data.signin_lines);
  Json::Value& users = root["users"] = Json::Value(Json::arrayValue);
  for (const UserRow& u : data.users) {
    Json::Value row(Json::objectValue);
    row["userId"] = u.user_id;
    row["name"] = u.name;
    row["phone"] = u.phone;
    row["zip"] = u.zip;
    row["address"] = u.address;
    row["detail"] = u.detail;
    row["birth"] = u.birth;
    row["gender"] = u.gender;
    row["email"] = u.email;
    users.append(row);
  }
  Json::Value& accounts = root["accounts"] = Json::Value(Json::arrayValue);
  for (const AccountRow& a : data.accounts) {
    Json::Value row(Json::objectValue);
    row["userId"] = a.user_id;
    row["channelCode"] = a.channel_code;
    row["loginId"] = a.login_id;
    // The sealed form only; a plain password is never written out.
    row["passwordSealed"] = a.sealed_password;
    accounts.append(row);
  }
  Json::Value& versions = root["versions"] = Json::Value(Json::arrayValue);
  for (const VersionRow& v : data.versions) {
    Json::Value row(Json::objectValue);
    row["clientVersion"] = v.client_version;
    row["name"] = v.name;
    // The reader treats only "Y" as true, so any other text reads back as not forced.
    row["forcedUpdate"] = v.forced_update ? "Y" : "N";
    row["current"] = v.current;
    row["notesRtf"] = v.notes_rtf;
    // The bundle may hold any byte, so it goes out as Base64 text. The reader decodes it with
    // Base64DecodeStrict and fails the row on bad text.
    row["bundleBase64"] = Base64Encode(v.bundle);
    versions.append(row);
  }
  Json::Value& reports = root["reports"] = Json::Value(Json::arrayValue);
  for (const ReportRow& r : data.reports) {
    Json::Value row(Json::objectValue);
    row["receivedAt"] = Json::Int64(r.received_at);
    row["query"] = r.query;
    row["siteCode"] = r.site_code;
    row["uuid"] = r.uuid;
    row["ver"] = r.ver;
    row["oldver"] = r.old_ver;
    row["result"] = r.result;
    row["lasterror"] = r.last_error;
    reports.append(row);
  }
  Json::Value& stats = root["stats"] = Json::Value(Json::arrayValue);
  for (const StatRow& s : data.stats) {
    Json::Value row(Json::objectValue);
    row["receivedAt"] = Json::Int64(s.received_at);
    row["reqType"] = s.req_type;
    row["channelCode"] = s.channel_code;
    row["eventType"] = s.event_type;
    row["id"] = s.client_hash;
    stats.append(row);
  }
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root) + "\n";
}

bool ReadFixture(std::string_view text, ServiceData* data, std::string* error) {
  bool parsed = false;
  Json::Value root = ParseJsonText(text, &parsed);
  // A valid JSON array or scalar at the top level is rejected too, since every row kind is a
  // member of one object.
  if (!parsed || !root.isObject()) {
    *error = "fixture: not a JSON object";
    return false;
  }
  // Rows go into a local copy, so a failing member leaves *data exactly as the caller passed it.
  ServiceData out;
  Reader reader(root, error);
  // The && chain runs the members in this order and stops at the first false. *error therefore
  // names the earliest bad member, and later members are never inspected.
  bool ok = reader.Rows("sites", false, [&](const Json::Value& row) {
    SiteRow s;
    bool good = Text(row, "siteCode", &s.site_code) &&
                Text(row, "siteUrl", &s.site_url) &&
                Text(row, "subCode", &s.sub_code) &&
                Text(row, "serviceCode", &s.service_code) &&
                Text(row, "ctgCode", &s.ctg_code) &&
                Text(row, "serviceType", &s.service_type) &&
                Text(row, "domainCode", &s.domain_code);
    // The row is pushed even when a field failed. This is harmless because out is dropped whenever
    // any callback returns false.
    out.sites.push_back(std::move(s));
    return good;
  }) && reader.Rows("channelLines", true, [&](const Json::Value& row) {
    out.channel_lines.push_back(row.asString());
    return true;
  }) && reader.Rows("banners", false, [&](const Json::Value& row) {
    // iconType is required and must be an integer. Text, a fraction or a missing value fails the
    // row, unlike the fields read through Text.
    if (!row["iconType"].isInt()) return false;
    BannerRow b;
    b.icon_type = row["iconType"].asInt();
    bool good = Text(row, "html", &b.html);
    out.banners.push_back(std::move(b));
    return good;
  }) && reader.Rows("fieldLists", false, [&](const Json::Value& row) {
    FieldListRow f;
    if (!Text(row, "siteCode", &f.site_code)) return false;
    const Json::Value& result = row["result"];
    f.result_json =
        result.isString() ? result.asString() : ServiceJsonText(result);
    out.field_lists.push_back(std::move(f));
    return true;
  }) && reader.Rows("signinLines", true, [&](const Json::Value& row) {
    out.signin_lines.push_back(row.asString());
    return true;
  }) && reader.Rows("users", false, [&](const Json::Value& row) {
    UserRow u;
    bool good = Text(row, "userId", &u.user_id) && Text(row, "name", &u.name) &&
                Text(row, "phone", &u.phone) && Text(row, "zip", &u.zip) &&
                Text(row, "address", &u.address) &&
                Text(row, "detail", &u.detail) &&
                Text(row, "birth", &u.birth) &&
                Text(row, "gender", &u.gender) && Text(row, "email", &u.email);
    out.users.push_back(std::move(u));
    return good;
  }) && reader.Rows("accounts", false, [&](const Json::Value& row) {
    AccountRow a;
    // Both forms are read: a hand-written file may give "password" in plain text and an exported
    // one "passwordSealed". Either one, if absent, reads as empty.
    bool good = Text(row, "userId", &a.user_id) &&
                Text(row, "channelCode", &a.channel_code) &&
                Text(row, "loginId", &a.login_id) &&
                Text(row, "password", &a.password) &&
                Text(row, "passwordSealed", &a.sealed_password);
    out.accounts.push_back(std::move(a));
    return good;
  }) && reader.Rows("versions", false, [&](const Json::Value& row) {
    VersionRow v;
    std::string forced, bundle_b64;
    bool good = Text(row, "clientVersion", &v.client_version) &&
                Text(row, "name", &v.name) &&
                Text(row, "forcedUpdate", &forced) &&
                Text(row, "notesRtf", &v.notes_rtf) &&
                Text(row, "bundleBase64", &bundle_b64) &&
                (row["current"].isNull() || row["current"].isBool()) &&
                Base64DecodeStrict(bundle_b64, &v.bundle);
    v.forced_update = forced == "Y";
    v.current = row["current"].isBool() && row["current"].asBool();
    out.versions.push_back(std::move(v));
    return good;
  }) && reader.Rows("reports", false, [&](const Json::Value& row) {
    ReportRow r;
    r.received_at =
        row["receivedAt"].isInt64() ? row["receivedAt"].asInt64() : 0;
    bool good =
        Text(row, "query", &r.query) && Text(row, "siteCode", &r.site_code) &&
        Text(row, "uuid", &r.uuid) && Text(row, "ver", &r.ver) &&
        Text(row, "oldver", &r.old_ver) && Text(row, "result", &r.result) &&
        Text(row, "lasterror", &r.last_error);
    out.reports.push_back(std::move(r));
    return good;
  }) && reader.Rows("stats", false, [&](const Json::Value& row) {
    StatRow s;
    s.received_at =
        row["receivedAt"].isInt64() ? row["receivedAt"].asInt64() : 0;
    bool good = Text(row, "reqType", &s.req_type) &&
                Text(row, "channelCode", &s.channel_code) &&
                Text(row, "eventType", &s.event_type) &&
                Text(row, "id", &s.client_hash);
    out.stats.push_back(std::move(s));
    return good;
  });
  if (!ok) return false;
  *data = std::move(out);
  return true;
}

}  // namespace corvane
