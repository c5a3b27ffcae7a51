// SiteTable: the sign-in add-on's table of known sites, keyed by the
// lowercased key text (registrable domain, host, or host and path), and the
// process-wide settings that are read while it is built.
//
// Ownership: the add-on library's module owns one table for the process
// (tests make fresh ones); every add-on object and field controller of the
// process uses it by reference, so it outlives them. Rows are never freed
// while the table lives: a row replaced by a later insert stays allocated,
// so a SiteEntry pointer handed out stays valid.
//
// Threads: tabs of one process may run on different threads. Insert and
// Find take the table's lock for the one operation. BuildSiteTable runs
// under a second lock: the first caller builds, a caller arriving meanwhile
// waits and then finds the table built. The table and settings() are not
// changed after the build.
#ifndef SIGNIN_SITE_TABLE_H_
#define SIGNIN_SITE_TABLE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/mutex.h"
#include "core/net/service_context.h"
#include "platform/api/settings_store.h"
#include "signin/signin_settings.h"
#include "signin/site_entry.h"

namespace corvane {

// Path of the channel list on the service host.
inline constexpr char16_t kChannelListPath[] =
    u"/resources/veyclient/data/channel.lst";
// The key whose row's flags, when the channel list brings one, are copied
// into every row.
inline constexpr char16_t kAllDisplayKey[] = u"all.display";

class SiteTable {
 public:
  SiteTable() = default;
  SiteTable(const SiteTable&) = delete;
  SiteTable& operator=(const SiteTable&) = delete;

  // Builds the table on the first call and does nothing on later ones:
  //   1. the built-in rows, in order;
  //   2. the channel list from the service host (download cache): its site
  //      rows replace rows of the same key, its CONFIG lines set settings();
  //   3. the browser-version probe on `machine_store`;
  //   4. the all.display rule.
  // When the channel list cannot be downloaded or read, steps 2 to 4 are
  // left out. Failures are silent.
  void BuildSiteTable(const ServiceContext& service,
                      SettingsStore& machine_store);
  bool built() const;

  // Inserts entry under entry.url_key (compared exactly; the caller has
  // lowercased it), replacing the row stored there. Returns the stored row.
  const SiteEntry* Insert(SiteEntry entry);
  // The row stored under key (exact comparison), or null.
  const SiteEntry* Find(std::u16string_view key) const;
  size_t size() const;

  // When a row is stored under kAllDisplayKey, copies its flags into every
  // row of the table (itself included).
  void ApplyAllDisplayRule();

  // The settings as the build left them (defaults before it).
  const SigninSettings& settings() const { return settings_; }

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view key) const {
      return std::hash<std::u16string_view>()(key);
    }
  };

  mutable Mutex mutex_;  // guards rows_ and entries_
  std::unordered_map<std::u16string, SiteEntry*, KeyHash, std::equal_to<>> rows_
      GUARDED_BY(mutex_);
  // Every row ever inserted, replaced ones included.
  std::vector<std::unique_ptr<SiteEntry>> entries_ GUARDED_BY(mutex_);

  mutable Mutex build_mutex_;  // guards built_; held for the build
  bool built_ GUARDED_BY(build_mutex_) = false;
  // Written only during the build, under build_mutex_.
  SigninSettings settings_;
};

// Downloads the channel list into the download cache and reads the cache
// file whole (opened exclusively). False when either step fails.
bool DownloadChannelList(const ServiceContext& service, std::string* bytes);

}  // namespace corvane

#endif  // SIGNIN_SITE_TABLE_H_
