/*
 * Keeps a tree of named keys, each holding typed values, in one SQLite file, and maps SQLite
 * result codes to LSTATUS values. Transact takes mu_, opens the file on first use through
 * EnsureOpen and Initialize (which lays out a new file inside a write transaction), runs the body
 * in a read or write SqliteTransaction and commits only when the body returned ERROR_SUCCESS. The
 * key and value helpers assert mu_ held and use the open connection, so they run inside such a
 * body. The ones that look up by name match on the folded form and store the given spelling beside
 * it. A result of ERROR_BADDB closes the connection so that the next Transact opens the file
 * afresh.
 */
#include "platform/linux/sqlite_store/sqlite_hive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

#include "core/text/text_convert.h"
#include "platform/linux/sqlite/sqlite_statement.h"
#include "platform/linux/sqlite/sqlite_transaction.h"

namespace corvane {
namespace {

// Pause between attempts to open a new hive that another process is
// setting up.
constexpr int kOpenRetryMs = 10;

// Marks a database file as a hive ("CVRN"); user_version is the layout.
constexpr int64_t kApplicationId = 0x4356524E;
constexpr int64_t kLayoutVersion = 1;
// The root row is inserted with this id by the schema, and every path walk starts from it.
constexpr int64_t kRootId = 1;

// The unique index on (parent, folded) allows one child per folded name under each key.
// AUTOINCREMENT keeps the ids of removed keys from being handed out again. The ON DELETE CASCADE
// clauses remove a key's subkeys and values with it, but only on a connection with foreign_keys
// on, which Initialize sets.
constexpr const char* kCreateSchema[] = {
    "CREATE TABLE hive_keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER REFERENCES hive_keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL)",
    "CREATE UNIQUE INDEX hive_keys_by_parent ON hive_keys(parent, folded)",
    "CREATE TABLE hive_values("
    " key_id INTEGER NOT NULL REFERENCES hive_keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key_id, folded)) WITHOUT ROWID",
    "INSERT INTO hive_keys(id, parent, name, folded) VALUES(1, NULL, '', '')",
    "PRAGMA application_id = 1129730638",  // kApplicationId
    "PRAGMA user_version = 1",             // kLayoutVersion
};
static_assert(kApplicationId == 1129730638);
static_assert(kLayoutVersion == 1);

// Creates the missing folders of `file`'s parent, owner-only.
LSTATUS MakeParentFolders(const std::string& file) {
  // A file in "/" or with no folder in its path needs nothing made.
  size_t slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return ERROR_SUCCESS;
  std::string folder = file.substr(0, slash);
  // Makes each prefix that ends at a slash or at the end; for "/a/b/t.db" the folder is "/a/b" and
  // the prefixes are "/a" then "/a/b".
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') continue;
    std::string prefix = folder.substr(0, pos);
    // EEXIST is also what a plain file in the way gives, so the folder is checked after the loop.
    if (mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return errno == EACCES || errno == EPERM || errno == EROFS
               ? ERROR_ACCESS_DENIED
               : ERROR_CANTOPEN;
  }
  struct stat st;
  // Fails when the last prefix exists but is not a folder.
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return ERROR_CANTOPEN;
  }
  return ERROR_SUCCESS;
}

// Creates an empty, owner-only file when there is none, so that SQLite (and
// its -wal and -shm files, which copy the file's mode) never widen it.
LSTATUS MakeFileIfMissing(const std::string& file) {
  // O_EXCL leaves a file that is already there untouched, along with its mode.
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    return ERROR_SUCCESS;
  }
  if (errno == EEXIST) return ERROR_SUCCESS;
  return errno == EACCES || errno == EPERM || errno == EROFS
             ? ERROR_ACCESS_DENIED
             : ERROR_CANTOPEN;
}

std::u16string Wide(const std::string& utf8) { return ToWide(utf8); }

}  // namespace

