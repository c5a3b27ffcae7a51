#include "signin/vey_script.h"

#include <string>
#include <vector>

#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/network/memory_network.h"
#include "signin/vey_script_test_support.h"

namespace corvane {
namespace {

using FakeAddon = vey_test::RecordingAddon;

// Something a script passes as a document.
class FakeObject : public ComClass<FakeObject, IDispatch> {
 public:
  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

struct Call {
  const char16_t* name;
  std::vector<Variant> args;
  const char* logged;  // what the add-on saw
};

std::vector<Call> EveryMember() {
  ComPtr<IDispatch> doc(MakeComObject<FakeObject>().get());
  return {
      {u"Deinitialize", {}, "Deinitialize"},
      {u"Exec", {Variant::IntPtr(7)}, "Exec 7"},
      {u"PutAccountInfo",
       {Variant(u"kim"), Variant(u"pw1"), Variant::IntPtr(3)},
       "PutAccountInfo kim pw1 3"},
      {u"StartClient", {Variant(doc)}, "StartClient doc"},
      {u"GetPopupOpenType", {}, "GetPopupOpenType"},
      {u"GetToastPopupChannelID", {}, "GetToastPopupChannelID"},
      {u"GetToastPopupSiteUrl", {}, "GetToastPopupSiteUrl"},
      {u"GetToastPopupCtgCode", {}, "GetToastPopupCtgCode"},
      {u"ToastPopupWindow",
       {Variant(u"a.example.test")},
       "ToastPopupWindow a.example.test"},
      {u"ToastPopupClose", {}, "ToastPopupClose"},
      {u"ToastPopupDisplayTime",
       {Variant(int32_t{900})},
       "ToastPopupDisplayTime 900"},
      {u"ToastPopupSkipMinute",
       {Variant(int32_t{1440})},
       "ToastPopupSkipMinute 1440"},
      {u"ToastPopupStartClient",
       {Variant::MakeNull()},
       "ToastPopupStartClient null"},
      {u"ToastPopupResizeWindow",
       {Variant(300), Variant(200)},
       "ToastPopupResizeWindow 300 200"},
      {u"DocumentEventHandlerClose",
       {Variant(doc)},
       "DocumentEventHandlerClose doc"},
      {u"CloseIconBar", {Variant(doc)}, "CloseIconBar doc"},
  };
}

HRESULT CallByName(IDispatch* object, std::u16string_view name,
                   const std::vector<Variant>& args, Variant* result) {
  DISPID id = DISPID_UNKNOWN;
  if (HRESULT hr = object->GetIDsOfNames(name, &id); Failed(hr)) return hr;
  return object->Invoke(id, DISPATCH_METHOD, args, result);
}

TEST(VeyScriptTableTest, MembersInSlotOrderWithTheirDispIds) {
  const auto members = VeyMembers();
  ASSERT_EQ(members.size(), 16u);
  const std::vector<Call> calls = EveryMember();
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].name, std::u16string_view(calls[i].name));
    EXPECT_EQ(members[i].number, static_cast<int>(i));
    DISPID id = 0;
    ASSERT_EQ(VeyGetIDsOfNames(members[i].name, &id), S_OK);
    EXPECT_EQ(id, 0x60020000 + static_cast<DISPID>(i));
  }
  DISPID id = 0;
  EXPECT_EQ(VeyGetIDsOfNames(u"putaccountinfo", &id), S_OK);
  EXPECT_EQ(id, VeyDispId(2));
  EXPECT_EQ(VeyGetIDsOfNames(u"PutUserInfo", &id), DISP_E_UNKNOWNNAME);
}

TEST(VeyScriptTableTest, ArgumentsReachTheAddonAndResultsComeBack) {
  auto addon = MakeComObject<FakeAddon>();
  for (const Call& c : EveryMember()) {
    Variant result;
    DISPID id = 0;
    ASSERT_EQ(VeyGetIDsOfNames(c.name, &id), S_OK);
    EXPECT_EQ(VeyInvoke(*addon, id, c.args, &result), S_OK) << c.logged;
    ASSERT_FALSE(addon->calls.empty());
    EXPECT_EQ(addon->calls.back(), c.logged);
  }
  Variant result;
  ASSERT_EQ(VeyInvoke(*addon, VeyDispId(4), {}, &result), S_OK);
  EXPECT_EQ(result.AsI4(), 1);
  ASSERT_EQ(VeyInvoke(*addon, VeyDispId(5), {}, &result), S_OK);
  ASSERT_NE(result.AsBstr(), nullptr);
  EXPECT_EQ(result.AsBstr()->str(), u"ZZ05000000");
}

