// The field lists of the sites, fetched from the service and cached per
// siteCode, and the reading of the service's JSON form of a field list.
//
// FieldListCache is process-wide in the add-on (ProcessFieldListCache) and
// shared by every tab, whatever thread a tab runs on: lookups and
// replacements take the cache's mutex, fetches run outside it. Field lists
// are handed out as shared, immutable objects, so a list replaced in the
// cache stays alive for as long as a page still works with it. Tests make
// caches of their own.
#ifndef FORMFILL_FIELD_LIST_CACHE_H_
#define FORMFILL_FIELD_LIST_CACHE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/mutex.h"
#include "core/net/service_context.h"
#include "formfill/field_list.h"

namespace corvane {

using FieldListPtr = std::shared_ptr<const FieldList>;

// Milliseconds a field list fetched without the keep bit is served from the
// cache.
inline constexpr uint32_t kFieldListLifetimeMs = 60000;
// The service path of a JSON field list; the siteCode follows it.
inline constexpr char16_t kFieldListPath[] =
    u"/data/site/field/list.json?e=y&siteCode=";

// Reads the service's JSON form of a field list (bytes; every text but
// fieldValue is taken byte for byte, fieldValue is UTF-8). load_time is
// now_ticks. An empty text, a text that does not parse, a root that is not
// an object and a missing, empty or non-object "result" give the defaults
// without a list of records. Never fails.
std::unique_ptr<FieldList> ParseFieldListJson(std::string_view text,
                                              uint32_t now_ticks);

// The service's field-list address of site_code: the siteCode is
// percent-encoded (every byte of its UTF-8 form except A-Z a-z 0-9 - . _ ~)
// so that it cannot add query keys or change the path.
std::u16string FieldListUrl(const ServiceContext& service,
                            std::u16string_view site_code);

// Fetches and reads the field list of site_code as service_type says
// (kServiceTypeJsonFields: the JSON list; kServiceTypeChannelLine: the
// channel line; neither: nothing). `cached` picks the download-cache fetch.
// A failed fetch gives the defaults without a list of records.
std::unique_ptr<FieldList> LoadFieldList(const ServiceContext& service,
                                         std::u16string_view site_code,
                                         int32_t service_type, bool cached);

// The cache itself. Thread-safe: every member may be called from any
// thread at the same time.
class FieldListCache {
 public:
  FieldListCache() = default;
  FieldListCache(const FieldListCache&) = delete;
  FieldListCache& operator=(const FieldListCache&) = delete;

  // The field list of site_code (never null). With kServiceTypeKeepCached
  // a cached list is returned whatever its age; without it a list is
  // served while TickCount() - load_time (unsigned 32-bit) is below
  // kFieldListLifetimeMs, and an older one is replaced by a fresh fetch.
  // A missing one is fetched (through the download cache when the keep bit
  // is set) and stored. When two threads fetch the same siteCode at once,
  // the first stored list wins while it is still valid, so every caller
  // sees the same list.
  FieldListPtr Get(const ServiceContext& service, std::u16string_view site_code,
                   int32_t service_type);

  // The cached list of site_code, whatever its age; null when none.
  FieldListPtr Peek(std::u16string_view site_code) const;
  size_t size() const;
  void Clear();

 private:
  // Under mutex_: the cached list when it may be served.
  FieldListPtr FindUsable(std::u16string_view site_code, bool keep,
                          uint32_t now) const REQUIRES(mutex_);

  mutable Mutex mutex_;
  std::map<std::u16string, FieldListPtr, std::less<>> lists_ GUARDED_BY(mutex_);
};

// The cache shared by every add-on object of the process; lives until the
// library is unloaded.
FieldListCache& ProcessFieldListCache();

// ProcessFieldListCache().Get(...).
FieldListPtr GetFieldList(const ServiceContext& service,
                          std::u16string_view site_code, int32_t service_type);

}  // namespace corvane

#endif  // FORMFILL_FIELD_LIST_CACHE_H_