LSTATUS StatusFromSqlite(int rc) {
  // Extended codes are reduced to their primary code first, so a code such as SQLITE_BUSY_SNAPSHOT
  // maps as busy. Codes not listed, constraint failures among them, fall to the default.
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_ERROR:  // the fixed statements failing: a damaged layout
    case SQLITE_SCHEMA:
      return ERROR_BADDB;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    case SQLITE_FULL:
      return ERROR_CANTWRITE;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

SqliteHive::SqliteHive(std::string path, int busy_timeout_ms)
    : path_(std::move(path)), busy_timeout_ms_(busy_timeout_ms) {}

SqliteHive::~SqliteHive() {
  if (db_) sqlite3_close_v2(db_);
}

void SqliteHive::CloseDb() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

LSTATUS SqliteHive::Status(int rc) const { return StatusFromSqlite(rc); }

LSTATUS SqliteHive::EnsureOpen() {
  if (db_) return ERROR_SUCCESS;
  if (path_.empty()) return ERROR_CANTOPEN;
  // The file has to exist first: it is opened without SQLITE_OPEN_CREATE, so SQLite never makes it
  // itself.
  if (LSTATUS s = MakeParentFolders(path_); s != ERROR_SUCCESS) return s;
  if (LSTATUS s = MakeFileIfMissing(path_); s != ERROR_SUCCESS) return s;
  // NOMUTEX gives the connection no lock of its own; mu_ serialises every use of db_.
  int rc =
      sqlite3_open_v2(path_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    CloseDb();
    return Status(rc);
  }
  sqlite3_busy_timeout(db_, busy_timeout_ms_);
  LSTATUS s = Initialize();
  // Two processes opening a new hive at once: switching the journal to WAL
  // and laying out the file can answer "busy" without waiting for the busy
  // timeout. Try again for as long as that timeout allows.
  for (int waited_ms = 0; s == ERROR_BUSY && waited_ms < busy_timeout_ms_;
       waited_ms += kOpenRetryMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kOpenRetryMs));
    s = Initialize();
  }
  // A connection that failed to initialise is closed, so the next call starts again from the
  // folders.
  if (s != ERROR_SUCCESS) CloseDb();
  return s;
}

LSTATUS SqliteHive::Initialize() {
  // Foreign keys are a per-connection setting, and the cascades in the schema need them.
  int rc = SqliteExec(db_, "PRAGMA foreign_keys = ON");
  if (rc != SQLITE_OK) return Status(rc);

  // Reads the file's header: garbage fails here with SQLITE_NOTADB.
  auto read_marks = [db = db_](int64_t* app_id, int64_t* tables) {
    SqliteStatement id(db, "PRAGMA application_id");
    int rc = id.Step();
    if (rc != SQLITE_ROW) return rc;
    *app_id = id.ColumnInt(0);
    SqliteStatement count(db, "SELECT count(*) FROM sqlite_master");
    rc = count.Step();
    if (rc != SQLITE_ROW) return rc;
    *tables = count.ColumnInt(0);
    return SQLITE_OK;
  };
  int64_t app_id = 0;
  int64_t tables = 0;
  if (int rc = read_marks(&app_id, &tables); rc != SQLITE_OK) {
    return Status(rc);
  }
  // Accepts a file marked as a hive, or a blank one with no mark and no tables; a database with
  // tables but no mark, or with another mark, is refused.
  if (app_id != kApplicationId && (app_id != 0 || tables != 0)) {
    return ERROR_BADDB;  // another program's database: leave it alone
  }

  {
    // A hive this process may only read keeps its journal mode.
    SqliteStatement wal(db_, "PRAGMA journal_mode = WAL");
    rc = wal.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE &&
        (rc & 0xFF) != SQLITE_READONLY) {
      return Status(rc);
    }
  }
  rc = SqliteExec(db_, "PRAGMA synchronous = NORMAL");
  if (rc != SQLITE_OK) return Status(rc);
  // A file already marked as a hive needs no layout.
  if (app_id == kApplicationId) return ERROR_SUCCESS;

  // A new file: lay it out, unless another process got there first. Both
  // hives always hold the classes root.
  SqliteTransaction tx(db_, SqliteTransaction::Kind::kWrite);
  if (!tx.began()) return Status(tx.status());
  if (rc = read_marks(&app_id, &tables); rc != SQLITE_OK) return Status(rc);
  if (app_id == 0 && tables == 0) {
    for (const char* sql : kCreateSchema) {
      rc = SqliteExec(db_, sql);
      if (rc != SQLITE_OK) return Status(rc);
    }
    int64_t id = 0;
    bool created = false;
    // CreatePath needs mu_ held, which Transact holds around EnsureOpen; it adds Software and then
    // Classes under the root.
    LSTATUS s = CreatePath({{u"Software", FoldName(u"Software")},
                            {u"Classes", FoldName(u"Classes")}},
                           &id, &created);
    if (s != ERROR_SUCCESS) return s;
  } else if (app_id != kApplicationId) {
    return ERROR_BADDB;
  }
  // A failed commit is returned, and EnsureOpen then closes the connection.
  return Status(tx.Commit());
}

