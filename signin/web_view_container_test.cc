// The web view container and its view: opening, the page's calls, the
// account handed back to the add-on object, auto-closing, resizing,
// further windows and the refusal of pages off the service host.
#include "signin/web_view_container.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/crypto/test_keys.h"
#include "core/identity/registry_value.h"
#include "platform/api/page/html_document.h"
#include "platform/api/page/html_window.h"
#include "service/service_crypto.h"
#include "signin/web_view_container_external.h"
#include "signin/web_view_container_test_fixture.h"

namespace corvane {
namespace {

// The controller handle passed to ShowWebViewer_V2; the tests expect it back in
// container_->param() and in each account handed to the add-on.
constexpr intptr_t kHandle = 0x5A17;

// Each test starts with a fresh container built on the fixture's fake window manager, clock,
// browsers and add-on object (bho_).
class WebViewContainerTest : public SigninWindowTest {
 protected:
  WebViewContainerTest() { MakeContainer(); }
  ~WebViewContainerTest() override {
    // Shutdown runs before the fixture goes, so no view window or message hook outlives the test.
    if (container_) container_->Shutdown();
  }

  void MakeContainer() {
    // The old container is shut down before it is replaced. The new one reads its identity from
    // settings_ again, which IdentityIsReadAtCreation relies on.
    if (container_) container_->Shutdown();
    container_ = MakeComObject<CWebViewContainer>(env_);
  }

  // The add-on object opens the service for a login page.
  CMainViewDialog* OpenView(const char16_t* channel = u"ZZ12000000",
                            const char16_t* ctg = u"3") {
    // caller is 0 and frame_ is the parent window. The view can be null if opening failed, and the
    // callers check for that.
    EXPECT_EQ(container_->ShowWebViewer_V2(bho_.get(), frame_, Bstr(channel),
                                           Bstr(ctg), kHandle, 0),
              S_OK);
    return container_->main_view();
  }
  // The view's page finishes loading.
  CMainViewDialog* OpenLoadedView() {
    CMainViewDialog* view = OpenView();
    // CompleteNavigation finishes loading the view page, and only then does the page replace the
    // loading picture.
    EXPECT_TRUE(last_tab().CompleteNavigation());
    return view;
  }
  // window.external as the view's page sees it.
  ComPtr<IDispatch> PageExternal() { return last_hosted().External(); }

  // What the service does with the seed: the channel key, and the account
  // encrypted under it.
  std::string EncryptAsService(const std::string& seed,
                               const std::string& plain) {
    ChannelKey key;
    // The seed is opened with the private key of TestKeySet(0), the same set whose client keys
    // (keys_) the container uses.
    EXPECT_TRUE(UnwrapSeed(TestKeySet(0).service_private_key_der, seed, &key));
    std::string cipher;
    EXPECT_TRUE(ChannelEncrypt(key, plain, &cipher));
    return cipher;
  }
  // The page's whole sign-in exchange up to PutAuthInfo; returns the
  // auth code the container answered.
  std::string HandOverAccount(IDispatch* page, const std::string& user,
                              const std::string& password,
                              const std::string& extra = ";AUTH7") {
    Variant seed;
    EXPECT_EQ(Call(page, u"InitCrypto", {}, &seed), S_OK);
    // The account text is "user cipher;password cipher" followed by extra. The default ";AUTH7"
    // supplies the third token, which PutAuthInfo answers with.
    const std::string auth = EncryptAsService(Text(seed), user) + ";" +
                             EncryptAsService(Text(seed), password) + extra;
    Variant code;
    Call(page, u"PutAuthInfo", {Variant(ToWide(auth))}, &code);
    // An empty variant means PutAuthInfo answered S_FALSE, which happens with fewer than three
    // tokens.
    return code.is_empty() ? "" : Text(code);
  }

