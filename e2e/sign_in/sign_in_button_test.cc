// The sign-in add-on's toolbar button in a real Chromium: pressed for a tab
// (the browser host's --button), it opens the sign-in service for the tab
// as the page's start icon does, and the road goes on to the submit.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <string>

#include "browser/devtools/page_commands.h"
#include "e2e/sign_in/sign_in_steps.h"
#include "e2e/support/e2e_test.h"
#include "e2e/support/page_probe.h"

namespace corvane {
namespace {

class SignInButtonTest : public E2eTest {
 protected:
  // Presses the button whose text contains `text` for `tab`; its result.
  HRESULT Press(HostTab& tab, const std::u16string& text) {
    auto pressed = std::make_shared<std::promise<HRESULT>>();
    std::future<HRESULT> result = pressed->get_future();
    tab.PressToolbarButton(text,
                           [pressed](HRESULT hr) { pressed->set_value(hr); });
    return result.get();
  }
};

TEST_F(SignInButtonTest, PressingTheButtonOpensTheServiceForTheTab) {
  std::string error;
  auto tab = harness().OpenTab(E2eHarness::DemoUrl("login.example.com", "/"),
                               &error, /*new_window=*/true);
  ASSERT_NE(tab, nullptr) << error;
  const auto page = tab->page_session();
  ASSERT_EQ(WaitForStartIcon(harness(), page), "");

  // No button has this text.
  EXPECT_EQ(Press(*tab, u"no such button"), E_FAIL);
  // The add-on's button, by a part of its text.
  ASSERT_EQ(Press(*tab, u"루메노"), S_OK);
  std::shared_ptr<DevToolsSession> view;
  ASSERT_EQ(WaitForWebView(harness(), &view), "");
  Json::Value codes;
  ASSERT_EQ(Evaluate(view, "document.getElementById('codes').textContent",
                     &codes, kE2eTimeoutMs),
            "");
  EXPECT_NE(codes.asString().find("ZZ20000001"), std::string::npos)
      << codes.asString();

  ASSERT_EQ(ClickSelector(view, "#confirm", clock(), kE2eTimeoutMs), "");
  std::map<std::string, std::string> posted;
  ASSERT_EQ(WaitForEcho(harness(), page, &posted), "");
  EXPECT_EQ(posted["user_id"], "gildong");
  EXPECT_EQ(WaitForTargetGone(harness().chromium(), kWebViewPage, clock(),
                              kE2eTimeoutMs),
            "");
  EXPECT_EQ(harness().CloseTab(tab), "");
}

}  // namespace
}  // namespace corvane