LSTATUS SqliteHive::Transact(bool write, const std::function<LSTATUS()>& body) {
  MutexLock lock(mu_);
  if (LSTATUS s = EnsureOpen(); s != ERROR_SUCCESS) return s;
  LSTATUS result;
  {
    SqliteTransaction tx(db_, write ? SqliteTransaction::Kind::kWrite
                                    : SqliteTransaction::Kind::kRead);
    if (!tx.began()) {
      result = Status(tx.status());
    } else {
      // Catching bad_alloc lets the transaction roll back and the call answer with an error code
      // instead of unwinding past the caller.
      try {
        result = body();
      } catch (const std::bad_alloc&) {
        result = ERROR_OUTOFMEMORY;
      }
      // Any other result skips the commit, so everything the body wrote is rolled back at the end
      // of the scope.
      if (result == ERROR_SUCCESS) result = Status(tx.Commit());
    }
  }  // rolled back here unless committed
  // Closing on a damaged database makes the next Transact open and check the file again.
  if (result == ERROR_BADDB) CloseDb();
  return result;
}

LSTATUS SqliteHive::FindKey(const std::vector<KeyName>& path, int64_t* id) {
  mu_.AssertHeld();
  // One lookup per path part, starting at the root; an empty path gives the root itself.
  int64_t current = kRootId;
  for (const KeyName& part : path) {
    SqliteStatement find(
        db_, "SELECT id FROM hive_keys WHERE parent = ?1 AND folded = ?2");
    find.Bind(1, current).Bind(2, ToUtf8(part.folded));
    int rc = find.Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return Status(rc);
    current = find.ColumnInt(0);
  }
  *id = current;
  return ERROR_SUCCESS;
}

// *created reports only the last part: it is true when the final key was inserted, and false when
// that key existed even if keys above it were made.
LSTATUS SqliteHive::CreatePath(const std::vector<KeyName>& path, int64_t* id,
                               bool* created) {
  mu_.AssertHeld();
  int64_t current = kRootId;
  *created = false;
  for (const KeyName& part : path) {
    std::string folded = ToUtf8(part.folded);
    SqliteStatement find(
        db_, "SELECT id FROM hive_keys WHERE parent = ?1 AND folded = ?2");
    find.Bind(1, current).Bind(2, folded);
    int rc = find.Step();
    if (rc == SQLITE_ROW) {
      current = find.ColumnInt(0);
      *created = false;
      continue;
    }
    if (rc != SQLITE_DONE) return Status(rc);
    SqliteStatement insert(
        db_, "INSERT INTO hive_keys(parent, name, folded) VALUES(?1, ?2, ?3)");
    insert.Bind(1, current).Bind(2, ToUtf8(part.name)).Bind(3, folded);
    rc = insert.Step();
    if (rc != SQLITE_DONE) return Status(rc);
    // The id of the row just inserted, which is then the parent for the next part.
    current = sqlite3_last_insert_rowid(db_);
    *created = true;
  }
  *id = current;
  return ERROR_SUCCESS;
}

LSTATUS SqliteHive::CheckKey(int64_t id) {
  mu_.AssertHeld();
  SqliteStatement check(db_, "SELECT 1 FROM hive_keys WHERE id = ?1");
  check.Bind(1, id);
  int rc = check.Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  // An id with no row reads as a deleted key, unlike a name not found.
  if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
  return Status(rc);
}

LSTATUS SqliteHive::HasSubKeys(int64_t id, bool* any) {
  mu_.AssertHeld();
  SqliteStatement check(db_,
                        "SELECT 1 FROM hive_keys WHERE parent = ?1 LIMIT 1");
  check.Bind(1, id);
  int rc = check.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Status(rc);
  *any = rc == SQLITE_ROW;
  return ERROR_SUCCESS;
}

