/*
 * Keeps the service's data in one SQLite database: the catalogue, users, accounts, client
 * versions, and the update reports and statistics. Open creates any missing tables; every public
 * method then locks mutex_ and runs its statements through the helpers below, which map columns to
 * row structs in a fixed order. ReplaceAll empties every table and writes a whole ServiceData in
 * one transaction, and ReadAll reads all of it back. Accounts are stored only with sealed
 * passwords, and SealClearPasswords converts an accounts table that still has a clear password
 * column. Reports and statistics are trimmed on each insert to the newest stored_event_cap_ rows.
 */
#include "service/service_store.h"

#include <sqlite3.h>

#include "platform/linux/sqlite/sqlite_statement.h"
#include "platform/linux/sqlite/sqlite_transaction.h"
#include "service/account_sealer.h"

namespace corvane {
namespace {

// IF NOT EXISTS lets the schema run again on an existing file and create only the missing tables,
// which SealClearPasswords relies on to recreate accounts alone. Banners and field lists are keyed
// by icon type and site code, and client versions are unique, so a duplicate of any of these fails
// its insert.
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

// Every table of kSchema, in the order ReplaceAll empties them; a table left out here keeps its
// old rows through ReplaceAll.
constexpr const char* kTables[] = {
    "sites", "channel_lines", "banners",  "field_lists", "signin_lines",
    "users", "accounts",      "versions", "reports",     "stats"};

// sqlite3_errmsg gives the connection's most recent error, so this must run right after the
// failing call.
std::string DbError(sqlite3* db, const char* what) {
  return std::string(what) + ": " + sqlite3_errmsg(db);
}

// The columns each kind of row is read from, and the row of them.

constexpr char kSiteColumns[] =
    "SELECT site_code, site_url, sub_code, service_code, ctg_code, "
    "service_type, domain_code FROM sites ";
// Column i of kSiteColumns fills the i-th field of SiteRow, so both lists must stay in the same
// order.
SiteRow SiteOf(const SqliteStatement& q) {
  auto t = [&q](int i) { return q.ColumnText(i); };
  return {t(0), t(1), t(2), t(3), t(4), t(5), t(6)};
}

// The first column as text; also used to read a banner's html and a field list's JSON.
std::string LineOf(const SqliteStatement& q) { return q.ColumnText(0); }

BannerRow BannerOf(const SqliteStatement& q) {
  return {static_cast<int32_t>(q.ColumnInt(0)), q.ColumnText(1)};
}

FieldListRow FieldListOf(const SqliteStatement& q) {
  return {q.ColumnText(0), q.ColumnText(1)};
}

constexpr char kUserColumns[] =
    "SELECT user_id, name, phone, zip, address, detail, birth, gender, email "
    "FROM users ";
UserRow UserOf(const SqliteStatement& q) {
  auto t = [&q](int i) { return q.ColumnText(i); };
  return {t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8)};
}

// Only the sealed password is read; the plain one stays empty.
constexpr char kAccountColumns[] =
    "SELECT user_id, channel_code, login_id, sealed_password FROM accounts ";
AccountRow AccountOf(const SqliteStatement& q) {
  AccountRow row;
  row.user_id = q.ColumnText(0);
  row.channel_code = q.ColumnText(1);
  row.login_id = q.ColumnText(2);
  row.sealed_password = q.ColumnText(3);
  return row;
}

constexpr char kVersionColumns[] =
    "SELECT client_version, name, forced_update, current, notes_rtf, bundle "
    "FROM versions ";
// Any integer other than 0 reads as true; the two blobs come back as byte strings through
// ColumnText.
VersionRow VersionOf(const SqliteStatement& q) {
  VersionRow v;
  v.client_version = q.ColumnText(0);
  v.name = q.ColumnText(1);
  v.forced_update = q.ColumnInt(2) != 0;
  v.current = q.ColumnInt(3) != 0;
  v.notes_rtf = q.ColumnText(4);
  v.bundle = q.ColumnText(5);
  return v;
}

constexpr char kReportColumns[] =
    "SELECT id, received_at, query, site_code, uuid, ver, old_ver, result, "
    "last_error FROM reports ";
// The first two columns are the integer id and receive time; the rest are text in kReportColumns
// order.
ReportRow ReportOf(const SqliteStatement& q) {
  auto t = [&q](int i) { return q.ColumnText(i); };
  return {q.ColumnInt(0), q.ColumnInt(1), t(2), t(3), t(4),
          t(5),           t(6),           t(7), t(8)};
}

constexpr char kStatColumns[] =
    "SELECT id, received_at, req_type, channel_code, event_type, client_hash "
    "FROM stats ";
StatRow StatOf(const SqliteStatement& q) {
  auto t = [&q](int i) { return q.ColumnText(i); };
  return {q.ColumnInt(0), q.ColumnInt(1), t(2), t(3), t(4), t(5)};
}

// The rows of `columns` + `rest`, mapped by row_of, replacing *out.
template <typename T>
bool ReadRows(sqlite3* db, std::string_view columns, std::string_view rest,
              T (*row_of)(const SqliteStatement&), std::vector<T>* out) {
  // The column lists end in a space, so kSiteColumns + "ORDER BY id" forms one statement.
  return SqliteStatement(db, std::string(columns) + std::string(rest))
      .ReadRows(row_of, out);
}

// The table name is spliced into the SQL, so only this file's fixed names are passed; lines come
// back in insertion order.
bool ReadLines(sqlite3* db, const char* table, std::vector<std::string>* out) {
  return ReadRows(db, "SELECT line FROM ", std::string(table) + " ORDER BY id",
                  LineOf, out);
}

bool InsertSite(sqlite3* db, const SiteRow& s) {
  return SqliteStatement(db,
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
  return SqliteStatement(db, sql).Bind(1, line).Run();
}

bool InsertUser(sqlite3* db, const UserRow& u) {
  return SqliteStatement(db,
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
  // ReplaceAll tests this same condition again to tell a refused row from a database failure.
  if (!a.password.empty() || a.sealed_password.empty()) return false;
  return SqliteStatement(db,
                         "INSERT INTO accounts (user_id, channel_code, "
                         "login_id, sealed_password) VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, a.user_id)
      .Bind(2, a.channel_code)
      .Bind(3, a.login_id)
      .Bind(4, a.sealed_password)
      .Run();
}

// Flags are stored as 1 or 0, and the notes and bundle are bound as blobs, so their bytes are kept
// as given.
bool InsertVersion(sqlite3* db, const VersionRow& v) {
  return SqliteStatement(db,
                         "INSERT INTO versions (client_version, name, "
                         "forced_update, current, notes_rtf, bundle) VALUES "
                         "(?1, ?2, ?3, ?4, ?5, ?6)")
      .Bind(1, v.client_version)
      .Bind(2, v.name)
      .Bind(3, int64_t{v.forced_update ? 1 : 0})
      .Bind(4, int64_t{v.current ? 1 : 0})
      .BindBlob(5, std::string_view(v.notes_rtf))
      .BindBlob(6, std::string_view(v.bundle))
      .Run();
}

// The id is left to SQLite, which normally gives a new row one more than the largest id present;
// KeepNewest trims in that order.
bool InsertReport(sqlite3* db, const ReportRow& r) {
  return SqliteStatement(db,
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
  // The subquery finds the id cap rows below the newest, and every id up to it is deleted. With
  // ids 1 to 12 and cap 10, offset 10 picks id 2 and leaves ids 3 to 12; with cap rows or fewer
  // the subquery is NULL and nothing is deleted.
  return SqliteStatement(db, "DELETE FROM " + table +
                                 " WHERE id <= (SELECT id FROM " + table +
                                 " ORDER BY id DESC LIMIT 1 OFFSET ?1)")
      .Bind(1, static_cast<int64_t>(cap))
      .Run();
}

bool InsertStat(sqlite3* db, const StatRow& s) {
  return SqliteStatement(db,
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

}  // namespace

std::unique_ptr<ServiceStore> ServiceStore::Open(const std::string& path,
                                                 std::string* error) {
  sqlite3* db = nullptr;
  // FULLMUTEX lets the connection be used from several threads; the file is created when missing.
  int rc = sqlite3_open_v2(
      path.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
      nullptr);
  // On failure db may still hold a handle carrying the error message, so it is closed either way.
  if (rc != SQLITE_OK) {
    *error = "cannot open database " + path + ": " +
             (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  // Waits up to five seconds for a lock held by another connection before a statement fails as
  // busy.
  sqlite3_busy_timeout(db, 5000);
  // Deleted content is overwritten, so nothing removed (an account's
  // sealed text, a table of an older version) lingers in free pages.
  SqliteExec(db, "PRAGMA secure_delete = ON");
  // Runs on every open, adding only the tables the file lacks.
  if (SqliteExec(db, kSchema) != SQLITE_OK) {
    *error = DbError(db, ("cannot create the tables of " + path).c_str());
    sqlite3_close(db);
    return nullptr;
  }
  // The store owns db from here and closes it in its destructor.
  return std::unique_ptr<ServiceStore>(new ServiceStore(db));
}

ServiceStore::~ServiceStore() { sqlite3_close(db_); }

bool ServiceStore::HoldsClearPasswords() {
  MutexLock lock(mutex_);
  return HoldsClearPasswordsLocked();
}

// True only when the accounts table has a column named password, which the current schema lacks; a
// failed query reads as false.
bool ServiceStore::HoldsClearPasswordsLocked() {
  SqliteStatement q(db_,
                    "SELECT COUNT(*) FROM pragma_table_info('accounts') "
                    "WHERE name = 'password'");
  return q.Step() == SQLITE_ROW && q.ColumnInt(0) > 0;
}

bool ServiceStore::SealClearPasswords(const AccountSealer& sealer,
                                      std::string* error) {
  MutexLock lock(mutex_);
  // A current table needs no change, so nothing is written.
  if (!HoldsClearPasswordsLocked()) return true;
  {
    // The transaction lives in this block so it has ended before VACUUM, which SQLite refuses
    // inside a transaction.
    SqliteTransaction tx(db_, SqliteTransaction::Kind::kWrite);
    if (!tx.began()) {
      *error = DbError(db_, "cannot start a transaction");
      return false;
    }
    // The older table's clear password, to be sealed.
    auto clear_account = [](const SqliteStatement& q) {
      AccountRow row = AccountOf(q);
      row.password = std::move(row.sealed_password);
      row.sealed_password.clear();
      return row;
    };
    std::vector<AccountRow> rows;
    // The unary plus turns the captureless lambda into the function pointer ReadRows takes.
    if (!ReadRows(db_, "SELECT user_id, channel_code, login_id, password ",
                  "FROM accounts ORDER BY id", +clear_account, &rows)) {
      *error = DbError(db_, "cannot read the accounts");
      return false;
    }
    for (AccountRow& row : rows) {
      // Every row is sealed before the table is dropped, so a sealing failure returns while the
      // old table still stands.
      if (!sealer.Seal(&row, error)) return false;
    }
    // Rerunning kSchema recreates only the dropped accounts table, now without a password column.
    if (!SqliteStatement(db_, "DROP TABLE accounts").Run() ||
        SqliteExec(db_, kSchema) != SQLITE_OK) {
      *error = DbError(db_, "cannot renew the accounts table");
      return false;
    }
    for (const AccountRow& row : rows) {
      // InsertAccount takes a row only if sealing left password empty and sealed_password set.
      if (!InsertAccount(db_, row)) {
        *error = DbError(db_, ("account of " + row.user_id).c_str());
        return false;
      }
    }
    if (tx.Commit() != SQLITE_OK) {
      *error = DbError(db_, "cannot commit");
      return false;
    }
  }
  // Rebuilds the file, so no page of the old table is left in it.
  if (SqliteExec(db_, "VACUUM") != SQLITE_OK) {
    *error = DbError(db_, "cannot compact the database");
    return false;
  }
  return true;
}

bool ServiceStore::IsEmpty() {
  MutexLock lock(mutex_);
  // Sums the rows of five tables; banners, field lists, accounts, reports and stats do not count.
  // A failed query reads as not empty.
  SqliteStatement q(db_,
                    "SELECT (SELECT COUNT(*) FROM sites) + (SELECT COUNT(*) "
                    "FROM channel_lines) + (SELECT COUNT(*) FROM "
                    "signin_lines) + (SELECT COUNT(*) FROM users) + (SELECT "
                    "COUNT(*) FROM versions)");
  return q.Step() == SQLITE_ROW && q.ColumnInt(0) == 0;
}

bool ServiceStore::ReplaceAll(const ServiceData& data, std::string* error) {
  MutexLock lock(mutex_);
  SqliteTransaction tx(db_, SqliteTransaction::Kind::kWrite);
  if (!tx.began()) {
    *error = DbError(db_, "cannot start a transaction");
    return false;
  }
  // All old rows go first, inside the same transaction as the inserts.
  for (const char* table : kTables) {
    if (!SqliteStatement(db_, std::string("DELETE FROM ") + table).Run()) {
      *error = DbError(db_, "cannot empty a table");
      return false;
    }
  }
  // fail copies db_, sets *error with the message of the last failure and returns false, so each
  // check can return it directly.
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
    if (!SqliteStatement(db_,
                         "INSERT INTO banners (icon_type, html) VALUES (?1, "
                         "?2)")
             .Bind(1, int64_t{b.icon_type})
             .Bind(2, b.html)
             .Run()) {
      return fail("banner " + std::to_string(b.icon_type));
    }
  }
  for (const FieldListRow& f : data.field_lists) {
    if (!SqliteStatement(db_,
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
      // The same test InsertAccount makes, so a plain or missing password is reported as such
      // rather than as a database error.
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
  if (tx.Commit() != SQLITE_OK) return fail("cannot commit");
  return true;
}

bool ServiceStore::ReadAll(ServiceData* data, std::string* error) {
  MutexLock lock(mutex_);
  return ReadAllLocked(data, error);
}

// *data is reset first; the && chain stops at the first failed read, leaving earlier tables filled
// and later ones empty.
bool ServiceStore::ReadAllLocked(ServiceData* data, std::string* error) {
  *data = ServiceData();
  // Users are ordered by rowid because that table has no id column.
  bool ok =
      ReadRows(db_, kSiteColumns, "ORDER BY id", SiteOf, &data->sites) &&
      ReadLines(db_, "channel_lines", &data->channel_lines) &&
      ReadLines(db_, "signin_lines", &data->signin_lines) &&
      ReadRows(db_, kUserColumns, "ORDER BY rowid", UserOf, &data->users) &&
      ReadRows(db_, kAccountColumns, "ORDER BY id", AccountOf,
               &data->accounts) &&
      ReadRows(db_, kReportColumns, "ORDER BY id", ReportOf, &data->reports) &&
      ReadRows(db_, kStatColumns, "ORDER BY id", StatOf, &data->stats) &&
      ReadRows(db_, "SELECT icon_type, html FROM banners ",
               "ORDER BY icon_type", BannerOf, &data->banners) &&
      ReadRows(db_, "SELECT site_code, result_json FROM field_lists ",
               "ORDER BY site_code", FieldListOf, &data->field_lists) &&
      ReadRows(db_, kVersionColumns, "ORDER BY id", VersionOf, &data->versions);
  if (!ok) *error = DbError(db_, "cannot read the database");
  return ok;
}

bool ServiceStore::Sites(std::vector<SiteRow>* out) {
  MutexLock lock(mutex_);
  return ReadRows(db_, kSiteColumns, "ORDER BY id", SiteOf, out);
}

bool ServiceStore::ChannelLines(std::vector<std::string>* out) {
  MutexLock lock(mutex_);
  return ReadLines(db_, "channel_lines", out);
}

bool ServiceStore::SigninLines(std::vector<std::string>* out) {
  MutexLock lock(mutex_);
  return ReadLines(db_, "signin_lines", out);
}

// LineOf reads the single html column.
std::optional<std::string> ServiceStore::Banner(int32_t icon_type) {
  MutexLock lock(mutex_);
  return SqliteStatement(db_, "SELECT html FROM banners WHERE icon_type = ?1")
      .Bind(1, int64_t{icon_type})
      .ReadRow(LineOf);
}

std::optional<std::string> ServiceStore::FieldListResult(
    const std::string& site_code) {
  MutexLock lock(mutex_);
  return SqliteStatement(db_,
                         "SELECT result_json FROM field_lists WHERE "
                         "site_code = ?1")
      .Bind(1, site_code)
      .ReadRow(LineOf);
}

std::optional<UserRow> ServiceStore::User(const std::string& user_id) {
  MutexLock lock(mutex_);
  return SqliteStatement(db_, std::string(kUserColumns) + "WHERE user_id = ?1")
      .Bind(1, user_id)
      .ReadRow(UserOf);
}

// Nothing makes a user and channel pair unique, so the oldest matching row by id is returned.
std::optional<AccountRow> ServiceStore::Account(
    const std::string& user_id, const std::string& channel_code) {
  MutexLock lock(mutex_);
  return SqliteStatement(db_, std::string(kAccountColumns) +
                                  "WHERE user_id = ?1 AND channel_code = ?2 "
                                  "ORDER BY id LIMIT 1")
      .Bind(1, user_id)
      .Bind(2, channel_code)
      .ReadRow(AccountOf);
}

bool ServiceStore::Accounts(const std::string& user_id,
                            std::vector<AccountRow>* out) {
  MutexLock lock(mutex_);
  return SqliteStatement(db_, std::string(kAccountColumns) +
                                  "WHERE user_id = ?1 ORDER BY id")
      .Bind(1, user_id)
      .ReadRows(AccountOf, out);
}

// Several rows may be flagged current; the one with the largest id wins.
std::optional<VersionRow> ServiceStore::CurrentVersion() {
  MutexLock lock(mutex_);
  return SqliteStatement(db_, std::string(kVersionColumns) +
                                  "WHERE current = 1 ORDER BY id DESC LIMIT 1")
      .ReadRow(VersionOf);
}

std::optional<VersionRow> ServiceStore::Version(
    const std::string& client_version) {
  MutexLock lock(mutex_);
  return SqliteStatement(
             db_, std::string(kVersionColumns) + "WHERE client_version = ?1")
      .Bind(1, client_version)
      .ReadRow(VersionOf);
}

// Insert and trim run in one transaction; the && chain stops at the first failing step and returns
// false.
bool ServiceStore::AddReport(const ReportRow& row) {
  MutexLock lock(mutex_);
  SqliteTransaction tx(db_, SqliteTransaction::Kind::kWrite);
  return tx.began() && InsertReport(db_, row) &&
         KeepNewest(db_, "reports", stored_event_cap_) &&
         tx.Commit() == SQLITE_OK;
}

// Same as AddReport, for the stats table and the same cap.
bool ServiceStore::AddStat(const StatRow& row) {
  MutexLock lock(mutex_);
  SqliteTransaction tx(db_, SqliteTransaction::Kind::kWrite);
  return tx.began() && InsertStat(db_, row) &&
         KeepNewest(db_, "stats", stored_event_cap_) &&
         tx.Commit() == SQLITE_OK;
}

// Oldest first, by id.
bool ServiceStore::Reports(std::vector<ReportRow>* out) {
  MutexLock lock(mutex_);
  return ReadRows(db_, kReportColumns, "ORDER BY id", ReportOf, out);
}

bool ServiceStore::Stats(std::vector<StatRow>* out) {
  MutexLock lock(mutex_);
  return ReadRows(db_, kStatColumns, "ORDER BY id", StatOf, out);
}

}  // namespace corvane
