/*
 * Makes 1000 UUIDs and checks that each has version nibble 4 and variant bits 10, and that none
 * repeats, since the set must end with 1000 members.
 */
#include "platform/linux/uuid_source/random_uuid_source.h"

#include <set>

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(RandomUuidSourceTest, MakesDistinctVersionFourUuids) {
  RandomUuidSource source;
  std::set<std::array<uint8_t, 16>> seen;
  for (int i = 0; i < 1000; ++i) {
    Uuid uuid;
    ASSERT_TRUE(source.CreateUuid(&uuid));
    EXPECT_EQ(uuid.bytes[6] >> 4, 4) << "version nibble";
    EXPECT_EQ(uuid.bytes[8] >> 6, 2) << "RFC 4122 variant";
    seen.insert(uuid.bytes);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace corvane
