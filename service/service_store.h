// ServiceStore: the stand-in service's SQLite database.
//
// One table per kind of ServiceData row. Every statement binds its values
// as parameters; every write runs in one transaction, so a failed import
// leaves the previous data in place.
//
// Ownership: the program (or a test) owns the store and hands it by
// reference to the request handlers. Threads: every member may be called
// from any thread; one mutex serialises the use of the connection.
#ifndef SERVICE_SERVICE_STORE_H_
#define SERVICE_SERVICE_STORE_H_

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "service/service_data.h"

struct sqlite3;

namespace corvane {

class AccountSealer;

class ServiceStore {
 public:
  // Opens (creating when needed) the database at path; ":memory:" gives a
  // private in-memory database. Null with a one-line *error on failure.
  static std::unique_ptr<ServiceStore> Open(const std::string& path,
                                            std::string* error);
  ~ServiceStore();
  ServiceStore(const ServiceStore&) = delete;
  ServiceStore& operator=(const ServiceStore&) = delete;

  // True when the accounts table is of an older version that kept the
  // passwords in the clear.
  bool HoldsClearPasswords();
  // Seals the passwords of such a table under sealer's key, renews the
  // table and compacts the file, so no clear password is left in it.
  // True at once when there is nothing to seal; on false nothing changed.
  bool SealClearPasswords(const AccountSealer& sealer, std::string* error);

  // True when the database holds no served data (no sites, channel lines,
  // sign-in lines, users or versions): a new database.
  bool IsEmpty();

  // Replaces the whole content with `data` in one transaction. On false
  // (*error says why) nothing changed. Accounts must be sealed (only
  // sealed_password set); one that is not is refused. Report and statistics ids
  // are assigned anew in their order.
  bool ReplaceAll(const ServiceData& data, std::string* error);
  // The whole content, every table in its insertion order.
  bool ReadAll(ServiceData* data, std::string* error);

  // Reads for the endpoints; list reads replace *out. False when the query
  // fails.
  bool Sites(std::vector<SiteRow>* out);
  bool ChannelLines(std::vector<std::string>* out);
  bool SigninLines(std::vector<std::string>* out);
  std::optional<std::string> Banner(int32_t icon_type);
  std::optional<std::string> FieldListResult(const std::string& site_code);
  std::optional<UserRow> User(const std::string& user_id);
  std::optional<AccountRow> Account(const std::string& user_id,
                                    const std::string& channel_code);
  bool Accounts(const std::string& user_id, std::vector<AccountRow>* out);
  // The version marked current (the newest one marked, when several are).
  std::optional<VersionRow> CurrentVersion();
  std::optional<VersionRow> Version(const std::string& client_version);

  // Records a received report or statistics event; the id is assigned.
  // Anyone who reaches the service can send them, so each table keeps at
  // most stored_event_cap() rows: adding one beyond that drops the oldest
  // (lowest ids) of its table in the same transaction.
  bool AddReport(const ReportRow& row);
  bool AddStat(const StatRow& row);
  static constexpr size_t kDefaultStoredEventCap = 10000;
  size_t stored_event_cap() const { return stored_event_cap_; }
  void set_stored_event_cap(size_t cap) { stored_event_cap_ = cap; }
  bool Reports(std::vector<ReportRow>* out);
  bool Stats(std::vector<StatRow>* out);

 private:
  explicit ServiceStore(sqlite3* db) : db_(db) {}
  bool ReadAllLocked(ServiceData* data, std::string* error) REQUIRES(mutex_);
  bool HoldsClearPasswordsLocked() REQUIRES(mutex_);

  Mutex mutex_;
  sqlite3* db_ GUARDED_BY(mutex_);
  std::atomic<size_t> stored_event_cap_{kDefaultStoredEventCap};
};

}  // namespace corvane

#endif  // SERVICE_SERVICE_STORE_H_
