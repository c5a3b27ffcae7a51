/*
 * Issues BEGIN or BEGIN IMMEDIATE on construction, COMMIT on request, and ROLLBACK in the
 * destructor only when its own BEGIN worked and no COMMIT went through.
 */
#include "platform/linux/sqlite/sqlite_transaction.h"

#include "platform/linux/sqlite/sqlite_statement.h"

namespace corvane {

SqliteTransaction::SqliteTransaction(sqlite3* db, Kind kind)
    : db_(db),
      status_(
          SqliteExec(db, kind == Kind::kWrite ? "BEGIN IMMEDIATE" : "BEGIN")) {}

SqliteTransaction::~SqliteTransaction() {
  // Autocommit being back on means SQLite has already ended the transaction, so no ROLLBACK is
  // sent.
  if (began() && !committed_ && !sqlite3_get_autocommit(db_)) {
    SqliteExec(db_, "ROLLBACK");
  }
}

int SqliteTransaction::Commit() {
  if (!began()) return status_;
  int rc = SqliteExec(db_, "COMMIT");
  committed_ = rc == SQLITE_OK;
  return rc;
}

}  // namespace corvane
