#include "formfill/site_catalogue.h"

#include <json/json.h>

#include <exception>
#include <sstream>
#include <string>
#include <utility>

#include "base/com/bstr.h"
#include "base/com/hresult.h"
#include "core/address/site_key.h"
#include "core/net/service_requests.h"
#include "formfill/channel_list.h"
#include "formfill/leading_decimal.h"
#include "platform/api/page/html_document.h"

namespace corvane {

namespace {

// The member `key` of an object, or null when absent.
const Json::Value* Member(const Json::Value& object, const char* key) {
  return object.find(key, key + std::char_traits<char>::length(key));
}

// A member read as text the way the service's values are read: strings as
// they are, numbers in decimal, true/false, null as the empty text. Arrays
// and objects have no text form and read as the empty text.
std::string MemberText(const Json::Value& object, const char* key,
                       const char* absent) {
  const Json::Value* value = Member(object, key);
  if (!value) return absent;
  if (value->isArray() || value->isObject()) return {};
  return value->asString();
}

// Every byte becomes one character (the texts are expected to be ASCII).
std::u16string WidenBytes(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size());
  for (char c : bytes) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

// A number member that is present and not empty: a string read like atol,
// an integral number in the 32-bit range as it is; nothing for other values.
std::optional<int32_t> MemberNumber(const Json::Value& object, const char* key,
                                    bool* is_empty_text) {
  *is_empty_text = false;
  const Json::Value* value = Member(object, key);
  if (!value || value->empty()) return std::nullopt;
  if (value->isString()) {
    const std::string text = value->asString();
    *is_empty_text = text.empty();
    return LeadingDecimal(text);
  }
  if (value->isInt()) return value->asInt();
  return std::nullopt;
}

void AddSiteElement(const Json::Value& element, SiteCatalogue* catalogue) {
  CatalogueEntry entry;
  entry.site_code = WidenBytes(MemberText(element, "siteCode", "0"));
  const std::u16string site_url =
      WidenBytes(MemberText(element, "siteUrl", ""));
  entry.sub_code = WidenBytes(MemberText(element, "subCode", ""));
  entry.service_code = WidenBytes(MemberText(element, "serviceCode", ""));
  entry.ctg_code = WidenBytes(MemberText(element, "ctgCode", ""));
  entry.service_type = kSiteListServiceType;
  bool empty_text = false;
  if (auto type = MemberNumber(element, "serviceType", &empty_text)) {
    entry.service_type = *type;
  }
  if (!catalogue->AddEntry(site_url, std::move(entry))) return;
  const std::optional<int32_t> domain =
      MemberNumber(element, "domainCode", &empty_text);
  if (domain && !empty_text && *domain == 1) {
    catalogue->AddContainedKey(site_url);
  }
}

}  // namespace

SiteCatalogue::SiteCatalogue(const ServiceContext& service)
    : service_(service) {}

SiteCatalogue::~SiteCatalogue() = default;

const CatalogueEntryList* SiteCatalogue::FindSiteEntries(
    IHtmlDocument* document) {
  if (!document) return nullptr;
  EnsureLoaded();
  Bstr url;
  if (Failed(document->get_URL(&url))) return nullptr;
  return FindSiteEntriesForAddress(url.view());
}

const CatalogueEntryList* SiteCatalogue::FindSiteEntriesForAddress(
    std::u16string_view address) {
  EnsureLoaded();
  if (address.empty()) return nullptr;
  if (const CatalogueEntryList* exact = FindLoaded(address)) return exact;
  if (has_contained_keys_) {
    if (std::optional<size_t> index = contained_matcher_.FirstMatch(address)) {
      return FindLoaded(contained_keys_[*index]);
    }
  }
  if (!MayHaveSiteKey(address)) return nullptr;
  const std::optional<std::u16string> key = FindKyxSiteKey(address);
  if (!key) return nullptr;
  return FindLoaded(*key);
}

const CatalogueEntryList* SiteCatalogue::FindLoaded(
    std::u16string_view site_url) const {
  const auto it = loaded_index_.find(site_url);
  return it == loaded_index_.end() ? nullptr : it->second;
}

bool SiteCatalogue::MayHaveSiteKey(std::u16string_view address) const {
  // The key starts where the pattern's "http" starts and ends before the
  // first "?" of the path or at the end; both are among these places.
  constexpr size_t kMostPieces = 32;  // beyond: let the pattern decide
  std::u16string lowered(address);
  for (char16_t& c : lowered) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  const std::u16string_view text(lowered);
  std::vector<size_t> ends;
  for (size_t at = text.find(u'?'); at != std::u16string_view::npos;
       at = text.find(u'?', at + 1)) {
    ends.push_back(at);
  }
  ends.push_back(text.size());
  size_t pieces = 0;
  for (size_t start = text.find(u"http"); start != std::u16string_view::npos;
       start = text.find(u"http", start + 1)) {
    for (size_t end : ends) {
      if (end <= start) continue;
      if (++pieces > kMostPieces) return true;
      if (loaded_index_.count(text.substr(start, end - start))) return true;
    }
  }
  return false;
}

void SiteCatalogue::EnsureLoaded() {
  // Nothing may throw out of here: an exception would leave the once-flag
  // unset and the next caller would load again.
  std::call_once(load_once_, [this] {
    LoadSiteCatalogue();
    MutexLock lock(insert_mutex_);
    try {
      contained_matcher_.Build(contained_keys_);
      loaded_index_.reserve(lists_.size());
      for (const auto& [site_url, list] : lists_) {
        loaded_index_.emplace(site_url, &list);
      }
    } catch (...) {
      // Out of memory: the catalogue answers nothing rather than half.
      contained_matcher_.Build({});
      loaded_index_.clear();
      has_contained_keys_ = false;
    }
    loaded_.store(true, std::memory_order_release);
  });
}

void SiteCatalogue::LoadSiteCatalogue() {
  // Whatever fails here leaves what was read so far: the load is not
  // repeated, and no exception may leave the once-flag unset.
  try {
    LoadSiteList(service_, this);
  } catch (...) {
  }
  try {
    LoadChannelList(service_, this);
  } catch (...) {
  }
}

bool SiteCatalogue::AddEntry(std::u16string_view site_url,
                             CatalogueEntry entry) {
  MutexLock lock(insert_mutex_);
  if (loaded()) return false;
  auto it = lists_.find(site_url);
  if (it == lists_.end()) {
    it = lists_.emplace(std::u16string(site_url), CatalogueEntryList()).first;
  }
  it->second.push_back(std::move(entry));
  return true;
}

bool SiteCatalogue::AddContainedKey(std::u16string_view site_url) {
  MutexLock lock(insert_mutex_);
  if (loaded() || lists_.find(site_url) == lists_.end()) return false;
  contained_keys_.emplace_back(site_url);
  has_contained_keys_ = true;
  return true;
}

const CatalogueEntryList* SiteCatalogue::FindExact(
    std::u16string_view site_url) const {
  const auto it = lists_.find(site_url);
  return it == lists_.end() ? nullptr : &it->second;
}

void LoadSiteList(const ServiceContext& service, SiteCatalogue* catalogue) {
  const std::string text =
      FetchUrlTextCached(service.network, service.ServiceUrl(kSiteListPath));
  AddSiteListEntries(text, catalogue);
}

void AddSiteListEntries(std::string_view json, SiteCatalogue* catalogue) {
  if (json.empty()) return;
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string errors;
  std::istringstream stream{std::string(json)};
  try {
    // A reply that does not parse adds nothing, not the part before the
    // fault. Too deep a nesting throws.
    if (!Json::parseFromStream(builder, stream, &root, &errors)) return;
  } catch (const std::exception&) {
    return;
  }
  if (!root.isObject() || root.empty()) return;
  const Json::Value* result = Member(root, "result");
  if (!result || !result->isObject() || result->empty()) return;
  const Json::Value* sites = Member(*result, "site");
  if (!sites || !sites->isArray()) return;
  for (const Json::Value& element : *sites) {
    if (element.isObject()) AddSiteElement(element, catalogue);
  }
}

}  // namespace corvane
