// The start button: which markup a field list's iconType asks for, and the
// markup of the built-in templates. FormFiller::PlaceStartButton (in
// start_button.cc) puts it into the page.
//
// Pure functions; any thread.
#ifndef FORMFILL_START_BUTTON_H_
#define FORMFILL_START_BUTTON_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The id of the start button's outer element.
inline constexpr char16_t kStartButtonId[] = u"kyx_start_button";
// The partner client page on the partner host, and the popup's size.
inline constexpr char16_t kPartnerClientPath[] = u"/client/qyr_view.jsp";
inline constexpr int32_t kPartnerPopupWidth = 398;
inline constexpr int32_t kPartnerPopupHeight = 166;

enum class StartButtonKind {
  kNone,          // iconType 0: nothing is inserted
  kOwn,           // own template, 149 x 41, opens the overlay
  kPartner151,    // iconType 4: partner template, 151 x 28
  kPartner156,    // iconType 3: partner template, 156 x 28
  kBannerCached,  // iconType 100 to 9999: banner page through the cache
  kBannerFresh,   // iconType 10000 and above (as unsigned): banner page
};

// The kind of button iconType asks for; iconType is taken as an unsigned
// 32-bit number, so negative values are banners fetched fresh.
StartButtonKind StartButtonKindOf(int32_t icon_type);

// The own template: its start image calls kyxbho.StartClient(document).
std::u16string OwnStartButtonMarkup();

// A partner template (kind kPartner151 or kPartner156): its start image
// opens partner_client_url in the floating popup, 398 x 166. Quotes,
// backslashes, angle brackets, ampersands and control characters of the
// address are percent-encoded, so it cannot leave its quoted script text
// or the markup attribute.
std::u16string PartnerStartButtonMarkup(StartButtonKind kind,
                                        std::u16string_view partner_client_url);

}  // namespace corvane

#endif  // FORMFILL_START_BUTTON_H_
