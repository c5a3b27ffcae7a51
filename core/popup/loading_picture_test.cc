/*
 * Checks that the embedded loading picture is a well-formed PNG. It walks the chunks, verifies
 * each CRC with zlib, and checks that the header gives kLoadingPictureSize at 8-bit RGB. It then
 * joins the IDAT data, inflates it to the expected raw size and confirms that not every pixel is
 * the same.
 */
#include "core/popup/loading_picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

uint32_t BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
         (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Walks the PNG's chunks, checks every CRC, and inflates the image data.
TEST(LoadingPictureTest, IsAValidPngOfTheStatedSizeAndDepth) {
  const std::span<const uint8_t> png = LoadingPicturePng();
  ASSERT_GT(png.size(), 8u);
  const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  ASSERT_TRUE(
      std::equal(std::begin(kSignature), std::end(kSignature), png.begin()));

  std::vector<std::string> kinds;
  std::vector<uint8_t> idat;
  size_t at = 8;
  // Each chunk is 4 length bytes, 4 type bytes, `length` data bytes and a 4-byte CRC, hence the 12
  // fixed bytes. The loop stops when fewer than 12 bytes remain, and the check after it requires
  // that none do.
  while (at + 12 <= png.size()) {
    const uint32_t length = BigEndian(&png[at]);
    ASSERT_LE(at + 12 + length, png.size());
    const std::string kind(reinterpret_cast<const char*>(&png[at + 4]), 4);
    const uint8_t* data = &png[at + 8];
    // The CRC covers the type and the data but not the length, so it starts at at + 4 and spans
    // length + 4 bytes.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), &png[at + 4], length + 4));
    EXPECT_EQ(crc, BigEndian(data + length)) << kind;
    if (kind == "IHDR") {
      ASSERT_EQ(length, 13u);
      EXPECT_EQ(static_cast<int32_t>(BigEndian(data)),
                kLoadingPictureSize.width);
      EXPECT_EQ(static_cast<int32_t>(BigEndian(data + 4)),
                kLoadingPictureSize.height);
      EXPECT_EQ(data[8], 8);  // bits per channel
      EXPECT_EQ(data[9], 2);  // RGB: 24 bits per pixel
    }
    if (kind == "IDAT") idat.insert(idat.end(), data, data + length);
    kinds.push_back(kind);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), "IHDR");
  EXPECT_EQ(kinds.back(), "IEND");

  // One filter byte and 3 bytes per pixel on every row.
  const size_t expected =
      kLoadingPictureSize.height * (1 + 3 * kLoadingPictureSize.width);
  // For 230 x 85 this is 85 * (1 + 690) = 58735 bytes. The 16 spare bytes let a slightly longer
  // stream decode and fail the size check instead of making uncompress fail.
  std::vector<uint8_t> raw(expected + 16);
  uLongf raw_size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &raw_size, idat.data(), idat.size()), Z_OK);
  EXPECT_EQ(raw_size, expected);
  // Not a blank picture: some pixel differs from the first one.
  bool varied = false;
  // Starting at 4 skips the first row's filter byte and the first pixel's three bytes. Any index
  // that is a multiple of the row length is a row's filter byte and is not compared.
  for (size_t i = 4; i < raw_size && !varied; ++i) {
    if (i % (1 + 3 * kLoadingPictureSize.width) != 0 && raw[i] != raw[1]) {
      varied = true;
    }
  }
  EXPECT_TRUE(varied);
}

}  // namespace
}  // namespace corvane
