/*
 * Tests of the script-call bridge: decoding a page's JSON argument array into Variants, encoding a
 * Variant result back to JSON, the nesting of the current script caller and the hex text of an
 * HRESULT. A dispatch object that knows no names is passed as the document to decode against, and
 * Parse turns each JSON literal into a Json::Value.
 */
#include "platform/chromium/page/script_call.h"

#include <gtest/gtest.h>

#include "core/com/com_object.h"

namespace corvane {
namespace {

// Answers every name lookup and call with a failure, so the tests only compare its pointer.
class CFakeDocument : public ComClass<CFakeDocument, IDispatch> {
 public:
  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

// Marks the test failed (without stopping it) when text is not valid JSON, then returns whatever
// value the reader produced.
Json::Value Parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(
      reader->parse(text.data(), text.data() + text.size(), &value, &errors));
  return value;
}

// {"doc":true} becomes the document passed in, strings become BSTRs, 12.9 becomes I4 12 with the
// fraction dropped, and null and an object without the doc mark both become null Variants, all
// kept in call order.
TEST(ScriptCallTest, DecodesArgumentsInCallOrder) {
  auto document = MakeComObject<CFakeDocument>();
  std::vector<Variant> args;
  ASSERT_TRUE(DecodeScriptArgs(
      Parse(R"([{"doc":true}, "https://a.test/x", 320, 12.9, true, null,
                 {"object":true}, "\uD55C"])"),
      ComPtr<IDispatch>(document.get()), &args));
  ASSERT_EQ(args.size(), 8u);
  EXPECT_EQ(args[0].AsDispatch().get(), document.get());
  EXPECT_EQ(*args[1].AsBstr(), Bstr(u"https://a.test/x"));
  EXPECT_EQ(*args[2].AsI4(), 320);
  EXPECT_EQ(*args[3].AsI4(), 12);
  EXPECT_EQ(*args[4].AsBool(), true);
  EXPECT_TRUE(args[5].is_null());
  EXPECT_TRUE(args[6].is_null());
  EXPECT_EQ(*args[7].AsBstr(), Bstr(u"\uD55C"));
}

// 4294967296 is 2^32 and -2147483649 is one below the smallest int32, while -2147483648 passes, so
// numbers must fit a signed 32-bit value; a top-level object instead of an array is refused.
TEST(ScriptCallTest, RefusesNumbersBeyondThirtyTwoBits) {
  std::vector<Variant> args;
  EXPECT_FALSE(DecodeScriptArgs(Parse("[4294967296]"), nullptr, &args));
  EXPECT_FALSE(DecodeScriptArgs(Parse("[-2147483649]"), nullptr, &args));
  EXPECT_TRUE(DecodeScriptArgs(Parse("[-2147483648]"), nullptr, &args));
  EXPECT_FALSE(DecodeScriptArgs(Parse(R"({"a":1})"), nullptr, &args));
}

// An empty Variant and a null BSTR both encode as JSON null, while a present but empty BSTR
// encodes as ""; a dispatch object also encodes as null.
TEST(ScriptCallTest, EncodesResultsForThePage) {
  EXPECT_TRUE(EncodeScriptResult(Variant()).isNull());
  EXPECT_TRUE(EncodeScriptResult(Variant(Bstr())).isNull());
  EXPECT_EQ(EncodeScriptResult(Variant(Bstr(u""))).asString(), "");
  EXPECT_EQ(EncodeScriptResult(Variant(u"1.3.8.0")).asString(), "1.3.8.0");
  EXPECT_EQ(EncodeScriptResult(Variant(int32_t{-5})).asInt(), -5);
  EXPECT_EQ(EncodeScriptResult(Variant(true)).asBool(), true);
  auto object = MakeComObject<CFakeDocument>();
  EXPECT_TRUE(
      EncodeScriptResult(Variant(ComPtr<IDispatch>(object.get()))).isNull());
}

// The innermost scope's caller is current, and leaving a scope restores the one outside it, down
// to none at all.
TEST(ScriptCallTest, CallerIsCurrentOnlyInsideItsScope) {
  EXPECT_EQ(CurrentScriptCaller(), nullptr);
  ScriptCaller outer{"http://top.test:1", nullptr};
  {
    ScopedScriptCaller scope(&outer);
    ScriptCaller inner{"http://other.test:1", nullptr};
    {
      ScopedScriptCaller nested(&inner);
      EXPECT_EQ(CurrentScriptCaller()->origin, "http://other.test:1");
    }
    EXPECT_EQ(CurrentScriptCaller()->origin, "http://top.test:1");
  }
  EXPECT_EQ(CurrentScriptCaller(), nullptr);
}

// The HRESULT is shown as 0x and eight upper-case hex digits.
TEST(ScriptCallTest, HresultTextIsHex) {
  EXPECT_EQ(HresultText(DISP_E_UNKNOWNNAME), "0x80020006");
}

}  // namespace
}  // namespace corvane
