// UsageStatistics: the sign-in add-on's usage reports to the service. Three
// user-interface events per site are reported, each as one GET request
// "/client/stat.json?reqType=B&channelCode=..&eventType=..&id=.." sent from
// a short-lived worker thread of its own; nothing is retried, the reply is
// read and discarded, and no caller waits for it.
//
// The id of every request is the client hash: the SHA-256 digest of the
// client id (ClientIdDigest), computed once on first use — under
// std::call_once, so workers starting together compute it once — and kept
// for the life of this object.
//
// Ownership: the add-on library's module owns one object for the process
// (tests make their own); it outlives every add-on object. The object owns
// its worker threads: finished ones are joined when the next report starts,
// Drain() joins all of them, and the destructor drains. The service
// context, the settings store, the UUID source and the settings must
// outlive it.
//
// Threads: Report, Drain and ClientHash may be called from any thread; the
// reports themselves run on their workers.
#ifndef SIGNIN_USAGE_STATISTICS_H_
#define SIGNIN_USAGE_STATISTICS_H_

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/mutex.h"
#include "core/net/service_context.h"
#include "platform/api/settings_store.h"
#include "platform/api/uuid_source.h"
#include "signin/signin_settings.h"

namespace corvane {

// The reported events (the eventType of a request).
enum class UsageEvent : int32_t {
  kIconInserted = 1,  // an inline start icon was inserted into a page
  kIconClosed = 2,    // the user closed the inline start icon
  kPanelShown = 3,    // the floating panel was shown for a site
};

// Path of the statistics request on the service host.
inline constexpr char16_t kStatisticsPath[] = u"/client/stat.json";

// The request path and query of one report. The channel code and the hash
// are letters and digits; any other character of them is percent-encoded
// (as UTF-8 bytes) so that neither can add or change a query parameter.
// An event type outside 1 to 3 leaves the eventType value empty.
std::u16string StatisticsRequestPath(std::u16string_view channel_code,
                                     int32_t event_type,
                                     std::u16string_view client_hash);

class UsageStatistics {
 public:
  // `settings` is read at every report (LOG_ENABLE may be set by the site
  // table's build after construction).
  UsageStatistics(const ServiceContext& service, SettingsStore& user_store,
                  UuidSource& uuids, const SigninSettings& settings);
  ~UsageStatistics();
  UsageStatistics(const UsageStatistics&) = delete;
  UsageStatistics& operator=(const UsageStatistics&) = delete;

  // Statistics are sent (LOG_ENABLE non-zero).
  bool enabled() const { return settings_.log_enable != 0; }

  // Starts a worker that sends one report for channel_code (a site
  // entry's code) and returns at once. Nothing when statistics are
  // disabled. A worker that cannot be started loses its report.
  void Report(std::u16string_view channel_code, UsageEvent event);

  // The client hash: on first use the client id is read from the sign-in
  // product key (made, and stored when the key exists, when missing or
  // empty) and digested; later calls return the kept text.
  std::u16string ClientHash();

  // Waits for every worker started so far to end (for tests and shutdown).
  void Drain();
  // Reports started so far (workers that could be created).
  uint64_t started() const { return started_.load(); }

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void Run(std::u16string channel_code, UsageEvent event);
  // Joins the workers that have ended.
  void ReapFinished();

  const ServiceContext& service_;
  SettingsStore& user_store_;
  UuidSource& uuids_;
  const SigninSettings& settings_;

  std::once_flag hash_once_;
  std::u16string client_hash_;  // written once under hash_once_

  Mutex workers_mutex_;
  std::list<std::unique_ptr<Worker>> workers_ GUARDED_BY(workers_mutex_);
  std::atomic<uint64_t> started_{0};
};

}  // namespace corvane

#endif  // SIGNIN_USAGE_STATISTICS_H_
