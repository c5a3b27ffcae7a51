/*
 * Tests for the object model. They cover GUID text parsing and formatting, interface lookup and
 * reference counting through ComClass, name lookup and calls through DispatchTable, and the
 * difference between a null and an empty Bstr. CThing implements IFooEx (derived from IFoo) and
 * IBar (derived from IDispatch). Its destructor bumps a counter that the test owns, so a test can
 * see exactly when the last reference goes. Its IDispatch methods forward to one static table.
 */
#include <string>

#include "base/com/com_object.h"
#include "base/com/dispatch_table.h"
#include "base/com/variant.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

class IFoo : public IUnknown {
 public:
  // Braced text here and unbraced text below are both accepted by Parse.
  static constexpr IID kIid =
      MakeGuid("{11111111-2222-3333-4444-555555555555}");
  using Base = IUnknown;
  virtual int Foo() = 0;
};

class IFooEx : public IFoo {
 public:
  static constexpr IID kIid = MakeGuid("11111111-2222-3333-4444-555555555556");
  using Base = IFoo;
  virtual int FooEx() = 0;
};

class IBar : public IDispatch {
 public:
  static constexpr IID kIid = MakeGuid("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
  using Base = IDispatch;
};

class CThing : public ComClass<CThing, IFooEx, IBar> {
 public:
  explicit CThing(int* destroyed) : destroyed_(destroyed) {}
  // destroyed must outlive the object; the test's local int does.
  ~CThing() override { ++*destroyed_; }
  int Foo() override { return 1; }
  int FooEx() override { return 2; }

  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override {
    return Table().GetIDsOfNames(name, id);
  }
  HRESULT Invoke(DISPID id, uint16_t flags, std::span<const Variant> args,
                 Variant* result) override {
    // flags is not passed on, so a member runs the same way for any call kind.
    return Table().Invoke(*this, id, args, result);
  }
  std::u16string last_text;

