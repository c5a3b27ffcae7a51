// The channel list: the service's plain-text list of channel sites, one
// line each, giving the site's codes, its address and a one-field
// description of where the start button goes. Also the banner pages that
// replace the built-in start button templates for iconType 100 and above.
//
// Runs on the calling tab's thread; keeps no state of its own.
#ifndef FORMFILL_CHANNEL_LIST_H_
#define FORMFILL_CHANNEL_LIST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/net/service_context.h"
#include "formfill/field_list.h"

namespace corvane {

class SiteCatalogue;

inline constexpr char16_t kChannelListPath[] =
    u"/data/site/banner/qyr_channel.list";

// Adds the channel list's entries (serviceType 16) to `catalogue`: fetches
// the list through the download cache, decodes it from UTF-8 and hands it to
// AddChannelListEntries. A failed fetch (or text that is not UTF-8) adds
// nothing. Called by the catalogue's one-time load, on the loading thread.
void LoadChannelList(const ServiceContext& service, SiteCatalogue* catalogue);

// Adds one entry per channel line of the decoded list `text`, in line
// order: siteCode, siteUrl, serviceCode and ctgCode from the first four
// fields (ctgCode empty when the line has three), subCode empty, serviceType
// 16. Comment lines (first field beginning with "#") and lines of fewer
// than three fields add nothing. A siteCode beginning with "_" also makes
// the siteUrl a contained key.
void AddChannelListEntries(std::u16string_view text, SiteCatalogue* catalogue);

// The line of `site_code` in the channel list text (bytes, UTF-8), or the
// empty text: the first occurrence of the code anywhere in the text, unless
// a "#" precedes it, up to the next line feed (without a CR before it).
// The code is searched as WideToAnsi gives it; the empty code selects the
// text from its start. A non-empty code that does not convert finds
// nothing.
std::string FindChannelLine(std::u16string_view site_code,
                            std::string_view channel_list);

// The one-field field list of a channel line ("common_field"), made at
// now_ticks. Fields 1 to 4 are passed over; field 5 (atol) is iconType,
// field 6 posY, field 7 posX; the record takes attrName from field 8,
// attrValue from field 9 and type from field 10 ("cselect" without one),
// and topField becomes "common_field". A line of fewer than nine fields
// gives an empty list of records (topField stays empty; the values of
// fields 5 to 7 stay). The empty line gives the defaults and no list.
// Texts are decoded from UTF-8 (a field that is not UTF-8 reads as empty).
std::unique_ptr<FieldList> ParseChannelFieldLine(std::string_view line,
                                                 uint32_t now_ticks);

// The banner page address of icon_type: the service host,
// "/data/site/banner/", the decimal number (with "-" when negative) and
// ".html".
std::u16string BannerUrl(const ServiceContext& service, int32_t icon_type);

// The banner page of icon_type (bytes as fetched, UTF-8), or the empty text.
// 100 to 9999 are fetched through the download cache (FetchUrlTextCached),
// every other number fresh (FetchUrlText; a broken transfer gives the empty
// text, not the bytes that came before it). Nothing is kept in memory.
std::string FetchBanner(const ServiceContext& service, int32_t icon_type);

}  // namespace corvane

#endif  // FORMFILL_CHANNEL_LIST_H_
