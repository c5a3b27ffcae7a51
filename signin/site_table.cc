/*
 * Builds and queries the process's table of known sites. Each row is heap-allocated and kept in
 * entries_ for the table's lifetime, while rows_ maps the key to the current row. The build runs
 * once under build_mutex_ and adds the built-in rows, then the downloaded channel list, then the
 * browser-version probe, then the all.display flags.
 */
#include "signin/site_table.h"

#include <utility>

#include "core/net/request_url.h"
#include "signin/browser_version.h"
#include "signin/channel_list.h"
#include "signin/site_table_data.h"

namespace corvane {

bool DownloadChannelList(const ServiceContext& service, std::string* bytes) {
  std::string url;
  if (!EncodeRequestUrl(service.ServiceUrl(kChannelListPath), &url)) {
    return false;
  }
  std::string cache_path;
  // The list is fetched into the download cache first and then read back from the cache file.
  if (!service.network.DownloadToCache(url, &cache_path).ok()) return false;
  NetResult result;
  std::unique_ptr<CacheFile> file =
      service.network.OpenCacheFileExclusive(cache_path, &result);
  if (file == nullptr) return false;
  return file->ReadAll(bytes);
}

void SiteTable::BuildSiteTable(const ServiceContext& service,
                               SettingsStore& machine_store) {
  MutexLock build_lock(build_mutex_);
  // built_ is set before any work, so a build that fails partway is never retried.
  if (built_) return;
  built_ = true;

  for (SiteEntry& entry : MakeBuiltinSiteEntries()) Insert(std::move(entry));

  std::string bytes;
  // Without a channel list, the table keeps only the built-in rows, and the probe and all.display
  // rule are skipped.
  if (!DownloadChannelList(service, &bytes)) return;
  for (SiteEntry& entry : ReadChannelList(bytes, &settings_)) {
    Insert(std::move(entry));
  }
  ProbeBrowserVersion(machine_store, &settings_);
  ApplyAllDisplayRule();
}

bool SiteTable::built() const {
  MutexLock lock(build_mutex_);
  return built_;
}

const SiteEntry* SiteTable::Insert(SiteEntry entry) {
  // Allocated before taking the lock, so the lock covers only the container updates.
  auto stored = std::make_unique<SiteEntry>(std::move(entry));
  SiteEntry* row = stored.get();
  MutexLock lock(mutex_);
  // The replaced row stays alive here, so pointers already handed out remain valid.
  entries_.push_back(std::move(stored));
  // The last insert for a key wins; a channel-list row, for example, takes over from a built-in
  // row of the same key.
  rows_.insert_or_assign(row->url_key, row);
  return row;
}

const SiteEntry* SiteTable::Find(std::u16string_view key) const {
  MutexLock lock(mutex_);
  // The transparent hash and equal_to<> let a string_view look up the key without building a
  // u16string.
  auto it = rows_.find(key);
  return it == rows_.end() ? nullptr : it->second;
}

size_t SiteTable::size() const {
  MutexLock lock(mutex_);
  return rows_.size();
}

void SiteTable::ApplyAllDisplayRule() {
  MutexLock lock(mutex_);
  auto all = rows_.find(std::u16string_view(kAllDisplayKey));
  if (all == rows_.end()) return;
  const uint32_t flags = all->second->flags;
  // The flags are copied out first, so overwriting the all.display row itself does not change the
  // value copied to the rows after it.
  for (auto& [key, row] : rows_) row->flags = flags;
}

}  // namespace corvane
