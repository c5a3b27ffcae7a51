/*
 * Fetches field lists from the service and caches them per siteCode. Get looks a list up under the
 * mutex, runs LoadFieldList outside it when none may be served, then looks again before storing,
 * so a list another thread stored meanwhile wins. LoadFieldList chooses the JSON list or the
 * channel line by service_type's bits. Its failure paths end in the defaults with load_time set,
 * and those are cached like any other list.
 */
#include "formfill/field_list_cache.h"

#include <string>
#include <utility>

#include "core/net/service_requests.h"
#include "core/text/text_convert.h"
#include "formfill/catalogue_entry.h"
#include "formfill/channel_list.h"

namespace corvane {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

std::u16string PercentEncode(std::u16string_view text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  // Escapes the UTF-8 bytes rather than the UTF-16 units, so é (bytes C3 A9) becomes %C3%A9.
  for (unsigned char c : ToUtf8(text)) {
    if (IsUnreserved(c)) {
      out.push_back(c);
    } else {
      out.push_back(u'%');
      // High nibble first, then low, in upper-case hex: '&' (0x26) gives %26.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// The text of url by the chosen variant; the empty text on any failure
// (bytes of a broken transfer are not kept).
std::string FetchText(const ServiceContext& service, std::u16string_view url,
                      bool cached) {
  if (cached) return FetchUrlTextCached(service.network, url);
  std::string text;
  if (!FetchUrlText(service.network, url, &text)) text.clear();
  return text;
}

std::unique_ptr<FieldList> Defaults(uint32_t now) {
  auto list = std::make_unique<FieldList>();
  list->load_time = now;
  return list;
}

}  // namespace

std::u16string FieldListUrl(const ServiceContext& service,
                            std::u16string_view site_code) {
  return service.ServiceUrl(kFieldListPath) + PercentEncode(site_code);
}

std::unique_ptr<FieldList> LoadFieldList(const ServiceContext& service,
                                         std::u16string_view site_code,
                                         int32_t service_type, bool cached) {
  // Tested first, so a type with both source bits set reads the JSON list.
  if (service_type & kServiceTypeJsonFields) {
    const std::string text =
        FetchText(service, FieldListUrl(service, site_code), cached);
    return ParseFieldListJson(text, service.TickCount());
  }
  if (service_type & kServiceTypeChannelLine) {
    const std::string channels =
        FetchText(service, service.ServiceUrl(kChannelListPath), cached);
    // The whole channel list is fetched on each load and only site_code's line is used. A code
    // without a line gives the defaults.
    const std::string line = FindChannelLine(site_code, channels);
    if (line.empty()) return Defaults(service.TickCount());
    std::unique_ptr<FieldList> list =
        ParseChannelFieldLine(line, service.TickCount());
    return list ? std::move(list) : Defaults(service.TickCount());
  }
  return Defaults(service.TickCount());
}

FieldListPtr FieldListCache::FindUsable(std::u16string_view site_code,
                                        bool keep, uint32_t now) const {
  auto it = lists_.find(site_code);
  if (it == lists_.end()) return nullptr;
  if (keep) return it->second;
  // Unsigned subtraction keeps the age right across the 32-bit wrap. A list loaded at 4294966296
  // and read at 29000 is 30000 old.
  const uint32_t age = now - it->second->load_time;
  return age < kFieldListLifetimeMs ? it->second : nullptr;
}

FieldListPtr FieldListCache::Get(const ServiceContext& service,
                                 std::u16string_view site_code,
                                 int32_t service_type) {
  const bool keep = (service_type & kServiceTypeKeepCached) != 0;
  {
    MutexLock lock(mutex_);
    if (FieldListPtr usable =
            FindUsable(site_code, keep, service.TickCount())) {
      return usable;
    }
  }
  // The fetch blocks; other tabs keep using the cache meanwhile.
  FieldListPtr fresh = LoadFieldList(service, site_code, service_type, keep);
  MutexLock lock(mutex_);
  // The lock was released for the fetch, so this checks again. A list stored meanwhile that may
  // still be served wins, and the fresh fetch is dropped.
  if (FieldListPtr usable = FindUsable(site_code, keep, service.TickCount())) {
    return usable;  // another thread stored one while this one fetched
  }
  // Replacing a stale entry only drops the cache's reference; callers still holding the old list
  // keep it alive.
  lists_.insert_or_assign(std::u16string(site_code), fresh);
  return fresh;
}

FieldListPtr FieldListCache::Peek(std::u16string_view site_code) const {
  MutexLock lock(mutex_);
  auto it = lists_.find(site_code);
  return it == lists_.end() ? nullptr : it->second;
}

size_t FieldListCache::size() const {
  MutexLock lock(mutex_);
  return lists_.size();
}

void FieldListCache::Clear() {
  MutexLock lock(mutex_);
  lists_.clear();
}

FieldListCache& ProcessFieldListCache() {
  // Never deleted, so no destructor runs for it. The function-local static is initialised once
  // even when threads race to the first call.
  static auto* cache = new FieldListCache();  // lives until unload
  return *cache;
}

FieldListPtr GetFieldList(const ServiceContext& service,
                          std::u16string_view site_code, int32_t service_type) {
  return ProcessFieldListCache().Get(service, site_code, service_type);
}

}  // namespace corvane
