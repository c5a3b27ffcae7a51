// The scripts of a picture window's page (ChromiumPictureWindow), run in
// the page's own world:
//   - the set-up takes the report binding `binding` out of the page's
//     reach, reports the page's mouse through it as JSON
//     {"k": "move"|"down"|"up"|"leave", "x", "y", "b": left button held},
//     and defines the drawing call `draw` (idempotent: a second run in the
//     same document does nothing);
//   - the drawing shows a picture as the page's only content, at full
//     size with no margins, the colour key's pixels made transparent.
#ifndef BROWSER_WINDOWS_PICTURE_PAGE_SCRIPT_H_
#define BROWSER_WINDOWS_PICTURE_PAGE_SCRIPT_H_

#include <optional>
#include <string>

#include "platform/api/window/window_picture.h"

namespace corvane {

std::string PicturePageSetUpScript(const std::string& binding,
                                   const std::string& draw);

// Calls the set-up's `draw` with `picture` (empty: no image) and the
// colour key (nullopt: none).
std::string PictureDrawScript(const std::string& draw,
                              const WindowPicture& picture,
                              std::optional<ColorRef> color_key);

}  // namespace corvane

#endif  // BROWSER_WINDOWS_PICTURE_PAGE_SCRIPT_H_
