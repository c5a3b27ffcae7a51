/*
 * Wraps one sqlite3_stmt and keeps its first error in status_. Prepare, every Bind and Step check
 * status_ first, so a failed prepare or bind turns every later Bind into a no-op and makes Step
 * return that error without running the statement. The column readers work on the current row and
 * turn NULL into an empty result.
 */
#include "platform/linux/sqlite/sqlite_statement.h"

namespace corvane {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
  // Passing the view's length makes SQLite stop at the view's end rather than at a NUL; an empty
  // view may have a null data pointer, so "" is passed instead.
  status_ = sqlite3_prepare_v2(db, sql.empty() ? "" : sql.data(),
                               static_cast<int>(sql.size()), &stmt_, nullptr);
  // SQL that is empty or only a comment prepares with SQLITE_OK but no statement; treating it as
  // misuse keeps Step from running a null handle.
  if (status_ == SQLITE_OK && stmt_ == nullptr) status_ = SQLITE_MISUSE;
}

// sqlite3_finalize accepts a null handle, so a statement that never prepared is torn down the same
// way.
SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
  if (status_ == SQLITE_OK) {
    status_ = sqlite3_bind_int64(stmt_, index, value);
  }
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
  if (status_ == SQLITE_OK) {
    // A null pointer would bind SQL NULL; an empty view is the empty text.
    status_ = sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(),
                                  text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index,
                                           std::span<const uint8_t> bytes) {
  return BindBytes(index, bytes.data(), bytes.size());
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view bytes) {
  return BindBytes(index, bytes.data(), bytes.size());
}

SqliteStatement& SqliteStatement::BindBytes(int index, const void* data,
                                            size_t size) {
  if (status_ == SQLITE_OK) {
    // A null pointer would bind SQL NULL; no bytes is a zero-length blob.
    status_ = size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                        : sqlite3_bind_blob64(stmt_, index, data, size,
                                              SQLITE_TRANSIENT);
  }
  return *this;
}

int SqliteStatement::Step() {
  if (status_ != SQLITE_OK) return status_;
  return sqlite3_step(stmt_);
}

int64_t SqliteStatement::ColumnInt(int index) const {
  return sqlite3_column_int64(stmt_, index);
}

std::string SqliteStatement::ColumnText(int index) const {
  // The text is fetched before the byte count, because fetching the text may convert the value and
  // the count must describe that converted form.
  const unsigned char* text = sqlite3_column_text(stmt_, index);
  int size = sqlite3_column_bytes(stmt_, index);
  if (text == nullptr || size <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(size));
}

std::vector<uint8_t> SqliteStatement::ColumnBlob(int index) const {
  const void* data = sqlite3_column_blob(stmt_, index);
  int size = sqlite3_column_bytes(stmt_, index);
  if (data == nullptr || size <= 0) return {};
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

int SqliteExec(sqlite3* db, const char* sql) {
  // Runs every statement in `sql` in turn, stops at the first error and returns its code; no error
  // message is collected.
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace corvane