 private:
  static const DispatchTable<CThing>& Table() {
    // Built on first use and shared by every CThing; C++ makes this initialization run once.
    static const DispatchTable<CThing> table({
        {u"SetText", 1,
         [](CThing& t, DispatchTable<CThing>::Args a, Variant* r) {
           // A wrong count and a non-text argument both get DISP_E_BADPARAMCOUNT.
           if (a.size() != 1 || !a[0].AsBstr()) return DISP_E_BADPARAMCOUNT;
           t.last_text = a[0].AsBstr()->str();
           *r = Variant(int32_t{7});
           return S_OK;
         }},
        {u"GetNull", 2,
         [](CThing&, DispatchTable<CThing>::Args, Variant* r) {
           *r = Variant(Bstr::Null());
           return S_OK;
         }},
    });
    return table;
  }
  int* destroyed_;
};

TEST(GuidTest, ParsesAndFormatsBracedText) {
  constexpr Guid g = MakeGuid("{0a1B2c3D-4e5F-6071-8293-a4b5c6d7e8f9}");
  // Mixed-case digits parse alike: "0a1B2c3D" gives 0x0a1b2c3d, and the last two digits "f9"
  // become data4[7].
  EXPECT_EQ(g.data1, 0x0a1b2c3du);
  EXPECT_EQ(g.data2, 0x4e5f);
  EXPECT_EQ(g.data4[7], 0xf9);
  // Output is upper case, so the round trip compares Guid values rather than text.
  EXPECT_EQ(g.ToBracedAscii(), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  EXPECT_EQ(Guid::Parse(g.ToBracedAscii()), g);
}

TEST(GuidTest, RejectsMalformedText) {
  // Rejected in order: empty; an opening brace only (37 characters); a non-hex 'g'; '0' where the
  // first dash belongs; parentheses in place of braces.
  static const char* const kBad[] = {"",
                                     "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
                                     "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8fg",
                                     "0a1b2c3d04e5f-6071-8293-a4b5c6d7e8f9",
                                     "(0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9)"};
  for (const char* text : kBad) EXPECT_FALSE(Guid::Parse(text)) << text;
}

TEST(ComObjectTest, QueryInterfaceWalksBasesAndKeepsIdentity) {
  int destroyed = 0;
  {
    ComPtr<CThing> thing = MakeComObject<CThing>(&destroyed);
    // Starting from IUnknown, IFoo can only be found as a base of IFooEx.
    ComPtr<IFoo> foo = ComPtr<IUnknown>(thing->GetUnknown()).As<IFoo>();
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->Foo(), 1);
    ComPtr<IDispatch> disp = foo.As<IDispatch>();
    ASSERT_TRUE(disp);
    EXPECT_TRUE(IsSameObject(foo, disp));
    EXPECT_TRUE(foo.As<IFooEx>());
    EXPECT_TRUE(disp.As<IBar>());

    constexpr IID kOther = MakeGuid("99999999-9999-9999-9999-999999999999");
    // Non-null beforehand, to show that a failed lookup clears it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(foo->QueryInterface(kOther, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(foo->QueryInterface(IFoo::kIid, nullptr), E_POINTER);

    int other_destroyed = 0;
    ComPtr<CThing> other = MakeComObject<CThing>(&other_destroyed);
    EXPECT_FALSE(IsSameObject(foo, other.As<IFoo>()));
    EXPECT_EQ(destroyed, 0);
  }
  // Leaving the scope releases every ComPtr, so the count of this object reaches zero exactly
  // once.
  EXPECT_EQ(destroyed, 1);
}

TEST(ComObjectTest, ReferenceCountFollowsOwners) {
  int destroyed = 0;
  ComPtr<CThing> a = MakeComObject<CThing>(&destroyed);
  ComPtr<CThing> b = a;
  a.reset();
  EXPECT_EQ(destroyed, 0);
  // Detach hands b's reference out without Release, and Adopt takes it back without AddRef, so the
  // reset below frees the object.
  IFoo* raw = b.Detach();
  EXPECT_EQ(destroyed, 0);
  ComPtr<IFoo> adopted = ComPtr<IFoo>::Adopt(raw);
  adopted.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(DispatchTableTest, NameLookupAndInvoke) {
  int destroyed = 0;
  ComPtr<CThing> thing = MakeComObject<CThing>(&destroyed);
  ComPtr<IDispatch> disp = thing.As<IDispatch>();
  DISPID id = 0;
  // Lower-case "settext" matches "SetText" through ASCII case folding.
  ASSERT_EQ(disp->GetIDsOfNames(u"settext", &id), S_OK);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(disp->GetIDsOfNames(u"Nope", &id), DISP_E_UNKNOWNNAME);
  // A failed lookup still writes DISPID_UNKNOWN.
  EXPECT_EQ(id, DISPID_UNKNOWN);

  Variant args[] = {Variant(u"안녕")};
  Variant result;
  EXPECT_EQ(disp->Invoke(1, DISPATCH_METHOD, args, &result), S_OK);
  EXPECT_EQ(thing->last_text, u"안녕");
  EXPECT_EQ(result.AsI4(), 7);
  // No arguments fails the handler's own count check.
  EXPECT_EQ(disp->Invoke(1, DISPATCH_METHOD, {}, &result),
            DISP_E_BADPARAMCOUNT);
  // Id 42 is in no table entry.
  EXPECT_EQ(disp->Invoke(42, DISPATCH_METHOD, {}, &result),
            DISP_E_MEMBERNOTFOUND);

  ASSERT_EQ(disp->Invoke(2, DISPATCH_METHOD, {}, &result), S_OK);
  ASSERT_NE(result.AsBstr(), nullptr);
  EXPECT_TRUE(result.AsBstr()->is_null());
}

TEST(BstrTest, NullDiffersFromEmpty) {
  EXPECT_TRUE(Bstr::Null().is_null());
  EXPECT_FALSE(Bstr(u"").is_null());
  // Both read as empty text through str(), yet they compare unequal.
  EXPECT_NE(Bstr::Null(), Bstr(u""));
  EXPECT_EQ(Bstr::Null().str(), u"");
  EXPECT_TRUE(Bstr(static_cast<const char16_t*>(nullptr)).is_null());
}

}  // namespace
}  // namespace corvane
