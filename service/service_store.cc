#include "service/service_store.h"

#include <sqlite3.h>

#include "service/account_sealer.h"
#include "service/service_statement.h"

namespace corvane {
namespace {

constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS sites (
  id INTEGER PRIMARY KEY, site_code TEXT NOT NULL, site_url TEXT NOT NULL,
  sub_code TEXT NOT NULL, service_code TEXT NOT NULL, ctg_code TEXT NOT NULL,
  service_type TEXT NOT NULL, domain_code TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS channel_lines (
  id INTEGER PRIMARY KEY, line TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS banners (
  icon_type INTEGER PRIMARY KEY, html TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS field_lists (
  site_code TEXT PRIMARY KEY, result_json TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS signin_lines (
  id INTEGER PRIMARY KEY, line TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  user_id TEXT PRIMARY KEY, name TEXT NOT NULL, phone TEXT NOT NULL,
  zip TEXT NOT NULL, address TEXT NOT NULL, detail TEXT NOT NULL,
  birth TEXT NOT NULL, gender TEXT NOT NULL, email TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY, user_id TEXT NOT NULL, channel_code TEXT NOT NULL,
  login_id TEXT NOT NULL, sealed_password TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS versions (
  id INTEGER PRIMARY KEY, client_version TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL, forced_update INTEGER NOT NULL,
  current INTEGER NOT NULL, notes_rtf BLOB NOT NULL, bundle BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS reports (
  id INTEGER PRIMARY KEY, received_at INTEGER NOT NULL, query TEXT NOT NULL,
  site_code TEXT NOT NULL, uuid TEXT NOT NULL, ver TEXT NOT NULL,
  old_ver TEXT NOT NULL, result TEXT NOT NULL, last_error TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS stats (
  id INTEGER PRIMARY KEY, received_at INTEGER NOT NULL,
  req_type TEXT NOT NULL, channel_code TEXT NOT NULL,
  event_type TEXT NOT NULL, client_hash TEXT NOT NULL);
)sql";

constexpr const char* kTables[] = {
    "sites", "channel_lines", "banners",  "field_lists", "signin_lines",
    "users", "accounts",      "versions", "reports",     "stats"};

// BEGIN IMMEDIATE ... COMMIT, rolled back unless Commit() succeeded.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    began_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) ==
             SQLITE_OK;
  }
  ~Transaction() {
    if (began_ && !committed_) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  bool began() const { return began_; }
  bool Commit() {
    committed_ =
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    return committed_;
  }

 private:
  sqlite3* db_;
  bool began_ = false;
  bool committed_ = false;
};

std::string DbError(sqlite3* db, const char* what) {
  return std::string(what) + ": " + sqlite3_errmsg(db);
}

bool InsertSite(sqlite3* db, const SiteRow& s) {
  return ServiceStatement(db,
                          "INSERT INTO sites (site_code, site_url, sub_code, "
                          "service_code, ctg_code, service_type, domain_code) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .Bind(1, s.site_code)
      .Bind(2, s.site_url)
      .Bind(3, s.sub_code)
      .Bind(4, s.service_code)
      .Bind(5, s.ctg_code)
      .Bind(6, s.service_type)
      .Bind(7, s.domain_code)
      .Run();
}

bool InsertLine(sqlite3* db, const char* table, const std::string& line) {
  std::string sql = std::string("INSERT INTO ") + table + " (line) VALUES (?1)";
  return ServiceStatement(db, sql).Bind(1, line).Run();
}

bool InsertUser(sqlite3* db, const UserRow& u) {
  return ServiceStatement(db,
                          "INSERT INTO users (user_id, name, phone, zip, "
                          "address, detail, birth, gender, email) VALUES "
                          "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
      .Bind(1, u.user_id)
      .Bind(2, u.name)
      .Bind(3, u.phone)
      .Bind(4, u.zip)
      .Bind(5, u.address)
      .Bind(6, u.detail)
      .Bind(7, u.birth)
      .Bind(8, u.gender)
      .Bind(9, u.email)
      .Run();
}

// Only sealed passwords are stored; a row with a plain one is refused.
bool InsertAccount(sqlite3* db, const AccountRow& a) {
  if (!a.password.empty() || a.sealed_password.empty()) return false;
  return ServiceStatement(db,
                          "INSERT INTO accounts (user_id, channel_code, "
                          "login_id, sealed_password) VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, a.user_id)
      .Bind(2, a.channel_code)
      .Bind(3, a.login_id)
      .Bind(4, a.sealed_password)
      .Run();
}

AccountRow SealedAccount(std::string user_id, std::string channel_code,
                         std::string login_id, std::string sealed) {
  AccountRow row;
  row.user_id = std::move(user_id);
  row.channel_code = std::move(channel_code);
  row.login_id = std::move(login_id);
  row.sealed_password = std::move(sealed);
  return row;
}

bool InsertVersion(sqlite3* db, const VersionRow& v) {
  return ServiceStatement(db,
                          "INSERT INTO versions (client_version, name, "
                          "forced_update, current, notes_rtf, bundle) VALUES "
                          "(?1, ?2, ?3, ?4, ?5, ?6)")
      .Bind(1, v.client_version)
      .Bind(2, v.name)
      .Bind(3, int64_t{v.forced_update ? 1 : 0})
      .Bind(4, int64_t{v.current ? 1 : 0})
      .BindBlob(5, v.notes_rtf)
      .BindBlob(6, v.bundle)
      .Run();
}

bool InsertReport(sqlite3* db, const ReportRow& r) {
  return ServiceStatement(db,
                          "INSERT INTO reports (received_at, query, site_code, "
                          "uuid, ver, old_ver, result, last_error) VALUES "
                          "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .Bind(1, r.received_at)
      .Bind(2, r.query)
      .Bind(3, r.site_code)
      .Bind(4, r.uuid)
      .Bind(5, r.ver)
      .Bind(6, r.old_ver)
      .Bind(7, r.result)
      .Bind(8, r.last_error)
      .Run();
}

// Drops the rows of `table` (reports or stats) older than its newest `cap`.
bool KeepNewest(sqlite3* db, const std::string& table, size_t cap) {
  return ServiceStatement(db, "DELETE FROM " + table +
                                  " WHERE id <= (SELECT id FROM " + table +
                                  " ORDER BY id DESC LIMIT 1 OFFSET ?1)")
      .Bind(1, static_cast<int64_t>(cap))
      .Run();
}

bool InsertStat(sqlite3* db, const StatRow& s) {
  return ServiceStatement(db,
                          "INSERT INTO stats (received_at, req_type, "
                          "channel_code, event_type, client_hash) VALUES "
                          "(?1, ?2, ?3, ?4, ?5)")
      .Bind(1, s.received_at)
      .Bind(2, s.req_type)
      .Bind(3, s.channel_code)
      .Bind(4, s.event_type)
      .Bind(5, s.client_hash)
      .Run();
}

VersionRow ReadVersion(const ServiceStatement& q) {
  VersionRow v;
  v.client_version = q.Text(0);
  v.name = q.Text(1);
  v.forced_update = q.Int(2) != 0;
  v.current = q.Int(3) != 0;
  v.notes_rtf = q.Text(4);
  v.bundle = q.Text(5);
  return v;
}

constexpr char kVersionColumns[] =
    "SELECT client_version, name, forced_update, current, notes_rtf, bundle "
    "FROM versions ";

bool ReadLines(sqlite3* db, const char* table, std::vector<std::string>* out) {
  out->clear();
  ServiceStatement q(db,
                     std::string("SELECT line FROM ") + table + " ORDER BY id");
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) out->push_back(q.Text(0));
  return rc == SQLITE_DONE;
}

bool ReadSites(sqlite3* db, std::vector<SiteRow>* out) {
  out->clear();
  ServiceStatement q(db,
                     "SELECT site_code, site_url, sub_code, service_code, "
                     "ctg_code, service_type, domain_code FROM sites ORDER BY "
                     "id");
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) {
    out->push_back({q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4),
                    q.Text(5), q.Text(6)});
  }
  return rc == SQLITE_DONE;
}

bool ReadUsers(sqlite3* db, std::vector<UserRow>* out) {
  out->clear();
  ServiceStatement q(db,
                     "SELECT user_id, name, phone, zip, address, detail, "
                     "birth, gender, email FROM users ORDER BY rowid");
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) {
    out->push_back({q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4),
                    q.Text(5), q.Text(6), q.Text(7), q.Text(8)});
  }
  return rc == SQLITE_DONE;
}

bool ReadAccounts(sqlite3* db, const std::string* user_id,
                  std::vector<AccountRow>* out) {
  out->clear();
  ServiceStatement q(db, user_id != nullptr
                             ? "SELECT user_id, channel_code, login_id, "
                               "sealed_password FROM accounts WHERE user_id = "
                               "?1 ORDER BY id"
                             : "SELECT user_id, channel_code, login_id, "
                               "sealed_password FROM accounts ORDER BY id");
  if (user_id != nullptr) q.Bind(1, *user_id);
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) {
    out->push_back(SealedAccount(q.Text(0), q.Text(1), q.Text(2), q.Text(3)));
  }
  return rc == SQLITE_DONE;
}

bool ReadReports(sqlite3* db, std::vector<ReportRow>* out) {
  out->clear();
  ServiceStatement q(db,
                     "SELECT id, received_at, query, site_code, uuid, ver, "
                     "old_ver, result, last_error FROM reports ORDER BY id");
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) {
    out->push_back({q.Int(0), q.Int(1), q.Text(2), q.Text(3), q.Text(4),
                    q.Text(5), q.Text(6), q.Text(7), q.Text(8)});
  }
  return rc == SQLITE_DONE;
}

bool ReadStats(sqlite3* db, std::vector<StatRow>* out) {
  out->clear();
  ServiceStatement q(db,
                     "SELECT id, received_at, req_type, channel_code, "
                     "event_type, client_hash FROM stats ORDER BY id");
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) {
    out->push_back(
        {q.Int(0), q.Int(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5)});
  }
  return rc == SQLITE_DONE;
}

}  // namespace

std::unique_ptr<ServiceStore> ServiceStore::Open(const std::string& path,
                                                 std::string* error) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      path.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
      nullptr);
  if (rc != SQLITE_OK) {
    *error = "cannot open database " + path + ": " +
             (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  // Deleted content is overwritten, so nothing removed (an account's
  // sealed text, a table of an older version) lingers in free pages.
  sqlite3_exec(db, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr);
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = DbError(db, ("cannot create the tables of " + path).c_str());
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<ServiceStore>(new ServiceStore(db));
}

ServiceStore::~ServiceStore() { sqlite3_close(db_); }

bool ServiceStore::HoldsClearPasswords() {
  MutexLock lock(mutex_);
  return HoldsClearPasswordsLocked();
}

bool ServiceStore::HoldsClearPasswordsLocked() {
  ServiceStatement q(db_,
                     "SELECT COUNT(*) FROM pragma_table_info('accounts') "
                     "WHERE name = 'password'");
  return q.Step() == SQLITE_ROW && q.Int(0) > 0;
}

bool ServiceStore::SealClearPasswords(const AccountSealer& sealer,
                                      std::string* error) {
  MutexLock lock(mutex_);
  if (!HoldsClearPasswordsLocked()) return true;
  {
    Transaction tx(db_);
    if (!tx.began()) {
      *error = DbError(db_, "cannot start a transaction");
      return false;
    }
    std::vector<AccountRow> rows;
    {
      ServiceStatement q(db_,
                         "SELECT user_id, channel_code, login_id, password "
                         "FROM accounts ORDER BY id");
      int rc;
      while ((rc = q.Step()) == SQLITE_ROW) {
        AccountRow row;
        row.user_id = q.Text(0);
        row.channel_code = q.Text(1);
        row.login_id = q.Text(2);
        row.password = q.Text(3);
        rows.push_back(std::move(row));
      }
      if (rc != SQLITE_DONE) {
        *error = DbError(db_, "cannot read the accounts");
        return false;
      }
    }
    for (AccountRow& row : rows) {
      if (!sealer.Seal(&row, error)) return false;
    }
    if (!ServiceStatement(db_, "DROP TABLE accounts").Run() ||
        sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
      *error = DbError(db_, "cannot renew the accounts table");
      return false;
    }
    for (const AccountRow& row : rows) {
      if (!InsertAccount(db_, row)) {
        *error = DbError(db_, ("account of " + row.user_id).c_str());
        return false;
      }
    }
    if (!tx.Commit()) {
      *error = DbError(db_, "cannot commit");
      return false;
    }
  }
  // Rebuilds the file, so no page of the old table is left in it.
  if (sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = DbError(db_, "cannot compact the database");
    return false;
  }
  return true;
}

bool ServiceStore::IsEmpty() {
  MutexLock lock(mutex_);
  ServiceStatement q(db_,
                     "SELECT (SELECT COUNT(*) FROM sites) + (SELECT COUNT(*) "
                     "FROM channel_lines) + (SELECT COUNT(*) FROM "
                     "signin_lines) + (SELECT COUNT(*) FROM users) + (SELECT "
                     "COUNT(*) FROM versions)");
  return q.Step() == SQLITE_ROW && q.Int(0) == 0;
}

bool ServiceStore::ReplaceAll(const ServiceData& data, std::string* error) {
  MutexLock lock(mutex_);
  Transaction tx(db_);
  if (!tx.began()) {
    *error = DbError(db_, "cannot start a transaction");
    return false;
  }
  for (const char* table : kTables) {
    if (!ServiceStatement(db_, std::string("DELETE FROM ") + table).Run()) {
      *error = DbError(db_, "cannot empty a table");
      return false;
    }
  }
  auto fail = [&, db = db_](const std::string& what) {
    *error = DbError(db, what.c_str());
    return false;
  };
  for (const SiteRow& s : data.sites) {
    if (!InsertSite(db_, s)) return fail("site " + s.site_code);
  }
  for (const std::string& line : data.channel_lines) {
    if (!InsertLine(db_, "channel_lines", line)) return fail("channel line");
  }
  for (const BannerRow& b : data.banners) {
    if (!ServiceStatement(db_,
                          "INSERT INTO banners (icon_type, html) VALUES (?1, "
                          "?2)")
             .Bind(1, int64_t{b.icon_type})
             .Bind(2, b.html)
             .Run()) {
      return fail("banner " + std::to_string(b.icon_type));
    }
  }
  for (const FieldListRow& f : data.field_lists) {
    if (!ServiceStatement(db_,
                          "INSERT INTO field_lists (site_code, result_json) "
                          "VALUES (?1, ?2)")
             .Bind(1, f.site_code)
             .Bind(2, f.result_json)
             .Run()) {
      return fail("field list " + f.site_code);
    }
  }
  for (const std::string& line : data.signin_lines) {
    if (!InsertLine(db_, "signin_lines", line)) return fail("sign-in line");
  }
  for (const UserRow& u : data.users) {
    if (!InsertUser(db_, u)) return fail("user " + u.user_id);
  }
  for (const AccountRow& a : data.accounts) {
    if (!InsertAccount(db_, a)) {
      if (!a.password.empty() || a.sealed_password.empty()) {
        *error = "account of " + a.user_id + " is not sealed";
        return false;
      }
      return fail("account of " + a.user_id);
    }
  }
  for (const VersionRow& v : data.versions) {
    if (!InsertVersion(db_, v)) return fail("version " + v.client_version);
  }
  for (const ReportRow& r : data.reports) {
    if (!InsertReport(db_, r)) return fail("report");
  }
  for (const StatRow& s : data.stats) {
    if (!InsertStat(db_, s)) return fail("statistics event");
  }
  if (!tx.Commit()) return fail("cannot commit");
  return true;
}

bool ServiceStore::ReadAll(ServiceData* data, std::string* error) {
  MutexLock lock(mutex_);
  return ReadAllLocked(data, error);
}

bool ServiceStore::ReadAllLocked(ServiceData* data, std::string* error) {
  *data = ServiceData();
  bool ok = ReadSites(db_, &data->sites) &&
            ReadLines(db_, "channel_lines", &data->channel_lines) &&
            ReadLines(db_, "signin_lines", &data->signin_lines) &&
            ReadUsers(db_, &data->users) &&
            ReadAccounts(db_, nullptr, &data->accounts) &&
            ReadReports(db_, &data->reports) && ReadStats(db_, &data->stats);
  if (ok) {
    ServiceStatement q(db_,
                       "SELECT icon_type, html FROM banners ORDER BY "
                       "icon_type");
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) {
      data->banners.push_back({static_cast<int32_t>(q.Int(0)), q.Text(1)});
    }
    ok = rc == SQLITE_DONE;
  }
  if (ok) {
    ServiceStatement q(db_,
                       "SELECT site_code, result_json FROM field_lists ORDER "
                       "BY site_code");
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) {
      data->field_lists.push_back({q.Text(0), q.Text(1)});
    }
    ok = rc == SQLITE_DONE;
  }
  if (ok) {
    ServiceStatement q(db_, std::string(kVersionColumns) + "ORDER BY id");
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) {
      data->versions.push_back(ReadVersion(q));
    }
    ok = rc == SQLITE_DONE;
  }
  if (!ok) *error = DbError(db_, "cannot read the database");
  return ok;
}

