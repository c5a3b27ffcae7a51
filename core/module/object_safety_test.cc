/*
 * Tests ObjectSafetyOptions against a CScriptable object that answers IDispatch but not kOther.
 * Get must report supported 3 and the current options, and must zero both outputs on failure. Set
 * is checked case by case against current = (enabled & mask) | (current & ~mask).
 */
#include "core/module/object_safety.h"

#include <gtest/gtest.h>

#include "base/com/com_object.h"
#include "base/com/variant.h"
#include "core/module/scriptable_test_support.h"

namespace corvane {
namespace {

constexpr IID kOther = MakeGuid("44444444-5555-6666-7777-888888888888");

TEST(ObjectSafetyTest, GetAnswersSupportedAndCurrentForKnownInterfaces) {
  auto object = MakeComObject<CScriptable>();
  ObjectSafetyOptions options;
  // The outputs start at 9 so the test shows that Get overwrites them, with 3 and 0 on success and
  // with 0 and 0 on E_NOINTERFACE.
  uint32_t supported = 9, enabled = 9;
  EXPECT_EQ(options.Get(*object, IDispatch::kIid, &supported, &enabled), S_OK);
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(enabled, 0u);
  supported = enabled = 9;
  EXPECT_EQ(options.Get(*object, kOther, &supported, &enabled), E_NOINTERFACE);
  EXPECT_EQ(supported, 0u);
  EXPECT_EQ(enabled, 0u);
  EXPECT_EQ(options.Get(*object, IDispatch::kIid, nullptr, &enabled),
            E_POINTER);
}

TEST(ObjectSafetyTest, SetFollowsTheMaskRule) {
  static const struct {
    uint32_t before;
    uint32_t mask;
    uint32_t enabled;
    HRESULT result;
    uint32_t after;
  } kCases[] = {
      {0, 3, 3, S_OK, 3},    // both on
      {3, 1, 0, S_OK, 2},    // caller off, data kept
      {1, 2, 2, S_OK, 3},    // data on, caller kept
      {3, 0, 0, S_OK, 3},    // empty mask changes nothing
      {0, 1, 3, S_OK, 1},    // enabled bits outside the mask ignored
      {2, 4, 4, E_FAIL, 2},  // an option we do not offer
      {2, 7, 3, E_FAIL, 2},  // mask with an unknown bit among known ones
  };
  auto object = MakeComObject<CScriptable>();
  // Each case starts from fresh options; a non-zero before is set with the full mask 3. For
  // example, {3, 1, 0} gives (0 & 1) | (3 & ~1) = 2, and {2, 7, 3} fails on bit 4 and leaves 2.
  for (const auto& c : kCases) {
    ObjectSafetyOptions options;
    if (c.before) {
      ASSERT_EQ(options.Set(*object, IDispatch::kIid, 3, c.before), S_OK);
    }
    EXPECT_EQ(options.Set(*object, IDispatch::kIid, c.mask, c.enabled),
              c.result)
        << c.before << " " << c.mask << " " << c.enabled;
    EXPECT_EQ(options.current(), c.after)
        << c.before << " " << c.mask << " " << c.enabled;
  }
  ObjectSafetyOptions options;
  // The interface is checked before the mask, and a refused Set leaves the options at 0.
  EXPECT_EQ(options.Set(*object, kOther, 3, 3), E_NOINTERFACE);
  EXPECT_EQ(options.current(), 0u);
}

}  // namespace
}  // namespace corvane
