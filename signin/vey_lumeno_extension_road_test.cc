// The toolbar button in front of a real sign-in add-on object: the tab's
// object is found through the window registry it enters at SetSite, and
// leaves at Deinitialize.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/memory/network/memory_network.h"
#include "signin/vey_lumeno_bho_test_support.h"
#include "signin/vey_lumeno_extension.h"
#include "signin/vey_lumeno_extension_test_support.h"

namespace corvane {
namespace {

using panel_test::FakeButtonSite;
using vey_test::SigninTab;

constexpr char16_t kUnlistedPage[] = u"https://www.unlisted-shop.example.test/";

class ExtensionRoadTest : public ::testing::Test {
 protected:
  ExtensionRoadTest() {
    t_.tab.AddPage(kUnlistedPage, "<html><body><p>shop</p></body></html>");
    WindowId tab_window = 0;
    t_.tab.browser()->get_TabWindow(&tab_window);
    // The fake site reports the tab window the browser gives, so the button's registry key is the
    // window the real add-on object is found under.
    site_->shell_browser->window = tab_window;
    button_ = MakeComObject<CVeyLumenoExtension>(t_.window_registry,
                                                 t_.desktop.boxes());
  }

  const std::vector<MemoryMessageBoxes::Record>& Boxes() {
    return t_.desktop.boxes().shown();
  }
  HRESULT Press() { return button_->Exec(nullptr, 0, 0, nullptr, nullptr); }

  MemoryNetwork network_;
  // SigninTab is given network_ by reference; declared after it, the tab is built after the
  // network and destroyed before it.
  SigninTab t_{network_, "https://dralo.example.test"};
  ComPtr<FakeButtonSite> site_ = MakeComObject<FakeButtonSite>();
  ComPtr<CVeyLumenoExtension> button_;
};

TEST_F(ExtensionRoadTest, PressOnAnUnlistedSiteReachesExecOfTheTab) {
  ASSERT_EQ(t_.bho->SetSite(t_.tab.browser().get()), S_OK);
  ASSERT_EQ(button_->SetSite(site_->GetUnknown()), S_OK);
  ASSERT_TRUE(t_.tab.Load(kUnlistedPage));

  EXPECT_EQ(Press(), S_OK);
  ASSERT_EQ(Boxes().size(), 1u);
  // This text is the add-on object's own answer to Exec(0), so the button reached the object
  // rather than showing its disabled text.
  EXPECT_EQ(Boxes()[0].request.text, u"준비중인 사이트 입니다.");
  EXPECT_EQ(Boxes()[0].request.caption, u"루메노");
}

TEST_F(ExtensionRoadTest, PressAfterDeinitializeTellsHowToSwitchOn) {
  ASSERT_EQ(t_.bho->SetSite(t_.tab.browser().get()), S_OK);
  ASSERT_EQ(button_->SetSite(site_->GetUnknown()), S_OK);
  // Deinitialize takes the object out of the registry, so the press below finds no add-on for the
  // window.
  ASSERT_EQ(t_.bho->Deinitialize(), S_OK);

  EXPECT_EQ(Press(), S_OK);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].request.text, kExtensionDisabledText);
  EXPECT_EQ(Boxes()[0].request.icon, MessageBoxIcon::kWarning);
  // The owner is the tab window the fake site reported, converted to Hwnd.
  EXPECT_EQ(Boxes()[0].request.owner,
            (Hwnd{static_cast<uint64_t>(site_->shell_browser->window)}));
}

}  // namespace
}  // namespace corvane
