// A prepared SQLite statement with bound parameters, finalised when it goes
// out of scope. Used on the thread that holds its connection.
#ifndef PLATFORM_LINUX_SQLITE_STORE_SQLITE_STATEMENT_H_
#define PLATFORM_LINUX_SQLITE_STORE_SQLITE_STATEMENT_H_

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class SqliteStatement {
 public:
  // Prepares `sql`; status() tells whether that worked.
  SqliteStatement(sqlite3* db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // SQLITE_OK after a good prepare and binds; the first error otherwise.
  int status() const { return status_; }

  // Parameters are numbered from 1. Texts and blobs are copied.
  SqliteStatement& Bind(int index, int64_t value);
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& BindBlob(int index, std::span<const uint8_t> data);

  // SQLITE_ROW, SQLITE_DONE or an error code (also when status() failed).
  int Step();

  // Columns of the current row, numbered from 0.
  int64_t ColumnInt(int index) const;
  std::string ColumnText(int index) const;
  std::vector<uint8_t> ColumnBlob(int index) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int status_ = SQLITE_OK;
};

// Runs statements without parameters or results (PRAGMA, BEGIN, ...).
int SqliteExec(sqlite3* db, const char* sql);

}  // namespace corvane

#endif  // PLATFORM_LINUX_SQLITE_STORE_SQLITE_STATEMENT_H_
