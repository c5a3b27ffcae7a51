/*
 * Unit tests of the toolbar button against fake sites and a recording add-on. A press with a
 * registered add-on becomes Exec(0) on it, whatever the Exec arguments. A press without one shows
 * the disabled box owned by the tab window. Each way a siting can fail clears the tab window and
 * the command target, and the site can be read back and withdrawn.
 */
#include "signin/vey_lumeno_extension.h"

#include <string>

#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/window_model/memory_window_system.h"
#include "signin/floating_panel_test_support.h"
#include "signin/vey_lumeno_extension_test_support.h"

namespace corvane {
namespace {

using panel_test::ExecRecordingAddon;
using panel_test::FakeButtonSite;
using panel_test::PlainSite;

// Equal to the fake shell browser's default window, so a good siting with site_ gives the button
// this window.
constexpr WindowId kTabWindow = panel_test::kFakeTabWindow;

class VeyLumenoExtensionTest : public ::testing::Test {
 protected:
  ComPtr<CVeyLumenoExtension> MakeButton() {
    return MakeComObject<CVeyLumenoExtension>(registry_, desktop_.boxes());
  }
  const std::vector<MemoryMessageBoxes::Record>& Boxes() {
    return desktop_.boxes().shown();
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  WindowRegistry registry_;
  ComPtr<FakeButtonSite> site_ = MakeComObject<FakeButtonSite>();
  ComPtr<ExecRecordingAddon> addon_ = MakeComObject<ExecRecordingAddon>();
};

TEST_F(VeyLumenoExtensionTest, PressOpensTheServiceThroughTheTabsAddOn) {
  ComPtr<CVeyLumenoExtension> button = MakeButton();
  ASSERT_EQ(button->SetSite(site_->GetUnknown()), S_OK);
  EXPECT_EQ(button->tab_window(), kTabWindow);
  EXPECT_TRUE(button->has_command_target());
  // Registered after siting: the button looks the window up at each press, not at SetSite.
  registry_.Register(kTabWindow, ComPtr<IVeyLumenoBho>(addon_.get()));

  Variant in(int32_t{5}), out;
  const Guid group = MakeGuid("01234567-89AB-CDEF-0123-456789ABCDEF");
  // Group, id 17, options 2 and the input Variant are all ignored; both presses reach the add-on
  // as Exec(0), giving {0, 0}.
  EXPECT_EQ(button->Exec(&group, 17, 2, &in, &out), S_OK);
  EXPECT_EQ(button->Exec(nullptr, 0, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(addon_->execs, (std::vector<intptr_t>{0, 0}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(VeyLumenoExtensionTest, TabWithoutAddOnGetsTheMessageBox) {
  ComPtr<CVeyLumenoExtension> button = MakeButton();
  ASSERT_EQ(button->SetSite(site_->GetUnknown()), S_OK);
  // The add-on object was there and has been deinitialised.
  registry_.Register(kTabWindow, ComPtr<IVeyLumenoBho>(addon_.get()));
  // Leaves the registry as after Deinitialize, so the lookup at the press finds nothing.
  registry_.Unregister(kTabWindow, addon_.get());

  EXPECT_EQ(button->Exec(nullptr, 0, 0, nullptr, nullptr), S_OK);
  EXPECT_TRUE(addon_->execs.empty());
  ASSERT_EQ(Boxes().size(), 1u);
  const MessageBoxRequest& box = Boxes()[0].request;
  EXPECT_EQ(box.owner, (Hwnd{kTabWindow}));
  EXPECT_EQ(box.caption, u"루메노");
  // Compared as UTF-8 so the expected text is spelled out apart from kExtensionDisabledText.
  EXPECT_EQ(ToUtf8(box.text),
            "프로그램이 비활성화 상태 입니다.\r\n"
            "[추가기능관리] -> [도구 모음 및 확장 프로그램] 목록에서\r\n"
            "[루메노(할벡스) BHO]를 [사용함]으로 변경해 주세요.");
  EXPECT_EQ(box.icon, MessageBoxIcon::kWarning);
  EXPECT_EQ(box.buttons, MessageBoxButtons::kOk);
}

TEST_F(VeyLumenoExtensionTest, FailedSitingLeavesNoTabWindow) {
  static const struct {
    const char* label;
    bool plain_site;
    bool no_shell_browser;
    bool window_fails;
    bool no_command_target;
  } kCases[] = {
      {"no service provider", true, false, false, false},
      {"no shell browser service", false, true, false, false},
      {"no shell browser window", false, false, true, false},
      {"no command target", false, false, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Each case uses its own site and button so a flag set for one case does not carry into the
    // next.
    auto site = MakeComObject<FakeButtonSite>();
    site->no_shell_browser = c.no_shell_browser;
    site->shell_browser->fail = c.window_fails;
    site->no_command_target = c.no_command_target;
    auto plain = MakeComObject<PlainSite>();
    IUnknown* given = c.plain_site ? plain->GetUnknown() : site->GetUnknown();

    ComPtr<CVeyLumenoExtension> button = MakeButton();
    // A good siting first: a failed one must not keep its window.
    ASSERT_EQ(button->SetSite(site_->GetUnknown()), S_OK);
    // The failing site replaces a good one; tab_window_ is reset to 0 and the command target
    // dropped before the failing step is tried.
    EXPECT_EQ(button->SetSite(given), S_FALSE);
    EXPECT_EQ(button->tab_window(), 0u);
    EXPECT_FALSE(button->has_command_target());

    registry_.Register(kTabWindow, ComPtr<IVeyLumenoBho>(addon_.get()));
    const size_t boxes_before = Boxes().size();
    EXPECT_EQ(button->Exec(nullptr, 0, 0, nullptr, nullptr), S_OK);
    EXPECT_TRUE(addon_->execs.empty());
    // An add-on registered under 0x4100 is not found, since the lookup is for window 0, so the
    // press shows the box instead.
    EXPECT_EQ(Boxes().size(), boxes_before + 1);
    // Clears the registration so the next case registers the same window afresh.
    registry_.Unregister(kTabWindow);
  }
}

TEST_F(VeyLumenoExtensionTest, SiteIsKeptAndWithdrawn) {
  ComPtr<CVeyLumenoExtension> button = MakeButton();
  ComPtr<IUnknown> got;
  // Before any siting there is no site: E_FAIL with *out set to null.
  EXPECT_EQ(button->GetSite(IUnknown::kIid, got.ReleaseAndGetAddressOf()),
            E_FAIL);
  EXPECT_FALSE(got);
  EXPECT_EQ(button->GetSite(IUnknown::kIid, nullptr), E_POINTER);

  ASSERT_EQ(button->SetSite(site_->GetUnknown()), S_OK);
  EXPECT_EQ(button->GetSite(IUnknown::kIid, got.ReleaseAndGetAddressOf()),
            S_OK);
  // The site is handed back as the same object, compared by identity.
  EXPECT_TRUE(IsSameObject(got.get(), site_->GetUnknown()));

  EXPECT_EQ(button->SetSite(nullptr), S_OK);
  EXPECT_FALSE(button->has_command_target());
  EXPECT_EQ(button->GetSite(IUnknown::kIid, got.ReleaseAndGetAddressOf()),
            E_FAIL);
}

TEST_F(VeyLumenoExtensionTest, InterfacesAndStatus) {
  ComPtr<CVeyLumenoExtension> button = MakeButton();
  EXPECT_TRUE(button.As<IVeyLumenoExtension>());
  EXPECT_TRUE(button.As<IDispatch>());
  EXPECT_TRUE(button.As<IObjectWithSite>());
  EXPECT_TRUE(button.As<IOleCommandTarget>());
  EXPECT_EQ(IVeyLumenoExtension::kIid,
            MakeGuid("B5C8E2D4-1F7A-4B39-8E64-3D9A2C6F1B87"));

  DISPID id = 0;
  // Exec is a name of the add-on's interface, not the button's; the button's dispatch knows no
  // names at all.
  EXPECT_EQ(button->GetIDsOfNames(u"Exec", &id), DISP_E_UNKNOWNNAME);
  OleCommand commands[2] = {{1, 0}, {2, 0}};
  // QueryStatus leaves the flags of every command as given.
  EXPECT_EQ(button->QueryStatus(nullptr, commands), S_OK);
  EXPECT_EQ(commands[0].flags, 0u);
  EXPECT_EQ(commands[1].flags, 0u);
}

}  // namespace
}  // namespace corvane