bool ServiceStore::Sites(std::vector<SiteRow>* out) {
  MutexLock lock(mutex_);
  return ReadSites(db_, out);
}

bool ServiceStore::ChannelLines(std::vector<std::string>* out) {
  MutexLock lock(mutex_);
  return ReadLines(db_, "channel_lines", out);
}

bool ServiceStore::SigninLines(std::vector<std::string>* out) {
  MutexLock lock(mutex_);
  return ReadLines(db_, "signin_lines", out);
}

std::optional<std::string> ServiceStore::Banner(int32_t icon_type) {
  MutexLock lock(mutex_);
  ServiceStatement q(db_, "SELECT html FROM banners WHERE icon_type = ?1");
  q.Bind(1, int64_t{icon_type});
  if (q.Step() != SQLITE_ROW) return std::nullopt;
  return q.Text(0);
}

std::optional<std::string> ServiceStore::FieldListResult(
    const std::string& site_code) {
  MutexLock lock(mutex_);
  ServiceStatement q(db_,
                     "SELECT result_json FROM field_lists WHERE site_code = "
                     "?1");
  q.Bind(1, site_code);
  if (q.Step() != SQLITE_ROW) return std::nullopt;
  return q.Text(0);
}

std::optional<UserRow> ServiceStore::User(const std::string& user_id) {
  MutexLock lock(mutex_);
  ServiceStatement q(db_,
                     "SELECT user_id, name, phone, zip, address, detail, "
                     "birth, gender, email FROM users WHERE user_id = ?1");
  q.Bind(1, user_id);
  if (q.Step() != SQLITE_ROW) return std::nullopt;
  return UserRow{q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4),
                 q.Text(5), q.Text(6), q.Text(7), q.Text(8)};
}