  // keys_ is declared before env_ so it is initialised first; env_ is built from it and from the
  // fixture's fakes.
  CryptoKeys keys_ = TestKeySet(0).ClientKeys();
  WebViewEnvironment env_{
      ViewWindowEnvironment{desktop_, browsers_, screen_, service_}, keys_,
      settings_, uuids_};
  ComPtr<CWebViewContainer> container_;
};

TEST_F(WebViewContainerTest, ViewShowsTheLoadingPictureThenTheServicePage) {
  // Opening a view must add exactly one message hook.
  const size_t hooks_before = wm_.HookCount();
  CMainViewDialog* view = OpenView();
  ASSERT_TRUE(view);
  const Hwnd h = view->hwnd();
  EXPECT_EQ(wm_.GetOwner(h), frame_);
  EXPECT_TRUE(Visible(h));
  EXPECT_EQ(wm_.GetActiveWindow(), h);
  // The grace timer is set for 3000 ms; GracePeriodAndAutoClosing checks what happens before and
  // at that point.
  EXPECT_EQ(wm_.Timers(h)[CMainViewDialog::kGraceTimerId], 3000);
  EXPECT_EQ(wm_.HookCount(), hooks_before + 1);

  // The loading picture sizes the view; the page waits hidden.
  const Hwnd picture = wm_.GetDlgItem(h, CMainViewDialog::kPictureControlId);
  const Hwnd control = wm_.GetDlgItem(h, CMainViewDialog::kBrowserControlId);
  ASSERT_TRUE(picture && control);
  // While loading, the client area is the size of the loading picture.
  EXPECT_EQ(ClientRect(h).size(), (Size{230, 85}));
  EXPECT_TRUE(Visible(picture));
  EXPECT_FALSE(Visible(control));
  // Centred over the browser window (centre 600, 450).
  const Rect r = WindowRect(h);
  // The tolerance of 1 allows for halving odd widths and heights.
  EXPECT_NEAR((r.left + r.right) / 2, 600, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, 450, 1);

  ASSERT_EQ(last_browser().navigations().size(), 1u);
  EXPECT_EQ(last_browser().navigations()[0].url, kTestViewPage);
  EXPECT_EQ(last_hosted().GetDocHostFlags(), 0x0020000Cu);

  ASSERT_TRUE(last_tab().CompleteNavigation());
  EXPECT_TRUE(view->page_shown());
  EXPECT_TRUE(Visible(control));
  EXPECT_FALSE(Visible(picture));
  // No context menu; the external object is still the container's.
  EXPECT_FALSE(last_hosted().ShowContextMenu({700, 500}));
  ComPtr<IDispatch> page = PageExternal();
  ASSERT_TRUE(page);
  Variant r2;
  EXPECT_EQ(Call(page.get(), u"GetClientVersion", {}, &r2), S_OK);
  EXPECT_EQ(Text(r2), "1.3.8.0");
  // The lowercase name still finds GetCtgCode, so name lookup ignores letter case.
  EXPECT_EQ(Call(page.get(), u"getctgcode", {}, &r2), S_OK);
  EXPECT_EQ(Text(r2), "3");
  EXPECT_EQ(Call(page.get(), u"GetSubCode", {}, &r2), S_OK);
  EXPECT_EQ(Text(r2), "1");

  // A second page keeps the handler and the external object.
  last_browser().Navigate2(kTestViewPage, Bstr::Null());
  ASSERT_TRUE(last_tab().CompleteNavigation());
  EXPECT_FALSE(last_hosted().ShowContextMenu({700, 500}));
  EXPECT_TRUE(PageExternal());
}

TEST_F(WebViewContainerTest,
       ViewOfAHiddenOrMinimisedBrowserIsCentredOnTheScreen) {
  static const struct {
    const char* name;
    bool hide;
    bool minimise;
  } kCases[] = {
      {"hidden browser window", true, false},
      {"minimised browser window", false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both the hidden state and the minimised style persist between cases, so each case sets both.
    wm_.ShowWindow(frame_, c.hide ? ShowCommand::kHide : ShowCommand::kShow);
    wm_.SetStyle(frame_, c.minimise ? (wm_.GetStyle(frame_) | WS_MINIMIZE)
                                    : (wm_.GetStyle(frame_) & ~WS_MINIMIZE));
    // Opening again replaces the previous case's view.
    CMainViewDialog* view = OpenView();
    ASSERT_TRUE(view);
    // The work area is 1920 x 1040.
    const Rect r = WindowRect(view->hwnd());
    EXPECT_NEAR((r.left + r.right) / 2, 960, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 520, 1);
  }
}

TEST_F(WebViewContainerTest, ScriptsOpenTheViewByName) {
  // The arguments in call order: the add-on object, the parent window as a pointer-sized integer,
  // the channel code, the category code, the controller handle and the caller number.
  const Variant args[] = {Variant(ComPtr<IDispatch>(bho_.get())),
                          Variant::IntPtr(HwndToLparam(frame_)),
                          Variant(u"ZZ22000000"),
                          Variant(u"4"),
                          Variant::IntPtr(kHandle),
                          Variant(1)};
  DISPID id = 0;
  ASSERT_EQ(container_->GetIDsOfNames(u"ShowWebViewer_V2", &id), S_OK);
  // A null result is allowed because ShowWebViewer_V2 returns no value.
  ASSERT_EQ(container_->Invoke(id, DISPATCH_METHOD, args, nullptr), S_OK);
  CMainViewDialog* view = container_->main_view();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->parent(), frame_);
  EXPECT_EQ(view->caller(), 1);
  EXPECT_EQ(container_->param(), kHandle);
  EXPECT_EQ(ToUtf8(container_->channel_code()), "ZZ22000000");
  // The five-argument form, with a wrong kind and a wrong count.
  ASSERT_EQ(container_->GetIDsOfNames(u"ShowWebViewer", &id), S_OK);
  // The first five arguments form a valid ShowWebViewer call, and that form resets the caller to
  // 0.
  EXPECT_EQ(container_->Invoke(id, DISPATCH_METHOD,
                               std::span<const Variant>(args, 5), nullptr),
            S_OK);
  EXPECT_EQ(container_->main_view()->caller(), 0);
  EXPECT_EQ(container_->Invoke(id, DISPATCH_METHOD,
                               std::span<const Variant>(args, 4), nullptr),
            DISP_E_BADPARAMCOUNT);
  // A text where the add-on object belongs is the wrong kind.
  const Variant wrong[] = {Variant(u"bho"), args[1], args[2], args[3], args[4]};
  EXPECT_EQ(container_->Invoke(id, DISPATCH_METHOD, wrong, nullptr),
            DISP_E_TYPEMISMATCH);
  // A bool is no window and no controller handle (true would read as 1);
  // the caller's number (a long) may still be one.
  const Variant bool_window[] = {args[0], Variant(true), args[2], args[3],
                                 args[4]};
  const Variant bool_handle[] = {args[0], args[1], args[2], args[3],
                                 Variant(true)};
  for (const auto& refused : {std::span<const Variant>(bool_window),
                              std::span<const Variant>(bool_handle)}) {
    EXPECT_EQ(container_->Invoke(id, DISPATCH_METHOD, refused, nullptr),
              DISP_E_TYPEMISMATCH);
  }
  // true reads as caller 1, as the check below expects.
  const Variant bool_caller[] = {args[0], args[1], args[2],
                                 args[3], args[4], Variant(true)};
  ASSERT_EQ(container_->GetIDsOfNames(u"ShowWebViewer_V2", &id), S_OK);
  EXPECT_EQ(container_->Invoke(id, DISPATCH_METHOD, bool_caller, nullptr),
            S_OK);
  EXPECT_EQ(container_->main_view()->caller(), 1);
}

TEST_F(WebViewContainerTest, MembersHaveTheirDispIdsInDeclarationOrder) {
  static const struct {
    const char16_t* name;
    int number;
  } kMembers[] = {
      {u"GetClientId", 0},       {u"GetPaymentInfo", 5},
      {u"PutAuthInfo", 6},       {u"DecryptText", 9},
      {u"PopupNewWindow", 10},   {u"NotifyDone", 12},
      {u"ShowWebViewer", 13},    {u"RestoreWebViewer", 15},
      {u"ShowWebViewer_V2", 16}, {u"GetPopupOpenType", 17},
  };
  for (const auto& m : kMembers) {
    DISPID id = 0;
    EXPECT_EQ(container_->GetIDsOfNames(m.name, &id), S_OK);
    // Members are expected at 0x60020000 plus their position in declaration order.
    EXPECT_EQ(id, 0x60020000 + m.number) << ToUtf8(m.name);
  }
  DISPID id = 0;
  EXPECT_EQ(container_->GetIDsOfNames(u"Exec", &id), DISP_E_UNKNOWNNAME);

  // The open type is the stored add-on object's; 0 before one is stored.
  Variant type;
  EXPECT_EQ(Call(container_.get(), u"GetPopupOpenType", {}, &type), S_OK);
  EXPECT_EQ(type.AsI4(), 0);
  // The container reads the open type from the add-on object it stores at ShowWebViewer_V2, so the
  // new value shows only after OpenView.
  bho_->open_type_value = kOpenTypeToast;
  OpenView();
  EXPECT_EQ(Call(container_.get(), u"GetPopupOpenType", {}, &type), S_OK);
  EXPECT_EQ(type.AsI4(), 1);
}

// The view opens with frame_ active. Activating the browser window (frame_) within the 3000 ms
// grace period is held until the grace timer fires, which then closes the view. Activating it
// after the grace period closes the view at once. Activating another window, or disabling
// auto-closing, keeps the view open.
TEST_F(WebViewContainerTest, GracePeriodAndAutoClosing) {
  enum class Click { kBrowser, kOtherWindow };
  static const struct {
    const char* name;
    int64_t click_at_ms;
    Click target;
    bool disable_auto_closing;
    int64_t check_at_ms;
    bool open;
  } kCases[] = {
      {"click within the grace period", 1000, Click::kBrowser, false, 2999,
       true},
      {"grace timer closes a view left behind", 1000, Click::kBrowser, false,
       3000, false},
      {"click after the grace period", 3500, Click::kBrowser, false, 3500,
       false},
      {"another window is not the browser", 3500, Click::kOtherWindow, false,
       20000, true},
      {"auto-closing disabled", 3500, Click::kBrowser, true, 20000, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WindowParams other;
    other.class_name = u"Notepad";
    other.style = WS_CAPTION | WS_VISIBLE;
    other.rect = {1200, 100, 1500, 400};
    const Hwnd other_window = wm_.CreateWindow(std::move(other));
    // Every case starts with frame_ active, so only the later activation differs.
    wm_.SetActiveWindow(frame_);
    const int64_t start = clock_.NowMs();
    CMainViewDialog* view = OpenView();
    ASSERT_TRUE(view);
    const Hwnd h = view->hwnd();
    if (c.disable_auto_closing) container_->DisableAutoClosing();
    clock_.Advance(c.click_at_ms);
    wm_.SetActiveWindow(c.target == Click::kBrowser ? frame_ : other_window);
    // Pump delivers the activation messages before time moves on.
    Pump();
    clock_.Advance(c.check_at_ms - c.click_at_ms);
    Pump();
    EXPECT_EQ(wm_.IsWindow(h), c.open) << "at " << clock_.NowMs() - start;
    EXPECT_EQ(container_->main_view() != nullptr, c.open);
    // Shutdown closes whatever view is left, so the next case starts with none.
    container_->Shutdown();
    wm_.DestroyWindow(other_window);
  }
}

TEST_F(WebViewContainerTest, RestoreWebViewerShowsTheViewAndClosesAgain) {
  CMainViewDialog* view = OpenLoadedView();
  const Hwnd h = view->hwnd();
  // The page disables auto-closing; activating frame_ afterwards does not close the view.
  ASSERT_EQ(Call(PageExternal().get(), u"DisableAutoClosing", {}), S_OK);
  clock_.Advance(5000);
  wm_.SetActiveWindow(frame_);
  clock_.Advance(10000);
  ASSERT_TRUE(wm_.IsWindow(h));
  EXPECT_FALSE(view->auto_close());

  wm_.ShowWindow(h, ShowCommand::kHide);
  // RestoreWebViewer shows and activates the hidden view and turns auto-closing back on, so
  // activating frame_ then closes it.
  ASSERT_EQ(Call(PageExternal().get(), u"RestoreWebViewer", {}), S_OK);
  EXPECT_TRUE(Visible(h));
  EXPECT_EQ(wm_.GetActiveWindow(), h);
  EXPECT_TRUE(view->auto_close());
  wm_.SetActiveWindow(frame_);
  Pump();
  EXPECT_FALSE(wm_.IsWindow(h));
}

TEST_F(WebViewContainerTest, NotifyDoneZeroHandsTheDecryptedAccountToTheAddOn) {
  CMainViewDialog* view = OpenLoadedView();
  const Hwnd h = view->hwnd();
  ComPtr<IDispatch> page = PageExternal();
  // PutAuthInfo answers with the third token, "AUTH7"; the user and password stay stored in the
  // container.
  EXPECT_EQ(HandOverAccount(page.get(), "홍길동@example.test", "pa55 비밀"),
            "AUTH7");
  // Nothing reaches the add-on before NotifyDone.
  EXPECT_TRUE(bho_->accounts.empty());

  // NotifyDone(0) decrypts the stored user and password under the channel key and hands them to
  // the add-on with the controller handle.
  ASSERT_EQ(Call(page.get(), u"NotifyDone", {Variant(0)}), S_OK);
  ASSERT_EQ(bho_->accounts.size(), 1u);
  EXPECT_EQ(ToUtf8(bho_->accounts[0].user_id), "홍길동@example.test");
  EXPECT_EQ(ToUtf8(bho_->accounts[0].passwd), "pa55 비밀");
  EXPECT_EQ(bho_->accounts[0].param, kHandle);
  EXPECT_EQ(container_->res_code(), 0);
  // The view closes itself once its message comes.
  EXPECT_FALSE(container_->main_view());
  EXPECT_TRUE(wm_.IsWindow(h));
  Pump();
  EXPECT_FALSE(wm_.IsWindow(h));
}

TEST_F(WebViewContainerTest, NotifyDoneWithAnyOtherCodeOnlyCloses) {
  // Negative, positive and larger codes all close the view and set res_code without handing
  // anything to the add-on.
  for (int32_t code : {-1, -2, 1, 7}) {
    SCOPED_TRACE(code);
    CMainViewDialog* view = OpenLoadedView();
    const Hwnd h = view->hwnd();
    HandOverAccount(PageExternal().get(), "kim", "secret");
    ASSERT_EQ(Call(PageExternal().get(), u"NotifyDone", {Variant(code)}), S_OK);
    Pump();
    EXPECT_FALSE(wm_.IsWindow(h));
    EXPECT_EQ(container_->res_code(), code);
    EXPECT_TRUE(bho_->accounts.empty());
  }
}

TEST_F(WebViewContainerTest, PutAuthInfoTakesTwoValuesAndAnswersTheThird) {
  OpenLoadedView();
  ComPtr<IDispatch> page = PageExternal();
  Variant code;
  // One token, then two: S_FALSE, no code; the values given are kept.
  EXPECT_EQ(Call(page.get(), u"PutAuthInfo", {Variant(u"only")}, &code),
            S_FALSE);
  EXPECT_TRUE(code.is_empty());
  // With extra "" there are exactly two tokens; they are stored, but no code comes back.
  EXPECT_EQ(HandOverAccount(page.get(), "lee", "pw2", ""), "");
  // With two tokens stored, NotifyDone(0) still hands them over.
  ASSERT_EQ(Call(page.get(), u"NotifyDone", {Variant(0)}), S_OK);
  ASSERT_EQ(bho_->accounts.size(), 1u);
  EXPECT_EQ(ToUtf8(bho_->accounts[0].user_id), "lee");
  EXPECT_EQ(ToUtf8(bho_->accounts[0].passwd), "pw2");

  // Three or more: the third comes back.
  static const struct {
    const char16_t* text;
    HRESULT hr;
    const char* code;
  } kCases[] = {
      {u"a;b;c", S_OK, "c"},      {u"a;b;c;d", S_OK, "c"}, {u"a;;", S_OK, ""},
      {u"a;b", S_FALSE, nullptr}, {u"", S_FALSE, nullptr},
  };
  for (const auto& c : kCases) {
    Bstr out;
    EXPECT_EQ(container_->PutAuthInfo(Bstr(c.text), &out), c.hr)
        << ToUtf8(c.text);
    if (c.code) {
      EXPECT_EQ(ToUtf8(out.view()), c.code) << ToUtf8(c.text);
    }
  }
}

TEST_F(WebViewContainerTest,
       NotifyDoneZeroWithoutAReadableAccountFillsNothing) {
  static const struct {
    const char* name;
    const char16_t* auth;
  } kCases[] = {
      {"no account handed over", nullptr},
      {"not under the channel key",
       u"00112233445566778899aabbccddeeff;"
       u"00112233445566778899aabbccddeeff;X"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh container per case, so no account from an earlier case is stored.
    MakeContainer();
    OpenLoadedView();
    ComPtr<IDispatch> page = PageExternal();
    Variant seed;
    Call(page.get(), u"InitCrypto", {}, &seed);
    // The hex tokens here do not decrypt under this channel key, so NotifyDone(0) has no account
    // to hand over.
    if (c.auth) Call(page.get(), u"PutAuthInfo", {Variant(c.auth)});
    EXPECT_EQ(Call(page.get(), u"NotifyDone", {Variant(0)}), S_OK);
    EXPECT_TRUE(bho_->accounts.empty());
    // NotifyDone(0) closes the view even when it hands nothing over.
    EXPECT_FALSE(container_->main_view());
  }
}

TEST_F(WebViewContainerTest, AnAccountIsHandedOverOnceAndOnlyToItsOwnView) {
  OpenLoadedView();
  HandOverAccount(PageExternal().get(), "choi", "first-site");
  ASSERT_EQ(container_->NotifyDone(0), S_OK);
  ASSERT_EQ(bho_->accounts.size(), 1u);
  // A repeated NotifyDone(0) does not fill the page again.
  EXPECT_EQ(container_->NotifyDone(0), S_OK);
  EXPECT_EQ(bho_->accounts.size(), 1u);

  // An account taken in one view never reaches the page of the next one,
  // even under the same channel key.
  OpenLoadedView();
  HandOverAccount(PageExternal().get(), "choi", "first-site");
  OpenView(u"ZZ40000000", u"2");
  ASSERT_TRUE(last_tab().CompleteNavigation());
  EXPECT_EQ(Call(PageExternal().get(), u"NotifyDone", {Variant(0)}), S_OK);
  EXPECT_EQ(bho_->accounts.size(), 1u);
}

TEST_F(WebViewContainerTest, PaymentInfoIsThePhoneNumberAndTheChannelCode) {
  OpenView(u"ZZ22000000", u"5");
  ASSERT_TRUE(last_tab().CompleteNavigation());
  Variant r;
  ASSERT_EQ(Call(PageExternal().get(), u"GetPaymentInfo",
                 {Variant(u"01012345678")}, &r),
            S_OK);
  // The phone number followed directly by the channel code.
  EXPECT_EQ(Text(r), "01012345678ZZ22000000");

  // No channel code: the number alone.
  OpenView(u"", u"5");
  Bstr out;
  ASSERT_EQ(container_->GetPaymentInfo(Bstr(u"0212345678"), &out), S_OK);
  EXPECT_EQ(ToUtf8(out.view()), "0212345678");
  // A null out pointer is refused with E_POINTER.
  EXPECT_EQ(container_->GetPaymentInfo(Bstr(u"1"), nullptr), E_POINTER);
}

TEST_F(WebViewContainerTest, PagesOffTheServiceHostAreRefused) {
  CMainViewDialog* view = OpenLoadedView();
  const Hwnd h = view->hwnd();
  ComPtr<IDispatch> external = PageExternal();
  HandOverAccount(external.get(), "park", "pw");

  // The view's page moves elsewhere; the same external object now refuses.
  ASSERT_TRUE(last_tab().Load(kTestOtherPage));
  ComPtr<IDispatch> page = PageExternal();
  ASSERT_TRUE(page);
  static const struct {
    const char16_t* name;
    std::vector<Variant> args;
  } kCalls[] = {
      {u"GetClientId", {}},
      {u"GetSiteCode", {}},
      {u"InitCrypto", {}},
      {u"EncryptText", {Variant(u"x")}},
      {u"DecryptText", {Variant(u"00")}},
      {u"PutAuthInfo", {Variant(u"a;b;c")}},
      {u"GetPaymentInfo", {Variant(u"010")}},
      {u"ResizeWindow", {Variant(800), Variant(600)}},
      {u"PopupNewWindow",
       {Variant(kTestPartnerPage), Variant(300), Variant(200)}},
      {u"DisableAutoClosing", {}},
      {u"NotifyDone", {Variant(0)}},
  };
  const Rect before = WindowRect(h);
  for (const auto& c : kCalls) {
    // Both the earlier object and the one the moved page gets now are checked.
    for (IDispatch* object : {external.get(), page.get()}) {
      DISPID id = 0;
      // Name lookups still succeed while calls are refused.
      ASSERT_EQ(object->GetIDsOfNames(c.name, &id), S_OK);
      // The result starts non-empty, so the check proves a refused call clears it.
      Variant result(u"untouched");
      EXPECT_EQ(object->Invoke(id, DISPATCH_METHOD, c.args, &result), S_FALSE)
          << ToUtf8(c.name);
      EXPECT_TRUE(result.is_empty()) << ToUtf8(c.name);
    }
  }
  // No refused call may leave work behind: the window, its size, auto-closing, the popup list and
  // the add-on's accounts are all unchanged.
  Pump();
  EXPECT_TRUE(wm_.IsWindow(h));
  EXPECT_EQ(WindowRect(h), before);
  EXPECT_TRUE(view->auto_close());
  EXPECT_TRUE(container_->popup_windows().empty());
  EXPECT_TRUE(bho_->accounts.empty());

  // Back on the service page, the account taken earlier is still there.
  ASSERT_TRUE(last_tab().Load(kTestViewPage));
  // A refused NotifyDone(0) did not use up the account stored earlier.
  ASSERT_EQ(Call(external.get(), u"NotifyDone", {Variant(0)}), S_OK);
  ASSERT_EQ(bho_->accounts.size(), 1u);
  EXPECT_EQ(ToUtf8(bho_->accounts[0].user_id), "park");
}

TEST_F(WebViewContainerTest, ResizeFollowsThePageZoomAroundTheCentre) {
  // No view is open yet, so there is nothing to resize.
  EXPECT_EQ(container_->ResizeWindow(400, 300), S_FALSE);
  CMainViewDialog* view = OpenLoadedView();
  const Hwnd h = view->hwnd();
  const Rect before = WindowRect(h);
  // At 125% zoom the requested 400 x 300 becomes a client area of 500 x 375.
  SetOpticalZoom(last_tab().browser().get(), 125);
  ASSERT_EQ(
      Call(PageExternal().get(), u"ResizeWindow", {Variant(400), Variant(300)}),
      S_OK);
  EXPECT_EQ(ClientRect(h).size(), (Size{500, 375}));
  const Rect after = WindowRect(h);
  // The view grows around its old centre, within 1 pixel.
  EXPECT_NEAR(after.left + after.width() / 2, before.left + before.width() / 2,
              1);
  EXPECT_NEAR(after.top + after.height() / 2, before.top + before.height() / 2,
              1);
  // The page fills the client area.
  EXPECT_EQ(ClientRect(last_hosted().window()).size(), (Size{500, 375}));

  // Near the top of the screen the view grows downwards only.
  wm_.MoveWindow(h, Rect::FromOriginSize({300, 20}, after.size()), false);
  // Centred growth would push the top above 0 here, so the view is pinned at 0 and grows
  // downwards.
  SetOpticalZoom(last_tab().browser().get(), 100);
  ASSERT_EQ(container_->ResizeWindow(600, 500), S_OK);
  EXPECT_EQ(WindowRect(h).top, 0);
  EXPECT_EQ(ClientRect(h).size(), (Size{600, 500}));
}

TEST_F(WebViewContainerTest, SecondShowWebViewerReplacesTheView) {
  const Hwnd first = OpenLoadedView()->hwnd();
  CMainViewDialog* second = OpenView(u"ZZ31000000", u"9");
  ASSERT_TRUE(second);
  // Opening again destroys the first view's window and stores the new channel and category codes.
  EXPECT_FALSE(wm_.IsWindow(first));
  EXPECT_NE(second->hwnd(), first);
  EXPECT_EQ(ToUtf8(container_->channel_code()), "ZZ31000000");
  Bstr ctg;
  container_->GetCtgCode(&ctg);
  EXPECT_EQ(ToUtf8(ctg.view()), "9");
}

TEST_F(WebViewContainerTest, NavigationErrorTellsTheUserAndEndsTheView) {
  CMainViewDialog* view = OpenLoadedView();
  const Hwnd h = view->hwnd();
  last_browser().Navigate2(kTestMissingPage, Bstr::Null());
  // The failed load ends the view: the message box is owned by the view, res_code is -2, and the
  // window goes once its message is handled.
  EXPECT_FALSE(last_tab().CompleteNavigation());
  ASSERT_EQ(desktop_.boxes().shown().size(), 1u);
  const auto& box = desktop_.boxes().shown()[0].request;
  EXPECT_EQ(box.owner, h);
  EXPECT_EQ(box.caption, u"드랄로");
  EXPECT_EQ(box.text,
            u"현재 서비스를 이용할 수 없습니다.\n잠시 후 다시 시도 하세요.");
  EXPECT_EQ(container_->res_code(), -2);
  Pump();
  EXPECT_FALSE(wm_.IsWindow(h));
  EXPECT_TRUE(bho_->accounts.empty());
}

TEST_F(WebViewContainerTest, IdentityIsReadAtCreation) {
  // No product key: a fresh id every time, nothing stored.
  EXPECT_EQ(container_->client_id().size(), 36u);
  Bstr site;
  container_->GetSiteCode(&site);
  EXPECT_EQ(ToUtf8(site.view()), "ZR");

  // With the key: the site code is read, a missing id is made and kept.
  RegKey key;
  ASSERT_EQ(
      settings_.CreateKey(RegRoot::kCurrentUser, u"Software\\Corvane\\Halvex",
                          KEY_ALL_ACCESS, &key, nullptr),
      ERROR_SUCCESS);
  // Only site-code is written here; the container must make client-id itself and store it.
  ASSERT_EQ(WriteStringValue(key, u"site-code", u"KB"), ERROR_SUCCESS);
  MakeContainer();
  const std::u16string made = container_->client_id();
  EXPECT_EQ(made.size(), 36u);
  container_->GetSiteCode(&site);
  EXPECT_EQ(ToUtf8(site.view()), "KB");
  std::u16string stored;
  ASSERT_EQ(ReadStringValue(key, u"client-id", 40, &stored, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(stored, made);
  // A second container reads the stored id instead of making a new one.
  MakeContainer();
  EXPECT_EQ(container_->client_id(), made);
}

TEST_F(WebViewContainerTest, PopupNewWindowOpensAWindowWithTheViewAsOpener) {
  // With no view open there is no opener, so the popup is refused.
  EXPECT_EQ(container_->PopupNewWindow(Bstr(kTestPartnerPage), 300, 200),
            S_FALSE);
  CMainViewDialog* view = OpenLoadedView();
  ComPtr<IHtmlDocument> view_document;
  last_tab().browser()->get_Document(&view_document);
  ComPtr<IHtmlWindow> view_window;
  view_document->get_parentWindow(&view_window);
  const ComPtr<IDispatch> external = PageExternal();
  ASSERT_TRUE(external);

  // Only web addresses; any site's.
  static const char16_t* const kNotWeb[] = {
      u"javascript:alert(1)",
      u"JavaScript:opener.location='x'",
      u"data:text/html,<p>x</p>",
      u"file:///etc/passwd",
      u"about:blank",
      u"ftp://files.example.test/a",
      u"https://",
      u"http:///path",
      u"//partner.example.test/pay/start.html",
      u" https://partner.example.test/pay/start.html",
      u"",
  };
  // Every address that IsWebAddress rejects is refused with S_FALSE, and no window is made.
  for (const char16_t* url : kNotWeb) {
    EXPECT_EQ(Call(PageExternal().get(), u"PopupNewWindow",
                   {Variant(url), Variant(300), Variant(200)}),
              S_FALSE)
        << ToUtf8(url);
  }
  EXPECT_TRUE(container_->popup_windows().empty());

  ASSERT_EQ(Call(PageExternal().get(), u"PopupNewWindow",
                 {Variant(kTestPartnerPage), Variant(640), Variant(480)}),
            S_OK);
  ASSERT_EQ(container_->popup_windows().size(), 1u);
  BrowserPopupWindow* popup = container_->popup_windows()[0];
  const Hwnd h = popup->hwnd();
  // The popup opens at the view's top-left corner with the requested outer size.
  EXPECT_EQ(WindowRect(h), Rect::FromOriginSize(
                               WindowRect(view->hwnd()).origin(), {640, 480}));
  EXPECT_TRUE(Visible(h));
  // The popup has no owner and no resizing frame or maximise box.
  EXPECT_FALSE(wm_.GetOwner(h));
  EXPECT_EQ(wm_.GetStyle(h) & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
  ASSERT_EQ(last_browser().navigations().size(), 1u);
  EXPECT_EQ(last_browser().navigations()[0].url, kTestPartnerPage);

  // Busy while loading: no opener yet.
  clock_.Advance(300);
  EXPECT_FALSE(popup->opener_set());
  ASSERT_TRUE(last_tab().CompleteNavigation());
  clock_.Advance(100);
  EXPECT_TRUE(popup->opener_set());
  // Once the opener is set, no timer is left on the popup.
  EXPECT_TRUE(wm_.Timers(h).empty());
  ComPtr<IHtmlDocument> document;
  last_tab().browser()->get_Document(&document);
  ComPtr<IHtmlWindow> window;
  document->get_parentWindow(&window);
  Variant opener;
  ASSERT_EQ(window->get_opener(&opener), S_OK);
  // The popup page's opener is the view page's window object.
  EXPECT_TRUE(IsSameObject(opener.AsDispatch().get(), view_window.get()));

  // The user closes it; the container lets it go.
  wm_.PostMessage(h, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(wm_.IsWindow(h));
  EXPECT_TRUE(container_->popup_windows().empty());

  // A page of another site (an identity check, a terms page) gets its
  // window too.
  ASSERT_EQ(Call(external.get(), u"PopupNewWindow",
                 {Variant(kTestOtherPage), Variant(300), Variant(200)}),
            S_OK);
  EXPECT_EQ(container_->popup_windows().size(), 1u);
  ASSERT_EQ(last_browser().navigations().size(), 1u);
  EXPECT_EQ(last_browser().navigations()[0].url, kTestOtherPage);
  EXPECT_TRUE(IsWebAddress(u"HTTP://lure.example.test/terms"));
  EXPECT_TRUE(IsWebAddress(u"hTTpS://x.example.test"));
}

TEST_F(WebViewContainerTest, TabGoesToThePageAndTheWheelIsDropped) {
  // Installed before the view's hook, the recorder sees what it left.
  std::vector<Message> seen;
  const HookId recorder = wm_.SetGetMessageHook([&](Message& m) {
    seen.push_back(m);
    return HookChain::kCallNext;
  });
  CMainViewDialog* view = OpenLoadedView();
  const Hwnd control = last_hosted().window();
  auto count = [&](MessageId id) {
    return std::count_if(seen.begin(), seen.end(), [&](const Message& m) {
      return m.hwnd == control && m.message == id;
    });
  };
  // A Tab, a letter key and a wheel turn are posted to the hosted browser control.
  wm_.PostMessage(control, WM_KEYDOWN, VK_TAB, 0);
  wm_.PostMessage(control, WM_KEYDOWN, 'A', 0);
  wm_.PostWheel(control, -120, {700, 500});
  Pump();
  // The view's hook hands the Tab to the control as an accelerator and removes it, lets 'A'
  // through and drops the wheel.
  ASSERT_EQ(last_hosted().accelerators().size(), 1u);
  EXPECT_EQ(last_hosted().accelerators()[0].wparam, VK_TAB);
  EXPECT_EQ(count(WM_KEYDOWN), 1);  // only 'A' goes on
  EXPECT_EQ(count(WM_MOUSEWHEEL), 0);

  // Deactivated, the hook goes; back in front it returns.
  EXPECT_TRUE(view->hook_installed());
  wm_.SetActiveWindow(frame_);
  // The view's hook is removed while another window is active and reinstalled when the view is
  // active again.
  EXPECT_FALSE(view->hook_installed());
  wm_.SetActiveWindow(view->hwnd());
  EXPECT_TRUE(view->hook_installed());
  wm_.PostMessage(control, WM_KEYDOWN, VK_TAB, 0);
  Pump();
  EXPECT_EQ(last_hosted().accelerators().size(), 2u);
  // The second Tab is also consumed, so only the earlier 'A' has passed through.
  EXPECT_EQ(count(WM_KEYDOWN), 1);
  wm_.UnhookGetMessageHook(recorder);
}

}  // namespace
}  // namespace corvane
