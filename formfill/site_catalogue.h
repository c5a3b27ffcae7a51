// SiteCatalogue: the sites the service knows, as a table from a page
// address text (the siteUrl) to the catalogue entries the service has for
// it, with the contained keys (siteUrls that match a page when they occur
// anywhere in its address). It answers one question: which entries apply to
// a document (FindSiteEntries).
//
// Filling: the first lookup runs the one-time load (LoadSiteCatalogue: the
// site list, then the channel list). The load runs at most once per
// catalogue, also when it fails, and is never retried. Its owner may insert
// entries itself before the first lookup; once loaded the catalogue never
// changes again.
//
// Ownership: the add-on library's module owns the process's one catalogue
// and keeps it until the library is unloaded; tests make their own. The
// entry lists handed out stay valid, unchanged and at the same address for
// the life of the catalogue (document handlers keep pointing at them).
//
// Threads: tabs may run on several threads of one process. Every lookup
// may be called from any thread at the same time. The load runs under a
// once-flag: the first caller loads, the others wait for it, and nobody
// sees a half-built table. After the load, lookups take no lock. Insertion
// is for the loaders (on the loading thread) and for the owner before any
// lookup; it is refused once the catalogue is loaded.
#ifndef FORMFILL_SITE_CATALOGUE_H_
#define FORMFILL_SITE_CATALOGUE_H_

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/mutex.h"
#include "core/net/service_context.h"
#include "formfill/catalogue_entry.h"
#include "formfill/contained_key_matcher.h"

namespace corvane {

class IHtmlDocument;

inline constexpr char16_t kSiteListPath[] = u"/data/site/list.json";

class SiteCatalogue {
 public:
  // `service` must outlive the catalogue.
  explicit SiteCatalogue(const ServiceContext& service);
  ~SiteCatalogue();
  SiteCatalogue(const SiteCatalogue&) = delete;
  SiteCatalogue& operator=(const SiteCatalogue&) = delete;

  // The entries of the document's page, or null when the page is not a
  // known site. A null document answers null without loading anything;
  // otherwise the catalogue is loaded first (once), then the document's
  // address (get_URL) is looked up as FindSiteEntriesForAddress says. A
  // failed get_URL or an empty address answers null.
  const CatalogueEntryList* FindSiteEntries(IHtmlDocument* document);

  // The lookup itself, after loading the catalogue (once):
  // 1. exact: the whole address (query and fragment included) as a siteUrl,
  //    case-sensitive;
  // 2. contained: the first contained key, in insertion order, that occurs
  //    anywhere in the address (case-sensitive), answered with its list;
  // 3. site key: the kyx site key of the address (FindKyxSiteKey) as a
  //    siteUrl.
  // The empty address answers null.
  const CatalogueEntryList* FindSiteEntriesForAddress(
      std::u16string_view address);

  // Runs the one-time load unless it has run; when another thread is
  // loading, waits for it. Afterwards loaded() is true.
  void EnsureLoaded();
  bool loaded() const { return loaded_.load(std::memory_order_acquire); }

  // Appends `entry` to the list of site_url, creating the list at the first
  // entry. False (and nothing changes) once the catalogue is loaded.
  bool AddEntry(std::u16string_view site_url, CatalogueEntry entry);
  // Appends site_url to the contained keys and sets the contained-keys
  // flag. The key must already have a list (AddEntry first). False (and
  // nothing changes) when it has none or the catalogue is loaded.
  bool AddContainedKey(std::u16string_view site_url);

  // Reading the table. Callable after the load from any thread, and by the
  // loading thread during the load.
  // The list stored under exactly site_url, or null.
  const CatalogueEntryList* FindExact(std::u16string_view site_url) const;
  bool has_contained_keys() const { return has_contained_keys_; }
  const std::vector<std::u16string>& contained_keys() const {
    return contained_keys_;
  }
  size_t site_count() const { return lists_.size(); }

 private:
  // The site list, then the channel list; never throws.
  void LoadSiteCatalogue();
  // After the load: the list stored under exactly `site_url`, or null.
  const CatalogueEntryList* FindLoaded(std::u16string_view site_url) const;
  // False when the site key of `address` cannot be a siteUrl of the
  // catalogue, so the pattern search can be skipped. The key is the
  // address, lowered (A to Z), from the start of an "http" to a "?" or the
  // end; when none of those pieces is a siteUrl, no key is.
  bool MayHaveSiteKey(std::u16string_view address) const;

  const ServiceContext& service_;
  std::once_flag load_once_;
  std::atomic<bool> loaded_{false};
  // Guards insertion against the end of the load; lookups never take it.
  // The three tables below are written only with it held and before
  // loaded_ is set, and read without it afterwards (loaded_'s release and
  // acquire order them), so they are not marked GUARDED_BY.
  Mutex insert_mutex_;
  std::map<std::u16string, CatalogueEntryList, std::less<>> lists_;
  std::vector<std::u16string> contained_keys_;
  bool has_contained_keys_ = false;
  // Built when the load ends: the contained keys' automaton and a hash
  // index of lists_ (its keys view the map's own texts).
  ContainedKeyMatcher contained_matcher_;
  std::unordered_map<std::u16string_view, const CatalogueEntryList*>
      loaded_index_;
};

// Adds the site list's entries to `catalogue`: fetches "/data/site/list.json"
// through the download cache and hands the text to AddSiteListEntries.
// Called by the catalogue's one-time load, on the loading thread.
void LoadSiteList(const ServiceContext& service, SiteCatalogue* catalogue);

// Reads the site list reply `json` (UTF-8 bytes) into `catalogue`. Nothing
// is added when the text is empty or does not parse as JSON, when the root
// is not an object, when "result" is missing, empty or not an object, or
// when "result.site" is not an array. Each object of "site", in order,
// gives one entry:
// - siteCode, siteUrl, subCode, serviceCode, ctgCode: the member as text
//   (strings as they are, numbers in decimal, true/false, null as the empty
//   text; an array or object reads as the empty text); an absent siteCode
//   reads as "0", the others as the empty text. Each byte becomes one
//   character (the texts are expected to be ASCII).
// - serviceType: 3 unless the member is present and not empty. A string is
//   read like atol (no digits: 0). An integral number in the 32-bit range
//   is taken as it is. Any other value (fraction, true/false, a non-empty
//   array or object) leaves 3.
// - domainCode: when present and not empty, a string that is non-empty and
//   reads (atol) as 1, or the number 1, also makes the siteUrl a contained
//   key. Other values add no key.
// Elements of "site" that are not objects (null included) are skipped.
void AddSiteListEntries(std::string_view json, SiteCatalogue* catalogue);

}  // namespace corvane

#endif  // FORMFILL_SITE_CATALOGUE_H_
