// The loading picture that a popup shows while its next page loads: a PNG
// image of kLoadingPictureSize, 24 bits per pixel, embedded in the library.
// The window toolkit draws it into the popup's picture control.
//
// Immutable data; any thread.
#ifndef CORE_POPUP_LOADING_PICTURE_H_
#define CORE_POPUP_LOADING_PICTURE_H_

#include <cstdint>
#include <span>

#include "platform/api/window/window_types.h"

namespace corvane {

inline constexpr Size kLoadingPictureSize{230, 85};

// The PNG file's bytes.
std::span<const uint8_t> LoadingPicturePng();

}  // namespace corvane

#endif  // CORE_POPUP_LOADING_PICTURE_H_
