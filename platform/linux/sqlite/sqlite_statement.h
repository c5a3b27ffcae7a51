// SqliteStatement: one prepared SQLite statement with bound parameters,
// finalised when it goes out of scope.
//
// Errors are kept, not thrown: status() is SQLITE_OK after a good prepare
// and good binds, otherwise the first error, and every later Bind does
// nothing and Step returns that error, so a statement with a parameter that
// did not bind never runs. SQL that prepares to nothing (empty, or only a
// comment) is SQLITE_MISUSE.
//
// Threads: used on the thread that holds its connection (or under the
// lock that serialises the connection); the connection outlives it.
#ifndef PLATFORM_LINUX_SQLITE_SQLITE_STATEMENT_H_
#define PLATFORM_LINUX_SQLITE_SQLITE_STATEMENT_H_

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

class SqliteStatement {
 public:
  // Prepares the first statement of `sql`.
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  int status() const { return status_; }

  // Parameters are numbered from 1. Texts and blobs are copied. An empty
  // blob binds a zero-length blob, never NULL.
  SqliteStatement& Bind(int index, int64_t value);
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& BindBlob(int index, std::span<const uint8_t> bytes);
  SqliteStatement& BindBlob(int index, std::string_view bytes);

  // SQLITE_ROW, SQLITE_DONE or an error code (status() when that failed).
  int Step();
  // Steps a statement that returns no rows: true when it ran to the end.
  bool Run() { return Step() == SQLITE_DONE; }

  // Columns of the current row, numbered from 0. NULL reads as 0, the
  // empty text or no bytes; ColumnText gives a blob's bytes as they are.
  int64_t ColumnInt(int index) const;
  std::string ColumnText(int index) const;
  std::vector<uint8_t> ColumnBlob(int index) const;

  // Steps to the end, calling on_row(*this) at each row. SQLITE_DONE when
  // every row was read, otherwise the error that stopped it.
  template <typename OnRow>
  int ForEachRow(OnRow&& on_row) {
    int rc;
    while ((rc = Step()) == SQLITE_ROW) on_row(std::as_const(*this));
    return rc;
  }

  // Replaces *out with to_row(*this) of every row. True when every row was
  // read; on false *out holds the rows before the error.
  template <typename T, typename ToRow>
  bool ReadRows(ToRow&& to_row, std::vector<T>* out) {
    out->clear();
    return ForEachRow([&](const SqliteStatement& row) {
             out->push_back(to_row(row));
           }) == SQLITE_DONE;
  }

  // to_row(*this) of the first row; nullopt when there is none or the
  // statement fails (callers that must tell the two apart use Step).
  template <typename ToRow>
  auto ReadRow(ToRow&& to_row)
      -> std::optional<std::invoke_result_t<ToRow, const SqliteStatement&>> {
    if (Step() != SQLITE_ROW) return std::nullopt;
    return to_row(std::as_const(*this));
  }

 private:
  SqliteStatement& BindBytes(int index, const void* data, size_t size);

  sqlite3_stmt* stmt_ = nullptr;
  int status_ = SQLITE_OK;
};

// Runs statements without parameters or results (PRAGMA, a schema, ...).
int SqliteExec(sqlite3* db, const char* sql);

}  // namespace corvane

#endif  // PLATFORM_LINUX_SQLITE_SQLITE_STATEMENT_H_
