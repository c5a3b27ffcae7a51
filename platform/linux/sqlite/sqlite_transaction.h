// SqliteTransaction: BEGIN ... COMMIT on one connection, rolled back when it
// goes out of scope without a successful Commit.
//
// A write transaction (BEGIN IMMEDIATE) takes the database's write lock up
// front, so it never fails half-way for want of it; a read transaction
// (BEGIN) takes locks as its statements need them. When BEGIN fails (the
// database is busy, or the connection is already in a transaction) status()
// says why and nothing is rolled back later: the transaction that was open
// before is left alone. A COMMIT that fails leaves the transaction open
// (SQLite's rule), so it is rolled back at the end of the scope; one that
// SQLite has already rolled back itself is not rolled back twice.
//
// Threads: the thread that holds the connection; the connection outlives
// it.
#ifndef PLATFORM_LINUX_SQLITE_SQLITE_TRANSACTION_H_
#define PLATFORM_LINUX_SQLITE_SQLITE_TRANSACTION_H_

#include <sqlite3.h>

namespace corvane {

class SqliteTransaction {
 public:
  enum class Kind { kRead, kWrite };

  SqliteTransaction(sqlite3* db, Kind kind);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  // SQLITE_OK when BEGIN succeeded, otherwise its error.
  int status() const { return status_; }
  bool began() const { return status_ == SQLITE_OK; }

  // SQLITE_OK when the transaction is committed; otherwise the error (of
  // COMMIT, or status() when BEGIN failed).
  int Commit();

 private:
  sqlite3* const db_;
  int status_;
  bool committed_ = false;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_SQLITE_SQLITE_TRANSACTION_H_
