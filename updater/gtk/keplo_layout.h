// Where the update dialogs' controls sit, in pixels of the client area.
//
// The dialogs are designed in dialog units; at the dialog font (9 points)
// one unit is 1.5 pixels across and 1.625 pixels down. Each edge is mapped
// and rounded down, so the main dialog's 187 × 147 units fit the model
// window of 282 × 240 pixels, and the progress layout's height (6 pixels
// below the Cancel button) is the model's shortened height.
//
// Constants only; used by the GTK front end on its thread.
#ifndef UPDATER_GTK_KEPLO_LAYOUT_H_
#define UPDATER_GTK_KEPLO_LAYOUT_H_

#include "platform/api/window/window_types.h"

namespace corvane {

// A rectangle given in dialog units (x, y, width, height) in pixels.
constexpr Rect FromDialogUnits(int32_t x, int32_t y, int32_t w, int32_t h) {
  return {x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8};
}

namespace keplo_layout {

// The main dialog.
inline constexpr Rect kDialog = FromDialogUnits(0, 0, 187, 147);
inline constexpr Rect kUpdateButton = FromDialogUnits(41, 126, 49, 17);
inline constexpr Rect kNotes = FromDialogUnits(3, 36, 182, 86);
inline constexpr Rect kNoButton = FromDialogUnits(93, 126, 50, 17);
inline constexpr Rect kStatus = FromDialogUnits(30, 19, 151, 10);
inline constexpr Rect kProgress = FromDialogUnits(3, 31, 179, 11);
inline constexpr Rect kHeading = FromDialogUnits(26, 5, 156, 8);
inline constexpr Rect kSubLabel = FromDialogUnits(27, 15, 154, 18);
inline constexpr Rect kCancelButton = FromDialogUnits(132, 45, 50, 17);
inline constexpr Rect kIcon = FromDialogUnits(5, 6, 20, 20);
// The progress layout ends this far below the Cancel button.
inline constexpr int32_t kBelowCancel = 6;

// The retry dialog.
inline constexpr Rect kAskDialog = FromDialogUnits(0, 0, 258, 70);
inline constexpr Rect kAskRetry = FromDialogUnits(90, 45, 74, 21);
inline constexpr Rect kAskCancel = FromDialogUnits(199, 45, 55, 21);
inline constexpr Rect kAskMessage = FromDialogUnits(7, 12, 247, 26);

}  // namespace keplo_layout
}  // namespace corvane

#endif  // UPDATER_GTK_KEPLO_LAYOUT_H_
