/*
 * Checks the text form of client ids for ordinary and boundary byte patterns, and that a failing
 * UUID source yields an empty id.
 */
#include "core/identity/client_id.h"

#include "gtest/gtest.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"

namespace corvane {
namespace {

TEST(ClientIdTest, FormatsUuidLowerCaseWithoutBraces) {
  static const struct {
    std::array<uint8_t, 16> bytes;
    std::u16string id;
  } kCases[] = {
      {{0x3F, 0x2B, 0x8C, 0x1E, 0x9A, 0x4D, 0x4E, 0x6F, 0x8B, 0x7A, 0x1C, 0x2D,
        0x3E, 0x4F, 0x5A, 0x6B},
       u"3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b"},
      {{}, u"00000000-0000-0000-0000-000000000000"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF},
       u"ffffffff-ffff-ffff-ffff-ffffffffffff"},
  };
  for (const auto& c : kCases) {
    Uuid uuid;
    uuid.bytes = c.bytes;
    std::u16string id = FormatClientId(uuid);
    EXPECT_EQ(id, c.id);
    // Every case must give kClientIdLength characters, whatever the bytes.
    EXPECT_EQ(id.size(), kClientIdLength);
  }
}

TEST(ClientIdTest, FailedUuidCreationGivesEmptyId) {
  FakeUuidSource uuids;
  // A working fake yields its first id; after set_fail the same call returns the empty string
  // instead.
  EXPECT_EQ(NewClientId(uuids), u"ab000000-0000-4000-8000-000000000001");
  uuids.set_fail(true);
  EXPECT_EQ(NewClientId(uuids), u"");
}

}  // namespace
}  // namespace corvane