LSTATUS SqliteHive::RemoveKey(int64_t id) {
  mu_.AssertHeld();
  // The cascades remove every key below this one and all their values.
  SqliteStatement remove(db_, "DELETE FROM hive_keys WHERE id = ?1");
  remove.Bind(1, id);
  int rc = remove.Step();
  return rc == SQLITE_DONE ? ERROR_SUCCESS : Status(rc);
}

LSTATUS SqliteHive::SubKeyNames(int64_t id,
                                std::vector<std::u16string>* names) {
  mu_.AssertHeld();
  SqliteStatement list(db_, "SELECT name FROM hive_keys WHERE parent = ?1");
  list.Bind(1, id);
  std::vector<std::pair<std::u16string, std::u16string>> found;
  // Each name is paired with its folded form, so the sort orders by folded name with ties ordered
  // by name. *names is replaced only when every row was read.
  int rc = list.ForEachRow([&](const SqliteStatement& row) {
    std::u16string name = Wide(row.ColumnText(0));
    found.emplace_back(FoldName(name), std::move(name));
  });
  if (rc != SQLITE_DONE) return Status(rc);
  std::sort(found.begin(), found.end());
  names->clear();
  for (auto& [folded, name] : found) names->push_back(std::move(name));
  return ERROR_SUCCESS;
}

LSTATUS SqliteHive::GetValue(int64_t key, const KeyName& name, RegValue* out) {
  mu_.AssertHeld();
  SqliteStatement get(
      db_,
      "SELECT type, data FROM hive_values WHERE key_id = ?1 AND folded = ?2");
  get.Bind(1, key).Bind(2, ToUtf8(name.folded));
  int rc = get.Step();
  if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (rc != SQLITE_ROW) return Status(rc);
  // The stored integer is cast as it is, with no check that it is a known type.
  out->type = static_cast<RegType>(get.ColumnInt(0));
  out->data = get.ColumnBlob(1);
  return ERROR_SUCCESS;
}

LSTATUS SqliteHive::PutValue(int64_t key, const KeyName& name, RegType type,
                             std::span<const uint8_t> data) {
  mu_.AssertHeld();
  // On a clash of folded names only the type and data change, so the value keeps the spelling it
  // was first stored with.
  SqliteStatement put(
      db_,
      "INSERT INTO hive_values(key_id, name, folded, type, data)"
      " VALUES(?1, ?2, ?3, ?4, ?5)"
      " ON CONFLICT(key_id, folded) DO UPDATE"
      " SET type = excluded.type, data = excluded.data");
  // If any bind fails, Step answers that error and nothing is written.
  put.Bind(1, key)
      .Bind(2, ToUtf8(name.name))
      .Bind(3, ToUtf8(name.folded))
      .Bind(4, static_cast<int64_t>(type))
      .BindBlob(5, data);
  int rc = put.Step();
  return rc == SQLITE_DONE ? ERROR_SUCCESS : Status(rc);
}

LSTATUS SqliteHive::RemoveValue(int64_t key, const KeyName& name) {
  mu_.AssertHeld();
  SqliteStatement remove(
      db_, "DELETE FROM hive_values WHERE key_id = ?1 AND folded = ?2");
  remove.Bind(1, key).Bind(2, ToUtf8(name.folded));
  int rc = remove.Step();
  if (rc != SQLITE_DONE) return Status(rc);
  // The DELETE succeeds even when no row matched; a count of zero changed rows is what reports the
  // value as missing.
  return sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS SqliteHive::AllValues(int64_t key, std::vector<RegNamedValue>* out) {
  mu_.AssertHeld();
  SqliteStatement list(
      db_, "SELECT name, type, data FROM hive_values WHERE key_id = ?1");
  list.Bind(1, key);
  std::vector<std::pair<std::u16string, RegNamedValue>> found;
  int rc = list.ForEachRow([&](const SqliteStatement& row) {
    RegNamedValue value;
    value.name = Wide(row.ColumnText(0));
    value.value.type = static_cast<RegType>(row.ColumnInt(1));
    value.value.data = row.ColumnBlob(2);
    found.emplace_back(FoldName(value.name), std::move(value));
  });
  if (rc != SQLITE_DONE) return Status(rc);
  // Comparing only the folded names is enough, because the primary key makes them unique within a
  // key.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  out->clear();
  for (auto& [folded, value] : found) out->push_back(std::move(value));
  return ERROR_SUCCESS;
}

}  // namespace corvane
