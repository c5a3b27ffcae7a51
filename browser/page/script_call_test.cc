/*
 * Exercises the binding's conversions on parsed JSON: argument decoding and its 32-bit limit,
 * result encoding, reading call messages of every shape, the nesting of caller scopes and HRESULT
 * text. CFakeDocument is a minimal IDispatch that fails every lookup and call, so it serves only
 * as an object whose pointer can be compared. Parse turns literal JSON into a value and reports
 * text it cannot parse as a test failure.
 */
#include "browser/page/script_call.h"

#include <gtest/gtest.h>

#include "base/com/com_object.h"
#include "browser/devtools/json_read.h"

namespace corvane {
namespace {

class CFakeDocument : public ComClass<CFakeDocument, IDispatch> {
 public:
  // Every name is unknown and every invocation fails, so nothing can call into the object.
  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

// An unparsable text fails the test but still yields null, so the case runs on and reports its own
// mismatch too.
Json::Value Parse(const std::string& text) {
  std::optional<Json::Value> value = ParseJsonText(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Json::Value());
}

// One argument of each kind: the doc marker becomes the document passed in, 12.9 becomes 12, null
// and an unrecognised object both become null, and the last string checks that non-ASCII text
// survives the trip to UTF-16.
TEST(ScriptCallTest, DecodesArgumentsInCallOrder) {
  auto document = MakeComObject<CFakeDocument>();
  std::vector<Variant> args;
  ASSERT_TRUE(DecodeScriptArgs(
      Parse(R"([{"doc":true}, "https://a.test/x", 320, 12.9, true, null,
                 {"object":true}, "\uD55C"])"),
      ComPtr<IDispatch>(document.get()), &args));
  ASSERT_EQ(args.size(), 8u);
  // Compared by pointer: the variant refers to the very object passed in.
  EXPECT_EQ(args[0].AsDispatch().get(), document.get());
  EXPECT_EQ(*args[1].AsBstr(), Bstr(u"https://a.test/x"));
  EXPECT_EQ(*args[2].AsI4(), 320);
  EXPECT_EQ(*args[3].AsI4(), 12);
  EXPECT_EQ(*args[4].AsBool(), true);
  EXPECT_TRUE(args[5].is_null());
  EXPECT_TRUE(args[6].is_null());
  EXPECT_EQ(*args[7].AsBstr(), Bstr(u"\uD55C"));
}

TEST(ScriptCallTest, RefusesNumbersBeyondThirtyTwoBits) {
  std::vector<Variant> args;
  // 2^32 and one below INT32_MIN refuse the call, while INT32_MIN itself passes.
  EXPECT_FALSE(DecodeScriptArgs(Parse("[4294967296]"), nullptr, &args));
  EXPECT_FALSE(DecodeScriptArgs(Parse("[-2147483649]"), nullptr, &args));
  EXPECT_TRUE(DecodeScriptArgs(Parse("[-2147483648]"), nullptr, &args));
  // args that are an object rather than an array refuse the whole call.
  EXPECT_FALSE(DecodeScriptArgs(Parse(R"({"a":1})"), nullptr, &args));
  // A document marker of another type is an object the host cannot use.
  ASSERT_TRUE(DecodeScriptArgs(Parse(R"([{"doc":"yes"}, {"doc":[1]}, [true]])"),
                               nullptr, &args));
  // args is reused; it is cleared on entry, so the size counts only this call's arguments.
  ASSERT_EQ(args.size(), 3u);
  for (const Variant& arg : args) EXPECT_TRUE(arg.is_null());
}

TEST(ScriptCallTest, EncodesResultsForThePage) {
  // An empty variant and a default Bstr, the null text, both give null, while an empty text stays
  // an empty string.
  EXPECT_TRUE(EncodeScriptResult(Variant()).isNull());
  EXPECT_TRUE(EncodeScriptResult(Variant(Bstr())).isNull());
  EXPECT_EQ(EncodeScriptResult(Variant(Bstr(u""))).asString(), "");
  EXPECT_EQ(EncodeScriptResult(Variant(u"1.3.8.0")).asString(), "1.3.8.0");
  EXPECT_EQ(EncodeScriptResult(Variant(int32_t{-5})).asInt(), -5);
  EXPECT_EQ(EncodeScriptResult(Variant(true)).asBool(), true);
  auto object = MakeComObject<CFakeDocument>();
  // Objects are not handed to the page; the result is null.
  EXPECT_TRUE(
      EncodeScriptResult(Variant(ComPtr<IDispatch>(object.get()))).isNull());
}

// What a hostile page can make the bridge send (it may replace any
// built-in, toJSON on every prototype among them): each message is read
// without throwing, and costs that call only.
TEST(ScriptCallTest, ReadsCallMessagesOfAnyShape) {
  // Dropped: nothing returned; refused: returned with its id but well_formed false; call: well
  // formed.
  enum class Read { kDropped, kRefused, kCall };
  struct Case {
    const char* json;
    Read read;
    int64_t id;
  };
  // The largest accepted id is 9007199254740991; 9007199254740992, 1e19 and the 64-bit maximum are
  // dropped, as are 0, -1, 1.5 and a text id. A wrongly typed object, member, origin or args keeps
  // its id and is refused, and so does a message with only k and id.
  const Case cases[] = {
      {R"({"k":"call","id":1,"object":"kyxbho","member":"Echo",
           "origin":"http://a.test","args":["x",{"doc":true}]})",
       Read::kCall, 1},
      {R"({"k":"call","id":2,"object":"o","member":"m","origin":"o"})",
       Read::kCall, 2},
      {R"({"k":"call","id":9007199254740991,"object":"o","member":"m",
           "origin":"o","args":[]})",
       Read::kCall, 9007199254740991},
      // A toJSON on Object.prototype chose these.
      {R"({"k":{},"id":1})", Read::kDropped, 0},
      {R"({"k":["call"],"id":1})", Read::kDropped, 0},
      {R"({"k":"call","id":1,"object":{},"member":"m","origin":"o"})",
       Read::kRefused, 1},
      {R"({"k":"call","id":3,"object":"o","member":["m"],"origin":"o"})",
       Read::kRefused, 3},
      {R"({"k":"call","id":4,"object":"o","member":"m","origin":null})",
       Read::kRefused, 4},
      {R"({"k":"call","id":5,"object":"o","member":"m","origin":"o",
           "args":{"0":"x"}})",
       Read::kRefused, 5},
      {R"({"k":"call","id":6,"object":"o","member":"m","origin":"o",
           "args":"x"})",
       Read::kRefused, 6},
      {R"({"k":"call","id":7})", Read::kRefused, 7},
      // Ids the page's numbers cannot hold, or no id at all.
      {R"({"k":"call","id":18446744073709551615,"object":"o","member":"m",
           "origin":"o"})",
       Read::kDropped, 0},
      {R"({"k":"call","id":1e19,"object":"o","member":"m","origin":"o"})",
       Read::kDropped, 0},
      {R"({"k":"call","id":9007199254740992,"object":"o","member":"m",
           "origin":"o"})",
       Read::kDropped, 0},
      {R"({"k":"call","id":1.5,"object":"o","member":"m","origin":"o"})",
       Read::kDropped, 0},
      {R"({"k":"call","id":"1","object":"o","member":"m","origin":"o"})",
       Read::kDropped, 0},
      {R"({"k":"call","id":0,"object":"o","member":"m","origin":"o"})",
       Read::kDropped, 0},
      {R"({"k":"call","id":-1,"object":"o","member":"m","origin":"o"})",
       Read::kDropped, 0},
      {R"({"k":"call"})", Read::kDropped, 0},
      {R"(["call",1])", Read::kDropped, 0},
      {R"("call")", Read::kDropped, 0},
      {"null", Read::kDropped, 0},
      {"17", Read::kDropped, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Messages that are not objects at all, such as null, 17, a string or an array, must come back
    // dropped.
    const std::optional<ScriptCallMessage> call = ReadScriptCall(Parse(c.json));
    if (c.read == Read::kDropped) {
      EXPECT_FALSE(call.has_value());
      continue;
    }
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->id, c.id);
    EXPECT_EQ(call->well_formed, c.read == Read::kCall);
  }
  // One well-formed call, checked for its text members and args coming across unchanged.
  const std::optional<ScriptCallMessage> call = ReadScriptCall(Parse(
      R"({"k":"call","id":1,"object":"kyxbho","member":"Echo",
          "origin":"http://a.test","args":["x"]})"));
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->object, "kyxbho");
  EXPECT_EQ(call->member, "Echo");
  EXPECT_EQ(call->origin, "http://a.test");
  EXPECT_EQ(call->args, Parse(R"(["x"])"));
}

// The inner caller replaces the outer while its scope lives, the outer returns when it ends, and
// outside both there is none.
TEST(ScriptCallTest, CallerIsCurrentOnlyInsideItsScope) {
  EXPECT_EQ(CurrentScriptCaller(), nullptr);
  // A null document is enough here, since only the origin is compared.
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

TEST(ScriptCallTest, HresultTextIsHex) {
  EXPECT_EQ(HresultText(DISP_E_UNKNOWNNAME), "0x80020006");
}

}  // namespace
}  // namespace corvane
