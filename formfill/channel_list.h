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

inline constexpr char16_t kChannelListPath[] = u"/data/site/banner/qyr_channel.list";

// Adds the channel list's entries (serviceType 16) to `catalogue`.
void LoadChannelList(const ServiceContext& service, SiteCatalogue* catalogue);

// The line of `site_code` in the channel list text (bytes, UTF-8), or the
// empty text: the first occurrence of the code anywhere in the text, unless
// a "#" precedes it, up to the next line feed (without a CR before it).
std::string FindChannelLine(std::u16string_view site_code,
                            std::string_view channel_list);

// The one-field field list of a channel line ("common_field").
std::unique_ptr<FieldList> ParseChannelFieldLine(std::string_view line,
                                                 uint32_t now_ticks);

// The banner page of icon_type (bytes as fetched, UTF-8), or the empty text.
std::string FetchBanner(const ServiceContext& service, int32_t icon_type);

}  // namespace corvane

#endif  // FORMFILL_CHANNEL_LIST_H_