TEST(VeyScriptTableTest, WrongCountOrKindIsRefusedBeforeTheAddon) {
  auto addon = MakeComObject<FakeAddon>();
  static const struct {
    int member;
    std::vector<Variant> args;
    HRESULT expected;
  } kCases[] = {
      {1, {}, DISP_E_BADPARAMCOUNT},
      {1, {Variant(u"12")}, DISP_E_TYPEMISMATCH},
      {2, {Variant(u"a"), Variant(u"b")}, DISP_E_BADPARAMCOUNT},
      {2, {Variant(u"a"), Variant(5), Variant(1)}, DISP_E_TYPEMISMATCH},
      {3, {Variant(u"doc")}, DISP_E_TYPEMISMATCH},
      {13, {Variant(1)}, DISP_E_BADPARAMCOUNT},
      {9, {Variant(1)}, DISP_E_BADPARAMCOUNT},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(VeyInvoke(*addon, VeyDispId(c.member), c.args, nullptr),
              c.expected)
        << c.member;
  }
  EXPECT_EQ(VeyInvoke(*addon, VeyDispId(16), {}, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_TRUE(addon->calls.empty());
}

TEST(VeyScriptObjectTest, UntrustedCallerReachesOnlyTheIconMembers) {
  auto addon = MakeComObject<FakeAddon>();
  auto page = MakeComObject<CVeyScriptObject>(ComPtr<IVeyLumenoBho>(addon),
                                              [] { return false; });
  for (const Call& c : EveryMember()) {
    Variant result(u"stale");
    addon->calls.clear();
    const HRESULT hr = CallByName(page.get(), c.name, c.args, &result);
    const std::u16string_view name(c.name);
    if (name == u"StartClient" || name == u"CloseIconBar") {
      EXPECT_EQ(hr, S_OK) << c.logged;
      EXPECT_EQ(addon->calls, std::vector<std::string>{c.logged});
    } else {
      // No effect, no value, no script error.
      EXPECT_EQ(hr, S_FALSE) << c.logged;
      EXPECT_TRUE(addon->calls.empty()) << c.logged;
      EXPECT_TRUE(result.is_empty()) << c.logged;
    }
  }
}

TEST(VeyScriptObjectTest, TrustIsAskedAtEachCall) {
  auto addon = MakeComObject<FakeAddon>();
  bool trusted = true;
  auto view = MakeComObject<CVeyScriptObject>(ComPtr<IVeyLumenoBho>(addon),
                                              [&trusted] { return trusted; });
  EXPECT_EQ(CallByName(view.get(), u"ToastPopupSkipMinute",
                       {Variant(int32_t{60})}, nullptr),
            S_OK);
  trusted = false;  // the window now shows another site
  EXPECT_EQ(CallByName(view.get(), u"ToastPopupSkipMinute",
                       {Variant(int32_t{60})}, nullptr),
            S_FALSE);
  EXPECT_EQ(addon->calls, std::vector<std::string>{"ToastPopupSkipMinute 60"});
  EXPECT_EQ(view->Invoke(VeyDispId(40), DISPATCH_METHOD, {}, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST(IsServiceAddressTest, ServiceHostOnlyInEitherScheme) {
  VirtualClock clock;
  MemoryNetwork network;
  ServiceContext service{network, clock, "http://svc.example.test:8080",
                         "https://partner.example.test",
                         "https://update.example.test"};
  static const struct {
    const char16_t* address;
    bool expected;
  } kCases[] = {
      {u"http://svc.example.test:8080/html/dralo_view_ax.html", true},
      {u"HTTP://SVC.example.test:8080?x=1", true},
      {u"https://svc.example.test:8080#top", true},
      {u"http://svc.example.test:8080", true},
      {u"http://svc.example.test:80801/", false},
      {u"http://svc.example.test:8080.evil.example.test/", false},
      {u"http://svc.example.test:8080@evil.example.test/", false},
      {u"http://svc.example.test/", false},
      {u"https://partner.example.test/client/x.html", false},
      {u"http://login.example.test/?r=http://svc.example.test:8080/", false},
      {u"", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsServiceAddress(service, c.address), c.expected)
        << ToUtf8(c.address);
  }
}

}  // namespace
}  // namespace corvane
