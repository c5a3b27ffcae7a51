/*
 * Runs SqliteTransaction against a file database opened on two connections, so that the locking
 * between them behaves as between two processes. The child table's foreign key is deferred, which
 * lets an insert with no parent row succeed and fail only at COMMIT. The tests check what a commit
 * keeps, what the end of a scope rolls back, which lock each kind takes, and that a failed BEGIN
 * or COMMIT leaves the connection as the header promises. The journal file removed at teardown is
 * SQLite's rollback journal; these connections never switch to WAL.
 */
#include "platform/linux/sqlite/sqlite_transaction.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/linux/sqlite/sqlite_statement.h"

namespace corvane {
namespace {

// A database file in a folder of its own, open on two connections (two
// processes, as far as SQLite's locks go). Removed afterwards.
class SqliteTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "sqlite-tx-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const std::string file = dir_ + "/t.db";
    ASSERT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(file.c_str(), &other_), SQLITE_OK);
    ASSERT_EQ(SqliteExec(db_,
                         "PRAGMA foreign_keys = ON;"
                         "CREATE TABLE p(id INTEGER PRIMARY KEY);"
                         "CREATE TABLE t(v INTEGER REFERENCES p(id)"
                         " DEFERRABLE INITIALLY DEFERRED);"
                         "INSERT INTO p(id) VALUES (1)"),
              SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_close(other_);
    sqlite3_close(db_);
    for (const char* name : {"/t.db", "/t.db-journal"}) {
      unlink((dir_ + name).c_str());
    }
    rmdir(dir_.c_str());
  }

  int64_t Rows(sqlite3* db) {
    SqliteStatement q(db, "SELECT count(*) FROM t");
    // -1 when the count could not be read, which no real count can equal.
    return q.Step() == SQLITE_ROW ? q.ColumnInt(0) : -1;
  }
  bool Insert(sqlite3* db, int64_t v) {
    return SqliteStatement(db, "INSERT INTO t(v) VALUES (?1)")
               .Bind(1, v)
               .Step() == SQLITE_DONE;
  }

  std::string dir_;
  sqlite3* db_ = nullptr;
  sqlite3* other_ = nullptr;
};

TEST_F(SqliteTransactionTest, CommitKeepsAndScopeEndRollsBack) {
  {
    SqliteTransaction tx(db_, SqliteTransaction::Kind::kWrite);
    ASSERT_TRUE(tx.began());
    ASSERT_TRUE(Insert(db_, 1));
    EXPECT_EQ(tx.Commit(), SQLITE_OK);
  }
  // Only a committed row is visible to the other connection.
  EXPECT_EQ(Rows(other_), 1);
  {
    SqliteTransaction tx(db_, SqliteTransaction::Kind::kWrite);
    ASSERT_TRUE(Insert(db_, 1));
  }
  // The second insert was never committed, so the end of its scope rolled it back and the count
  // stays 1.
  EXPECT_EQ(Rows(db_), 1);
  EXPECT_TRUE(sqlite3_get_autocommit(db_));
}

TEST_F(SqliteTransactionTest, WriteTakesTheLockUpFrontAndReadDoesNot) {
  struct Case {
    SqliteTransaction::Kind kind;
    int other_begin;  // the other connection's BEGIN IMMEDIATE meanwhile
  };
  // No busy timeout is set, so the other connection's BEGIN IMMEDIATE answers SQLITE_BUSY at once
  // while a write lock is held. A deferred BEGIN takes no lock until a statement needs one, so the
  // other connection can still begin.
  const Case cases[] = {{SqliteTransaction::Kind::kWrite, SQLITE_BUSY},
                        {SqliteTransaction::Kind::kRead, SQLITE_OK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind == SqliteTransaction::Kind::kWrite ? "write" : "read");
    SqliteTransaction tx(db_, c.kind);
    ASSERT_TRUE(tx.began());
    SqliteTransaction other(other_, SqliteTransaction::Kind::kWrite);
    EXPECT_EQ(other.status(), c.other_begin);
  }
}

TEST_F(SqliteTransactionTest, FailedBeginLeavesTheOpenTransactionAlone) {
  // Busy: the other connection holds the write lock.
  {
    SqliteTransaction holder(other_, SqliteTransaction::Kind::kWrite);
    // The insert makes sure the holder is really writing when the second connection tries to
    // begin.
    ASSERT_TRUE(Insert(other_, 1));
    SqliteTransaction tx(db_, SqliteTransaction::Kind::kWrite);
    EXPECT_EQ(tx.status(), SQLITE_BUSY);
    // Commit on a transaction that never began hands back the BEGIN error and sends nothing.
    EXPECT_EQ(tx.Commit(), SQLITE_BUSY);
    EXPECT_EQ(holder.Commit(), SQLITE_OK);
  }
  EXPECT_EQ(Rows(db_), 1);
  // Nested: BEGIN inside a transaction fails; ending the failed one must
  // not roll back the one around it.
  ASSERT_EQ(SqliteExec(db_, "BEGIN"), SQLITE_OK);
  ASSERT_TRUE(Insert(db_, 1));
  {
    SqliteTransaction inner(db_, SqliteTransaction::Kind::kWrite);
    // SQLite refuses a BEGIN inside an open transaction with SQLITE_ERROR.
    EXPECT_EQ(inner.status(), SQLITE_ERROR);
  }
  // The outer transaction is still open, and its insert is still there to commit.
  EXPECT_FALSE(sqlite3_get_autocommit(db_));
  ASSERT_EQ(SqliteExec(db_, "COMMIT"), SQLITE_OK);
  EXPECT_EQ(Rows(db_), 2);
}

TEST_F(SqliteTransactionTest, FailedCommitIsRolledBackAtScopeEnd) {
  {
    SqliteTransaction tx(db_, SqliteTransaction::Kind::kWrite);
    ASSERT_TRUE(tx.began());
    ASSERT_TRUE(Insert(db_, 5));  // no parent 5: checked at COMMIT
    // The deferred foreign key fails with an extended code, so only its low byte is compared with
    // SQLITE_CONSTRAINT.
    EXPECT_EQ(tx.Commit() & 0xFF, SQLITE_CONSTRAINT);
    // SQLite leaves the transaction open after this failed COMMIT, so the destructor still has
    // something to roll back.
    EXPECT_FALSE(sqlite3_get_autocommit(db_));
  }
  EXPECT_TRUE(sqlite3_get_autocommit(db_));
  EXPECT_EQ(Rows(db_), 0);
  EXPECT_EQ(Rows(other_), 0);
}

}  // namespace
}  // namespace corvane
