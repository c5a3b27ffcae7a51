// What a picture window's page reports of the mouse becomes in the model,
// and what the page's drawing call is given.
#include <gtest/gtest.h>

#include "browser/windows/chromium_picture_window.h"
#include "browser/windows/picture_page_script.h"

namespace corvane {
namespace {

TEST(PictureMouseTest, ReportsBecomeMouseMessagesWithClientPoints) {
  constexpr Size kArea{148, 36};
  static const struct {
    const char* kind;
    Point at;
    bool left_down;
    MessageId message;
    Point client;
    WPARAM keys;
  } kCases[] = {
      {"move", {10, 20}, false, WM_MOUSEMOVE, {10, 20}, 0},
      {"move", {10, 20}, true, WM_MOUSEMOVE, {10, 20}, MK_LBUTTON},
      // The button is down in the press's own message, up in the release's.
      {"down", {147, 35}, false, WM_LBUTTONDOWN, {147, 35}, MK_LBUTTON},
      {"up", {0, 0}, true, WM_LBUTTONUP, {0, 0}, 0},
      // Leaving: the page reports the last point it saw (inside), which is
      // moved past the nearest edge; a point outside stays.
      {"leave", {0, 17}, false, WM_MOUSEMOVE, {-1, 17}, 0},
      {"leave", {70, 1}, false, WM_MOUSEMOVE, {70, -1}, 0},
      {"leave", {146, 20}, false, WM_MOUSEMOVE, {148, 20}, 0},
      {"leave", {70, 34}, false, WM_MOUSEMOVE, {70, 36}, 0},
      {"leave", {200, 10}, false, WM_MOUSEMOVE, {200, 10}, 0},
      {"leave", {-5, -5}, false, WM_MOUSEMOVE, {-5, -5}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y));
    const std::optional<PictureMouse> mouse =
        PictureMouseFor(c.kind, c.at, kArea, c.left_down);
    ASSERT_TRUE(mouse.has_value());
    EXPECT_EQ(mouse->message, c.message);
    EXPECT_EQ(mouse->client, c.client);
    EXPECT_EQ(mouse->keys, c.keys);
    if (std::string(c.kind) == "leave") {
      EXPECT_FALSE((Rect{0, 0, 148, 36}).Contains(mouse->client));
    }
  }
  EXPECT_FALSE(PictureMouseFor("wheel", {1, 1}, kArea, false).has_value());
  EXPECT_FALSE(PictureMouseFor("", {1, 1}, kArea, false).has_value());
}

TEST(PictureMouseTest, DrawingCallCarriesOnlyTheImageAndTheKey) {
  // Text that is not Base64 never reaches the page's script.
  const WindowPicture picture{"iVBOR\"+alert(1)+\"w0K=", {148, 36}};
  const std::string keyed = PictureDrawScript("cvdX", picture, Rgb(255, 0, 0));
  EXPECT_NE(keyed.find("\"data:image/png;base64,iVBOR+alert1+w0K=\", 148, 36, "
                       "[255,0,0]"),
            std::string::npos)
      << keyed;
  EXPECT_EQ(keyed.find("alert(1)"), std::string::npos);
  const std::string plain =
      PictureDrawScript("cvdX", picture, std::optional<ColorRef>());
  EXPECT_NE(plain.find(", 148, 36, null)"), std::string::npos) << plain;
  // No picture: an empty address.
  EXPECT_NE(PictureDrawScript("cvdX", WindowPicture{}, Rgb(1, 2, 3))
                .find("draw(\"\", 0, 0, [1,2,3])"),
            std::string::npos);
}

}  // namespace
}  // namespace corvane
