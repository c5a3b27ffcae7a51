/*
 * Checks the progress text's format, the suppression flag, and the pixels of a 268 × 17 RGB24 bar
 * painted with the default colours. The fixture creates and destroys one surface per test. Pixel
 * flushes before each read and masks the unused top byte, and Colors collects the distinct colours
 * of a column range, so tests can assert which colours appear where.
 */
#include "updater/gtk/progress_painter.h"

#include <gtest/gtest.h>

#include <set>

namespace corvane {
namespace {

TEST(ProgressTextTest, WholePositionsShowTwoZeroDecimals) {
  // Each case pairs a fraction with its exact expected text.
  static const struct {
    double fraction;
    const char* text;
  } kCases[] = {
      {0.45, "45.00% complete."},
      {1.0, "100.00% complete."},
      {0.0, "0.00% complete."},
      {0.5, "50.00% complete."},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ProgressText(c.fraction), c.text) << c.fraction;
  }
}

TEST(ProgressTextTest, NoTextAtZeroUntilSomeProgressWasPainted) {
  bool suppress = true;
  // A fresh bar starts suppressed, so zero shows nothing and the flag stays set.
  EXPECT_EQ(ProgressBarText(0.0, &suppress), "");
  EXPECT_TRUE(suppress);
  EXPECT_EQ(ProgressBarText(0.46, &suppress), "46.00% complete.");
  EXPECT_FALSE(suppress);
  // Once shown, the text stays, also at zero.
  EXPECT_EQ(ProgressBarText(0.0, &suppress), "0.00% complete.");
}

class ProgressPainterTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 268;
  static constexpr int kHeight = 17;
  ProgressPainterTest()
      : image_(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)) {}
  ~ProgressPainterTest() override { cairo_surface_destroy(image_); }

  uint32_t Pixel(int x, int y) {
    cairo_surface_flush(image_);
    const unsigned char* data = cairo_image_surface_get_data(image_);
    const int stride = cairo_image_surface_get_stride(image_);
    // Reads one native-endian pixel; the mask drops RGB24's unused top byte.
    return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
  }
  // The colours found in columns [from, to).
  std::set<uint32_t> Colors(int from, int to) {
    std::set<uint32_t> colors;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = from; x < to; ++x) colors.insert(Pixel(x, y));
    }
    return colors;
  }

  ProgressColors colors_;
  cairo_surface_t* image_;
};

TEST_F(ProgressPainterTest, BarWithoutTextIsHighlightThenFace) {
  PaintProgressBar(image_, 0.5, "", nullptr, colors_);
  // 268 × 0.5 = 134 exactly, so columns 0 to 133 are filled and the rest is face.
  EXPECT_EQ(Colors(0, kWidth / 2), std::set<uint32_t>{colors_.highlight});
  EXPECT_EQ(Colors(kWidth / 2, kWidth), std::set<uint32_t>{colors_.face});
  // The face paint covers the whole surface, so the earlier fill is gone.
  PaintProgressBar(image_, 0.0, "", nullptr, colors_);
  EXPECT_EQ(Colors(0, kWidth), std::set<uint32_t>{colors_.face});
}

TEST_F(ProgressPainterTest, FilledWidthIsTruncated) {
  // 268 × 0.999 = 267.7: the last column stays empty.
  PaintProgressBar(image_, 0.999, "", nullptr, colors_);
  // 267 filled columns end at index 266.
  EXPECT_EQ(Pixel(266, 8), colors_.highlight);
  EXPECT_EQ(Pixel(267, 8), colors_.face);
}

TEST_F(ProgressPainterTest, TextIsInvertedHighlightCombinedByXor) {
  // The centred text spans both halves: where a glyph covers a pixel fully
  // it is highlight ^ ~highlight (white) over the bar and face ^
  // ~highlight over the empty part.
  PaintProgressBar(image_, 0.5, ProgressText(0.5), nullptr, colors_);
  // With the defaults, highlight ^ inverse is 0xFFFFFF and face ^ inverse is 0xF0F0F0 ^ 0xCC6600 =
  // 0x3C96F0.
  const uint32_t inverse = ~colors_.highlight & 0xFFFFFF;
  std::set<uint32_t> left = Colors(0, kWidth / 2);
  std::set<uint32_t> right = Colors(kWidth / 2, kWidth);
  EXPECT_TRUE(left.count(colors_.highlight));
  EXPECT_TRUE(left.count(colors_.highlight ^ inverse)) << "no white glyphs";
  EXPECT_TRUE(right.count(colors_.face));
  EXPECT_TRUE(right.count(colors_.face ^ inverse)) << "no inverted glyphs";
  // The edges stay clear of the text.
  EXPECT_EQ(Colors(0, 3), std::set<uint32_t>{colors_.highlight});
  EXPECT_EQ(Colors(kWidth - 3, kWidth), std::set<uint32_t>{colors_.face});
}

}  // namespace
}  // namespace corvane
