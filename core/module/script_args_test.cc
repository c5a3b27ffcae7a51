/*
 * Checks the script-argument readers and the call shapes. The first test runs every reader over a
 * table of Variant kinds and renders each outcome as a string, so a refusal that still wrote *out
 * shows as "-touched". Later tests check interface queries, that shapes refuse a bad count before
 * a bad kind without calling the member, and how values and results pass in and out. CScriptable
 * from the test support is the live dispatch object.
 */
#include "core/module/script_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "core/module/scriptable_test_support.h"

namespace corvane::script_args {
namespace {

// An interface CScriptable does not answer.
class IOther : public IUnknown {
 public:
  // No interface of CScriptable matches this IID, so querying for it must give null rather than a
  // refusal.
  static constexpr IID kIid = MakeGuid("44444444-5555-6666-7777-888888888888");

 protected:
  ~IOther() = default;
};

// What each reader makes of one kind of variant; "-" is refused.
struct ReadCase {
  const char* kind;
  Variant value;
  std::string text;
  std::string long_value;
  std::string long_ptr;
  std::string object;
};

// Each helper pre-fills its output with a sentinel ("untouched", 77) to prove that a refusing
// reader leaves *out alone.
std::string Text(const Variant& v) {
  Bstr out(u"untouched");
  if (!ReadText(v, &out)) return out.view() == u"untouched" ? "-" : "-touched";
  // Keeps the null text ("null") apart from an empty text ("").
  if (out.is_null()) return "null";
  return std::string(out.view().begin(), out.view().end());
}
std::string Long(const Variant& v) {
  int32_t out = 77;
  if (!ReadLong(v, &out)) return out == 77 ? "-" : "-touched";
  return std::to_string(out);
}
std::string LongPtr(const Variant& v) {
  intptr_t out = 77;
  if (!ReadLongPtr(v, &out)) return out == 77 ? "-" : "-touched";
  return std::to_string(out);
}
std::string Object(const Variant& v, IDispatch* expected) {
  ComPtr<IUnknown> out;
  if (!ReadObject(v, &out)) return "-";
  if (!out) return "none";
  return out.get() == expected ? "same" : "other";
}

TEST(ScriptArgsTest, EachReaderTakesItsKindsAndRefusesTheRest) {
  auto object = MakeComObject<CScriptable>();
  ComPtr<IDispatch> dispatch(object.get());
  // The value is 2^33 + 5. Its low 32 bits are 5, which is what a long reads.
  const intptr_t wide = intptr_t{1} << 33 | 5;
  // Columns: kind, then the outcome of ReadText, ReadLong, ReadLongPtr and ReadObject. "no object"
  // is a kDispatch Variant holding null and reads as none.
  const ReadCase kCases[] = {
      {"empty", Variant(), "null", "-", "-", "none"},
      {"null", Variant::MakeNull(), "null", "-", "-", "none"},
      {"text", Variant(u"kim"), "kim", "-", "-", "-"},
      {"empty text", Variant(u""), "", "-", "-", "-"},
      {"i4", Variant(int32_t{-42}), "-", "-42", "-42", "-"},
      {"intptr", Variant::IntPtr(9), "-", "9", "9", "-"},
      // A long takes the low 32 bits; a long pointer the whole value.
      {"wide intptr", Variant::IntPtr(wide), "-", "5", std::to_string(wide),
       "-"},
      // The one drift between the copies, decided: a long takes a bool, a
      // long pointer (a handle, a window or a count) does not.
      {"true", Variant(true), "-", "1", "-", "-"},
      {"false", Variant(false), "-", "0", "-", "-"},
      {"object", Variant(dispatch), "-", "-", "-", "same"},
      {"no object", Variant(ComPtr<IDispatch>()), "-", "-", "-", "none"},
  };
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(Text(c.value), c.text);
    EXPECT_EQ(Long(c.value), c.long_value);
    EXPECT_EQ(LongPtr(c.value), c.long_ptr);
    EXPECT_EQ(Object(c.value, dispatch.get()), c.object);
  }
}

TEST(ScriptArgsTest, ObjectAsAnInterfaceQueriesAndNullsAnObjectWithoutIt) {
  auto object = MakeComObject<CScriptable>();
  ComPtr<IDispatch> dispatch(object.get());
  ComPtr<IDispatch> as_dispatch;
  ASSERT_TRUE(ReadObjectAs(Variant(dispatch), &as_dispatch));
  EXPECT_EQ(as_dispatch.get(), dispatch.get());

  ComPtr<IOther> other;
  EXPECT_TRUE(ReadObjectAs(Variant(dispatch), &other));
  EXPECT_EQ(other.get(), nullptr);
  EXPECT_TRUE(ReadObjectAs(Variant::MakeNull(), &other));
  EXPECT_FALSE(ReadObjectAs(Variant(int32_t{1}), &other));
}

// A call shape refuses a wrong count before a wrong kind, and never calls
// the member for either.
TEST(ScriptArgsTest, ShapesRefuseCountThenKindWithoutCallingTheMember) {
  int calls = 0;
  // Takes any arguments and counts calls. A refused call must leave calls at 0.
  auto count = [&](auto&&...) {
    ++calls;
    return S_OK;
  };
  const std::vector<Variant> none;
  const std::vector<Variant> one_text{Variant(u"x")};
  const std::vector<Variant> one_bool{Variant(true)};
  const std::vector<Variant> two_longs{Variant(1), Variant(2)};
  const std::vector<Variant> long_and_text{Variant(1), Variant(u"x")};
  Variant result;
  // The two codes must differ, or a count check and a kind check could not be told apart.
  static_assert(DISP_E_BADPARAMCOUNT != DISP_E_TYPEMISMATCH);
  const struct {
    const char* shape;
    HRESULT got;
    HRESULT expected;
  } kCases[] = {
      {"NoArgs, one", NoArgs(one_text, count), DISP_E_BADPARAMCOUNT},
      {"TextResult, one", TextResult(one_text, &result, count),
       DISP_E_BADPARAMCOUNT},
      {"LongResult, one", LongResult(one_text, &result, count),
       DISP_E_BADPARAMCOUNT},
      {"OneText, none", OneText(none, count), DISP_E_BADPARAMCOUNT},
      {"OneText, bool", OneText(one_bool, count), DISP_E_TYPEMISMATCH},
      {"TextToText, two",
       TextToText(two_longs, &result, TextBack::kOnSuccess, count),
       DISP_E_BADPARAMCOUNT},
      {"TextToText, bool",
       TextToText(one_bool, &result, TextBack::kOnSuccess, count),
       DISP_E_TYPEMISMATCH},
      {"Longs<2>, one", Longs<2>(one_text, count), DISP_E_BADPARAMCOUNT},
      {"Longs<2>, a text", Longs<2>(long_and_text, count), DISP_E_TYPEMISMATCH},
      {"OneLongPtr, two", OneLongPtr(two_longs, count), DISP_E_BADPARAMCOUNT},
      {"OneLongPtr, bool", OneLongPtr(one_bool, count), DISP_E_TYPEMISMATCH},
      {"OneObject, text", OneObject(one_text, count), DISP_E_TYPEMISMATCH},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.got, c.expected) << c.shape;
  EXPECT_EQ(calls, 0);
  // No shape reached its member, so none may write a result.
  EXPECT_TRUE(result.is_empty());
}

TEST(ScriptArgsTest, ShapesHandTheValuesOverAndTheResultBack) {
  Variant result;
  int32_t seen[2] = {};
  // A bool reads as 1 for a long, and IntPtr(-3) survives truncation as -3.
  EXPECT_EQ(Longs<2>(std::vector<Variant>{Variant(true), Variant::IntPtr(-3)},
                     [&](int32_t* v) {
                       seen[0] = v[0];
                       seen[1] = v[1];
                       return S_OK;
                     }),
            S_OK);
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], -3);

  intptr_t handle = 0;
  // A 32-bit kI4 is widened to the full intptr_t for a long pointer.
  EXPECT_EQ(OneLongPtr(std::vector<Variant>{Variant(int32_t{12})},
                       [&](intptr_t v) {
                         handle = v;
                         return S_OK;
                       }),
            S_OK);
  EXPECT_EQ(handle, 12);

  EXPECT_EQ(LongResult({}, &result,
                       [](int32_t* out) {
                         *out = 4;
                         return S_OK;
                       }),
            S_OK);
  EXPECT_EQ(result.AsI4(), 4);

  // A failing getter hands nothing back.
  result = Variant();
  // The getter fills its text but fails, so TextResult must not hand that text back.
  EXPECT_EQ(TextResult({}, &result,
                       [](Bstr* out) {
                         *out = Bstr(u"x");
                         return E_FAIL;
                       }),
            E_FAIL);
  EXPECT_TRUE(result.is_empty());
}

