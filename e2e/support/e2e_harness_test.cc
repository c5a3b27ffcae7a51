// The end-to-end harness itself on real headless Chromium: the host runs
// with both add-ons registered and loaded and its version recorded, demo
// pages open in tabs with the add-ons in them, out-of-process frames are
// found by address, and a closed tab's add-ons are released while the host
// keeps working.
#include "e2e/support/e2e_harness.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "browser/devtools/page_commands.h"
#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"
#include "e2e/support/e2e_test.h"
#include "e2e/support/page_probe.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"

namespace corvane {
namespace {

class E2eHarnessTest : public E2eTest {};

TEST_F(E2eHarnessTest, BothAddonsLoadAndTheBrowserVersionIsRecorded) {
  const size_t problems_before = harness().addon_problems().size();
  std::string error;
  auto tab = harness().OpenTab(
      E2eHarness::DemoUrl("shop.example.co.kr", "/join.html"), &error);
  ASSERT_NE(tab, nullptr) << error;
  // The tab's add-ons were made and sited: both libraries are loaded and
  // nothing went wrong for this tab.
  ASSERT_EQ(harness().SyncTab(*tab), "");
  const std::vector<std::string> problems = harness().addon_problems();
  for (size_t i = problems_before; i < problems.size(); ++i) {
    ADD_FAILURE() << problems[i];
  }
  std::vector<std::string> loaded = harness().loaded_addon_libraries();
  std::vector<std::string> built = BuiltAddonLibraries();
  std::sort(loaded.begin(), loaded.end());
  std::sort(built.begin(), built.end());
  EXPECT_EQ(loaded, built);

  SqliteSettingsStore hives(harness().settings().user_hive,
                            harness().settings().machine_hive);
  RegKey key;
  ASSERT_EQ(
      hives.OpenKey(RegRoot::kLocalMachine,
                    u"SOFTWARE\\Microsoft\\Internet Explorer", KEY_READ, &key),
      ERROR_SUCCESS);
  std::u16string version;
  ASSERT_EQ(ReadStringValue(key, u"svcVersion", 64, &version, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(ToUtf8(version), harness().chromium().version());
  EXPECT_EQ(harness().CloseTab(tab), "");
}

TEST_F(E2eHarnessTest, FirstTabGetsBothAddons) {
  // The tab Chromium opens at start (where corvane-browser opens its first
  // address) is sited like any other: no add-on refused it.
  std::string error;
  auto first = harness().host().FirstTab(&error);
  ASSERT_NE(first, nullptr) << error;
  ASSERT_EQ(harness().SyncTab(*first), "");
  for (const std::string& problem : harness().addon_problems()) {
    ADD_FAILURE() << problem;
  }
}

TEST_F(E2eHarnessTest, DemoPageGetsTheFormFillStartButton) {
  std::string error;
  auto tab = harness().OpenTab(
      E2eHarness::DemoUrl("shop.example.co.kr", "/join.html"), &error);
  ASSERT_NE(tab, nullptr) << error;
  EXPECT_EQ(WaitForSelector(tab->page_session(), "#kyx_start_button", true,
                            clock(), kE2eTimeoutMs),
            "");
  Json::Value title;
  ASSERT_EQ(
      Evaluate(tab->page_session(), "document.title", &title, kE2eTimeoutMs),
      "");
  EXPECT_EQ(title.asString(), "예제 쇼핑 회원가입");
  EXPECT_EQ(harness().CloseTab(tab), "");
}

TEST_F(E2eHarnessTest, FindsAnOutOfProcessFrameByItsAddress) {
  std::string error;
  auto tab = harness().OpenTab(
      E2eHarness::DemoUrl("pay.example.com", "/join.html"), &error);
  ASSERT_NE(tab, nullptr) << error;
  // The service is another site than the demo page: its frame runs in a
  // process of its own.
  const std::string frame_url =
      harness().service_base() + "/data/site/list.json";
  Json::Value ignored;
  ASSERT_EQ(Evaluate(tab->page_session(),
                     "(() => { const f = document.createElement('iframe');"
                     " f.src = " +
                         JsString(frame_url) +
                         "; document.body.appendChild(f); return true; })()",
                     &ignored, kE2eTimeoutMs),
            "");
  auto frame =
      WaitForTargetSession(harness().chromium(), "/data/site/list.json",
                           TargetKind::kFrame, clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(frame, nullptr) << error;
  EXPECT_EQ(WaitForCondition(frame,
                             "document.body && document.body.textContent"
                             ".includes('AA00000027')",
                             clock(), kE2eTimeoutMs),
            "");
  EXPECT_EQ(harness().CloseTab(tab), "");
  EXPECT_EQ(WaitForTargetGone(harness().chromium(), "/data/site/list.json",
                              clock(), kE2eTimeoutMs),
            "");
}

TEST_F(E2eHarnessTest, HostKeepsWorkingAfterATabClosed) {
  std::string error;
  auto first = harness().OpenTab(
      E2eHarness::DemoUrl("members.example.co.kr", "/register.html"), &error);
  ASSERT_NE(first, nullptr) << error;
  ASSERT_EQ(harness().CloseTab(first), "");
  auto second = harness().OpenTab(
      E2eHarness::DemoUrl("market.example.kr", "/signup/form.html"), &error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_EQ(WaitForSelector(second->page_session(), "#kyx_start_button", true,
                            clock(), kE2eTimeoutMs),
            "");
  ASSERT_EQ(
      SaveScreenshot(second->page_session(), "harness_market", kE2eTimeoutMs),
      "");
  EXPECT_EQ(harness().CloseTab(second), "");
}

}  // namespace
}  // namespace corvane
