// A prepared SQLite statement with bound parameters, finalised on
// destruction. Used by ServiceStore under its mutex, on one thread at a
// time. (Named apart from the settings store's SqliteStatement: programs
// and tests link both, and two inline classes of one name would break the
// one-definition rule.)
#ifndef SERVICE_SERVICE_STATEMENT_H_
#define SERVICE_SERVICE_STATEMENT_H_

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

class ServiceStatement {
 public:
  ServiceStatement(sqlite3* db, std::string_view sql) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_,
                           nullptr) != SQLITE_OK) {
      stmt_ = nullptr;
    }
  }
  ~ServiceStatement() { sqlite3_finalize(stmt_); }
  ServiceStatement(const ServiceStatement&) = delete;
  ServiceStatement& operator=(const ServiceStatement&) = delete;

  bool ok() const { return stmt_ != nullptr; }

  // Parameters are numbered from 1. Texts and blobs are copied.
  ServiceStatement& Bind(int index, std::string_view text) {
    if (stmt_ != nullptr) {
      sqlite3_bind_text(stmt_, index, text.data(),
                        static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    return *this;
  }
  ServiceStatement& BindBlob(int index, std::string_view bytes) {
    if (stmt_ != nullptr) {
      sqlite3_bind_blob(stmt_, index, bytes.data(),
                        static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    return *this;
  }
  ServiceStatement& Bind(int index, int64_t value) {
    if (stmt_ != nullptr) sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  // Runs a statement that returns no rows; true on SQLITE_DONE.
  bool Run() { return Step() == SQLITE_DONE; }

  // Columns are numbered from 0. NULL reads as the empty text or 0.
  std::string Text(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || size <= 0) return std::string();
    return std::string(static_cast<const char*>(data),
                       static_cast<size_t>(size));
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace corvane

#endif  // SERVICE_SERVICE_STATEMENT_H_