// The two tables' rules for a text member that answers S_FALSE: the
// add-on objects hand its text back, the web view container does not.
TEST(ScriptArgsTest, TextToTextHandsBackOnSuccessOrOnSOkOnly) {
  const std::vector<Variant> in{Variant(u"a")};
  // Builds a member that always appends "!" and answers the given code, so only the hand-back rule
  // varies between cases.
  auto echo_with = [](HRESULT hr) {
    return [hr](const Bstr& text, Bstr* out) {
      *out = Bstr(text.str() + u"!");
      return hr;
    };
  };
  const struct {
    TextBack back;
    HRESULT hr;
    const char16_t* expected;  // null: no value handed back
  } kCases[] = {
      {TextBack::kOnSuccess, S_OK, u"a!"},
      {TextBack::kOnSuccess, S_FALSE, u"a!"},
      {TextBack::kOnSuccess, E_FAIL, nullptr},
      {TextBack::kOnSOkOnly, S_OK, u"a!"},
      {TextBack::kOnSOkOnly, S_FALSE, nullptr},
      {TextBack::kOnSOkOnly, E_FAIL, nullptr},
  };
  for (const auto& c : kCases) {
    Variant result;
    // TextToText answers the member's code unchanged, whatever it hands back.
    EXPECT_EQ(TextToText(in, &result, c.back, echo_with(c.hr)), c.hr);
    if (c.expected) {
      ASSERT_NE(result.AsBstr(), nullptr);
      EXPECT_EQ(result.AsBstr()->str(), c.expected);
    } else {
      EXPECT_TRUE(result.is_empty());
    }
  }
}

}  // namespace
}  // namespace corvane::script_args