std::optional<AccountRow> ServiceStore::Account(
    const std::string& user_id, const std::string& channel_code) {
  MutexLock lock(mutex_);
  ServiceStatement q(db_,
                     "SELECT user_id, channel_code, login_id, "
                     "sealed_password FROM accounts WHERE user_id = ?1 AND "
                     "channel_code = ?2 ORDER BY id LIMIT 1");
  q.Bind(1, user_id).Bind(2, channel_code);
  if (q.Step() != SQLITE_ROW) return std::nullopt;
  return SealedAccount(q.Text(0), q.Text(1), q.Text(2), q.Text(3));
}

bool ServiceStore::Accounts(const std::string& user_id,
                            std::vector<AccountRow>* out) {
  MutexLock lock(mutex_);
  return ReadAccounts(db_, &user_id, out);
}

std::optional<VersionRow> ServiceStore::CurrentVersion() {
  MutexLock lock(mutex_);
  ServiceStatement q(db_, std::string(kVersionColumns) +
                              "WHERE current = 1 ORDER BY id DESC LIMIT 1");
  if (q.Step() != SQLITE_ROW) return std::nullopt;
  return ReadVersion(q);
}

std::optional<VersionRow> ServiceStore::Version(
    const std::string& client_version) {
  MutexLock lock(mutex_);
  ServiceStatement q(
      db_, std::string(kVersionColumns) + "WHERE client_version = ?1");
  q.Bind(1, client_version);
  if (q.Step() != SQLITE_ROW) return std::nullopt;
  return ReadVersion(q);
}

bool ServiceStore::AddReport(const ReportRow& row) {
  MutexLock lock(mutex_);
  Transaction tx(db_);
  return tx.began() && InsertReport(db_, row) &&
         KeepNewest(db_, "reports", stored_event_cap_) && tx.Commit();
}

bool ServiceStore::AddStat(const StatRow& row) {
  MutexLock lock(mutex_);
  Transaction tx(db_);
  return tx.began() && InsertStat(db_, row) &&
         KeepNewest(db_, "stats", stored_event_cap_) && tx.Commit();
}

bool ServiceStore::Reports(std::vector<ReportRow>* out) {
  MutexLock lock(mutex_);
  return ReadReports(db_, out);
}

bool ServiceStore::Stats(std::vector<StatRow>* out) {
  MutexLock lock(mutex_);
  return ReadStats(db_, out);
}

}  // namespace corvane
