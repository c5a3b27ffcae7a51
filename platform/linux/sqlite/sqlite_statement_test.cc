#include "platform/linux/sqlite/sqlite_statement.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"

namespace corvane {
namespace {

class SqliteStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
  }
  void TearDown() override { sqlite3_close(db_); }

  sqlite3* db_ = nullptr;
};

// The service's database and the settings store each had a statement class
// of their own; where they answered differently, the shared one decides as
// the comments say.
struct BindCase {
  const char* name;
  std::function<void(SqliteStatement&)> bind;
  int step;          // what Step answers
  const char* type;  // typeof(?1) when the statement ran
  int64_t bytes;     // its length in bytes
};

TEST_F(SqliteStatementTest, BindsEachKindOfValue) {
  const BindCase cases[] = {
      {"integer", [](SqliteStatement& s) { s.Bind(1, int64_t{-5}); },
       SQLITE_ROW, "integer", 2},
      {"text", [](SqliteStatement& s) { s.Bind(1, "한글"); }, SQLITE_ROW,
       "text", 6},
      // Was NULL in both copies: a view without a pointer.
      {"empty text view is the empty text",
       [](SqliteStatement& s) { s.Bind(1, std::string_view()); }, SQLITE_ROW,
       "text", 0},
      {"text keeps a NUL and what follows",
       [](SqliteStatement& s) { s.Bind(1, std::string_view("a\0b", 3)); },
       SQLITE_ROW, "text", 3},
      {"blob",
       [](SqliteStatement& s) { s.BindBlob(1, std::string_view("\0\xff", 2)); },
       SQLITE_ROW, "blob", 2},
      // Was NULL in the service's copy (a NOT NULL column refused it).
      {"empty blob view is a zero-length blob",
       [](SqliteStatement& s) { s.BindBlob(1, std::string_view()); },
       SQLITE_ROW, "blob", 0},
      {"empty blob span is a zero-length blob",
       [](SqliteStatement& s) { s.BindBlob(1, std::span<const uint8_t>()); },
       SQLITE_ROW, "blob", 0},
      // The service's copy ignored a failed bind and ran the statement
      // with the parameter NULL; now the statement does not run.
      {"parameter out of range stops the statement",
       [](SqliteStatement& s) { s.Bind(2, int64_t{1}); }, SQLITE_RANGE, "", 0},
      {"the first failed bind is kept",
       [](SqliteStatement& s) { s.Bind(3, "x").Bind(1, "y"); }, SQLITE_RANGE,
       "", 0},
  };
  for (const BindCase& c : cases) {
    SCOPED_TRACE(c.name);
    SqliteStatement q(db_, "SELECT typeof(?1), length(CAST(?1 AS BLOB))");
    c.bind(q);
    EXPECT_EQ(q.status(), c.step == SQLITE_ROW ? SQLITE_OK : c.step);
    ASSERT_EQ(q.Step(), c.step);
    if (c.step != SQLITE_ROW) continue;
    EXPECT_EQ(q.ColumnText(0), c.type);
    EXPECT_EQ(q.ColumnInt(1), c.bytes);
  }
}

struct PrepareCase {
  const char* name;
  std::string_view sql;
  int status;
};

TEST_F(SqliteStatementTest, PrepareFailuresAreKeptAndStepAnswersThem) {
  const PrepareCase cases[] = {
      {"good", "SELECT 7", SQLITE_OK},
      // The settings store's copy read to the NUL, past the view.
      {"only the view is read", std::string_view("SELECT 7 garbage", 8),
       SQLITE_OK},
      // The service's copy answered SQLITE_ERROR for any failed prepare;
      // the code SQLite gave is kept.
      {"syntax error", "SELEC 7", SQLITE_ERROR},
      // The settings store's copy stepped a statement that was never made.
      {"empty", "", SQLITE_MISUSE},
      {"only a comment", "-- nothing", SQLITE_MISUSE},
  };
  for (const PrepareCase& c : cases) {
    SCOPED_TRACE(c.name);
    SqliteStatement q(db_, c.sql);
    EXPECT_EQ(q.status(), c.status);
    if (c.status != SQLITE_OK) {
      EXPECT_EQ(q.Bind(1, int64_t{1}).Step(), c.status);
      continue;
    }
    ASSERT_EQ(q.Step(), SQLITE_ROW);
    EXPECT_EQ(q.ColumnInt(0), 7);
    EXPECT_EQ(q.Step(), SQLITE_DONE);
  }
}

TEST_F(SqliteStatementTest, ColumnsReadNullAsNothingAndBlobsWhole) {
  SqliteStatement q(db_, "SELECT NULL, ?1, ?2");
  const uint8_t bytes[] = {'a', 0, 0xff};
  q.BindBlob(1, bytes).Bind(2, "text");
  ASSERT_EQ(q.Step(), SQLITE_ROW);
  EXPECT_EQ(q.ColumnInt(0), 0);
  EXPECT_EQ(q.ColumnText(0), "");
  EXPECT_TRUE(q.ColumnBlob(0).empty());
  EXPECT_EQ(q.ColumnText(1), std::string("a\0\xff", 3));
  EXPECT_EQ(q.ColumnBlob(1), std::vector<uint8_t>(bytes, bytes + 3));
  EXPECT_EQ(q.ColumnBlob(2), std::vector<uint8_t>({'t', 'e', 'x', 't'}));
}

TEST_F(SqliteStatementTest, RowsAreMappedUntilTheEndOrTheFirstError) {
  ASSERT_EQ(SqliteExec(db_,
                       "CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER);"
                       "INSERT INTO t(v) VALUES (1), (-2), (3)"),
            SQLITE_OK);
  auto value = [](const SqliteStatement& row) { return row.ColumnInt(0); };

  std::vector<int64_t> out = {99};
  EXPECT_TRUE(SqliteStatement(db_, "SELECT abs(v) FROM t ORDER BY id")
                  .ReadRows(value, &out));
  EXPECT_EQ(out, (std::vector<int64_t>{1, 2, 3}));

  // abs() of the smallest integer fails at the third row.
  ASSERT_EQ(SqliteStatement(db_, "UPDATE t SET v = ?1 WHERE id = 3")
                .Bind(1, std::numeric_limits<int64_t>::min())
                .Step(),
            SQLITE_DONE);
  EXPECT_FALSE(SqliteStatement(db_, "SELECT abs(v) FROM t ORDER BY id")
                   .ReadRows(value, &out));
  EXPECT_EQ(out, (std::vector<int64_t>{1, 2}));
  int seen = 0;
  EXPECT_EQ(SqliteStatement(db_, "SELECT abs(v) FROM t ORDER BY id")
                .ForEachRow([&](const SqliteStatement&) { ++seen; }),
            SQLITE_ERROR);
  EXPECT_EQ(seen, 2);

  EXPECT_EQ(SqliteStatement(db_, "SELECT v FROM t WHERE id = ?1")
                .Bind(1, int64_t{2})
                .ReadRow(value),
            std::optional<int64_t>(-2));
  EXPECT_EQ(SqliteStatement(db_, "SELECT v FROM t WHERE id = 9").ReadRow(value),
            std::nullopt);
  EXPECT_EQ(
      SqliteStatement(db_, "SELECT abs(v) FROM t WHERE id = 3").ReadRow(value),
      std::nullopt);
}

}  // namespace
}  // namespace corvane
