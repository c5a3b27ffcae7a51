// The service's data set: everything the stand-in service serves and
// records, as plain values. The same shape is the readable fixture file
// (fixture_file.h) and the content of the SQLite database
// (service_store.h).
//
// Plain copyable values; no thread affinity.
#ifndef SERVICE_SERVICE_DATA_H_
#define SERVICE_SERVICE_DATA_H_

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// One element of the site list's "result.site" array. serviceType and
// domainCode travel as JSON strings; an empty text leaves the member out.
struct SiteRow {
  std::string site_code;
  std::string site_url;
  std::string sub_code;
  std::string service_code;
  std::string ctg_code;
  std::string service_type;
  std::string domain_code;
};

// A banner page: the HTML fragment served for an iconType.
struct BannerRow {
  int32_t icon_type = 0;
  std::string html;
};

// The JSON field list of a siteCode: the text of its "result" object.
struct FieldListRow {
  std::string site_code;
  std::string result_json;
};

// A user of the service with the personal data the form-fill page hands
// over. birth is "YYYYMMDD"; gender is "M" or "F".
struct UserRow {
  std::string user_id;
  std::string name;
  std::string phone;
  std::string zip;
  std::string address;
  std::string detail;
  std::string birth;
  std::string gender;
  std::string email;
};

// A sign-in account of a user for one channel of the sign-in table. At
// rest (the database, an exported fixture) only sealed_password is set:
// the password sealed under the service's account key (account_sealer.h).
// `password` holds the plain text only in memory: in the demo data and a
// hand-written fixture before they are sealed.
struct AccountRow {
  std::string user_id;
  std::string channel_code;
  std::string login_id;
  std::string password;
  std::string sealed_password;
};

// A client version with its bundle and release notes. The current version
// is what the version query answers.
struct VersionRow {
  std::string client_version;  // "1.3.9.0"
  std::string name;            // bundle file name, "BriskoKyx.zip"
  bool forced_update = false;
  bool current = false;
  std::string notes_rtf;  // release notes, an RTF document
  std::string bundle;     // the bundle's bytes
};

// A received update result report: the query as it arrived and its
// decoded values.
struct ReportRow {
  int64_t id = 0;
  int64_t received_at = 0;  // Unix seconds
  std::string query;        // raw, percent-encoding kept
  std::string site_code;
  std::string uuid;
  std::string ver;
  std::string old_ver;
  std::string result;
  std::string last_error;
};

// A received usage statistics event.
struct StatRow {
  int64_t id = 0;
  int64_t received_at = 0;  // Unix seconds
  std::string req_type;
  std::string channel_code;
  std::string event_type;
  std::string client_hash;
};

struct ServiceData {
  std::vector<SiteRow> sites;
  std::vector<std::string> channel_lines;  // form-fill channel list lines
  std::vector<BannerRow> banners;
  std::vector<FieldListRow> field_lists;
  std::vector<std::string> signin_lines;  // sign-in list: site and CONFIG
  std::vector<UserRow> users;
  std::vector<AccountRow> accounts;
  std::vector<VersionRow> versions;
  std::vector<ReportRow> reports;
  std::vector<StatRow> stats;
};

}  // namespace corvane

#endif  // SERVICE_SERVICE_DATA_H_
