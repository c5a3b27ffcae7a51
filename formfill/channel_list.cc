/*
 * Turns the service's channel list into catalogue entries, finds one code's line in the raw list
 * bytes, and turns such a line into a one-record field list. LoadChannelList fetches through the
 * download cache, decodes from UTF-8 and hands the text to AddChannelListEntries. FindChannelLine
 * and ParseChannelFieldLine work on undecoded bytes and chain naturally: the found line, or the
 * empty text, goes straight into the parser. BannerUrl and FetchBanner build and fetch a banner
 * page, and the banner number alone chooses between a cached and a fresh fetch. Nothing here keeps
 * state between calls.
 */
#include "formfill/channel_list.h"

#include <string>
#include <utility>
#include <vector>

#include "core/net/service_requests.h"
#include "core/text/text_convert.h"
#include "formfill/catalogue_entry.h"
#include "formfill/channel_fields.h"
#include "formfill/leading_decimal.h"
#include "formfill/site_catalogue.h"

namespace corvane {

namespace {

constexpr char16_t kBannerFolder[] = u"/data/site/banner/";
constexpr char16_t kCommonField[] = u"common_field";
constexpr char16_t kDefaultChannelFieldType[] = u"cselect";

// Banner numbers fetched through the download cache; the others (10000 and
// above, and anything below 100) are fetched fresh every time.
constexpr int32_t kFirstCachedBanner = 100;
constexpr int32_t kLastCachedBanner = 9999;

}  // namespace

void AddChannelListEntries(std::u16string_view text, SiteCatalogue* catalogue) {
  for (std::u16string_view line : SplitChannelLines(text)) {
    // Only four fields are read because later fields belong to the field-list part of the line.
    // Because empty fields collapse, "CH2,url,,CT2,105" reads as siteCode CH2, siteUrl url,
    // serviceCode CT2, ctgCode 105.
    const std::vector<std::u16string_view> fields = SplitChannelFields(line, 4);
    // A line needs a siteCode, a siteUrl and a serviceCode (fields are
    // never empty, so counting them is enough).
    if (fields.size() < 3 || fields[0].starts_with(u'#')) continue;
    CatalogueEntry entry;
    entry.site_code = std::u16string(fields[0]);
    entry.service_code = std::u16string(fields[2]);
    if (fields.size() > 3) entry.ctg_code = std::u16string(fields[3]);
    entry.service_type = kChannelServiceType;
    // Read from the view into `text`, which stays valid after `entry` is moved. The contained key
    // is added only when AddEntry returns true.
    const bool contained = fields[0].starts_with(u'_');
    if (catalogue->AddEntry(fields[1], std::move(entry)) && contained) {
      catalogue->AddContainedKey(fields[1]);
    }
  }
}

void LoadChannelList(const ServiceContext& service, SiteCatalogue* catalogue) {
  const std::string bytes =
      FetchUrlTextCached(service.network, service.ServiceUrl(kChannelListPath));
  // An empty result (failed fetch or empty body) adds nothing.
  if (bytes.empty()) return;
  const std::u16string text = Utf8ToWide(bytes);
  AddChannelListEntries(text, catalogue);
}

std::string FindChannelLine(std::u16string_view site_code,
                            std::string_view channel_list) {
  if (channel_list.empty()) return {};
  const std::string code = WideToAnsi(site_code);
  // A code that cannot be converted must not turn into the empty code,
  // which would select the first line.
  if (code.empty() && !site_code.empty()) return {};
  // An unanchored substring search, so the code can match inside a longer code or in the middle of
  // a line. The line then starts at the match.
  const size_t start = channel_list.find(code);
  if (start == std::string_view::npos) return {};
  // Only the character right before the first match is checked, and no later occurrence is
  // searched. A commented first occurrence therefore yields the empty text.
  if (start > 0 && channel_list[start - 1] == '#') return {};
  size_t end = channel_list.find('\n', start);
  if (end == std::string_view::npos)
    return std::string(channel_list.substr(start));
  // At most one CR is dropped: "AB,u,s\r\r\n" gives "AB,u,s\r". `end > start` keeps an empty line
  // from reaching before `start`.
  if (end > start && channel_list[end - 1] == '\r') --end;
  return std::string(channel_list.substr(start, end - start));
}

std::unique_ptr<FieldList> ParseChannelFieldLine(std::string_view line,
                                                 uint32_t now_ticks) {
  auto list = std::make_unique<FieldList>();
  list->load_time = now_ticks;
  // Returned before `records` is emplaced, so the empty line leaves `records` without a value.
  if (line.empty()) return list;

  // Fields 1 to 4 are the catalogue's; the field list starts at field 5.
  const std::vector<std::string_view> fields = SplitChannelFields(line, 10);
  if (fields.size() > 4) list->icon_type = LeadingDecimal(fields[4]);
  if (fields.size() > 5) list->pos_y = Utf8ToWide(fields[5]);
  if (fields.size() > 6) list->pos_x = Utf8ToWide(fields[6]);

  // Emplaced before the field-count check, so a short line gives an empty but present list of
  // records.
  std::vector<FieldRecord>& records = list->records.emplace();
  if (fields.size() < 9) return list;
  FieldRecord record;
  record.field_name = kCommonField;
  record.attr_name = Utf8ToWide(fields[7]);
  record.attr_value = Utf8ToWide(fields[8]);
  record.type =
      fields.size() > 9 ? Utf8ToWide(fields[9]) : kDefaultChannelFieldType;
  records.push_back(std::move(record));
  list->top_field = kCommonField;
  return list;
}

std::u16string BannerUrl(const ServiceContext& service, int32_t icon_type) {
  std::u16string path = kBannerFolder;
  path += ToWide(std::to_string(icon_type));
  path += u".html";
  return service.ServiceUrl(path);
}

std::string FetchBanner(const ServiceContext& service, int32_t icon_type) {
  const std::u16string url = BannerUrl(service, icon_type);
  // Both bounds are inclusive: 100 and 9999 are cached, while 99 and 10000 are fetched fresh.
  if (icon_type >= kFirstCachedBanner && icon_type <= kLastCachedBanner) {
    return FetchUrlTextCached(service.network, url);
  }
  std::string text;
  // On failure any partial text in `text` is discarded.
  if (!FetchUrlText(service.network, url, &text)) return {};
  return text;
}

}  // namespace corvane
