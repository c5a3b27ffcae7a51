// The sign-in toast in a real Chromium: the service's toast page in its own
// window at the bottom-right corner of the screen's work area when the
// login inputs of a known site are found, and "skip for a day" keeping it
// away on the next visit. A test binary of its own: the skip time stays in
// the user hive for the rest of the run.
#include <gtest/gtest.h>

#include <string>

#include "browser/devtools/page_commands.h"
#include "e2e/sign_in/sign_in_steps.h"
#include "e2e/support/e2e_test.h"
#include "e2e/support/page_probe.h"

namespace corvane {
namespace {

// The toast's size and its margin from the work area's edges (the
// defaults; the demo channel list sets neither).
constexpr int kToastSize = 280;
constexpr int kToastMargin = 2;

class SignInToastTest : public E2eTest {};

// Whether any page target's address contains one of the parts.
std::string FindTarget(E2eHarness& harness,
                       std::initializer_list<const char*> parts,
                       std::string* found) {
  const DevToolsReply reply = harness.chromium().browser_session()->Call(
      "Target.getTargets", Json::Value(Json::objectValue));
  if (!reply.ok()) return reply.error().ToString();
  found->clear();
  for (const Json::Value& info : reply.result()["targetInfos"]) {
    const std::string url = info["url"].asString();
    for (const char* part : parts) {
      if (url.find(part) != std::string::npos) *found = url;
    }
  }
  return "";
}

TEST_F(SignInToastTest, ToastInTheCornerAndSkippedForADay) {
  std::string error;
  auto tab = harness().OpenTab(E2eHarness::DemoUrl("login.example.com", "/"),
                               &error, /*new_window=*/true);
  ASSERT_NE(tab, nullptr) << error;
  const auto page = tab->page_session();

  // The toast names the site, and shows once its delay is over.
  auto toast =
      WaitForTargetSession(harness().chromium(), kToastPage, TargetKind::kPage,
                           clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(toast, nullptr) << error;
  EXPECT_EQ(WaitForCondition(toast,
                             "document.getElementById('site').textContent"
                             " === 'login.example.com'",
                             clock(), kE2eTimeoutMs),
            "");
  // Shown after its delay: the window gets the toast's place, and its page
  // the toast's size.
  const std::string size = std::to_string(kToastSize);
  Json::Value shown;
  ASSERT_EQ(Evaluate(toast,
                     "new Promise(resolve => {"
                     " const fits = () => innerWidth === " +
                         size + " && innerHeight === " + size +
                         " && (resolve(true), true);"
                         " if (!fits()) addEventListener('resize', fits);"
                         "})",
                     &shown, kE2eTimeoutMs),
            "");

  // Its window: the bottom-right corner of the work area, inside the
  // margin.
  Json::Value area;
  ASSERT_EQ(Evaluate(page,
                     "[screen.availLeft, screen.availTop,"
                     " screen.availLeft + screen.availWidth,"
                     " screen.availTop + screen.availHeight]",
                     &area, kE2eTimeoutMs),
            "");
  Json::Value which(Json::objectValue);
  which["targetId"] = toast->target_id();
  const DevToolsReply window = harness().chromium().browser_session()->Call(
      "Browser.getWindowForTarget", which);
  ASSERT_TRUE(window.ok()) << window.error().ToString();
  const Json::Value& bounds = window.result()["bounds"];
  EXPECT_EQ(bounds["left"].asInt() + bounds["width"].asInt(),
            area[2].asInt() - kToastMargin);
  EXPECT_EQ(bounds["top"].asInt() + bounds["height"].asInt(),
            area[3].asInt() - kToastMargin);
  EXPECT_EQ(bounds["width"].asInt(), kToastSize);
  EXPECT_EQ(bounds["height"].asInt(), kToastSize);
  EXPECT_EQ(bounds["windowState"].asString(), "normal");
  ASSERT_EQ(SaveScreenshot(toast, "sign_in_toast", kE2eTimeoutMs), "");

  // "Skip for a day": ToastPopupSkipMinute(1440), then the toast closes.
  const int64_t minutes_before = clock().UnixSeconds() / 60;
  ASSERT_EQ(ClickSelector(toast, "#skip", clock(), kE2eTimeoutMs), "");
  ASSERT_EQ(WaitForTargetGone(harness().chromium(), kToastPage, clock(),
                              kE2eTimeoutMs),
            "");
  const int64_t minutes_after = clock().UnixSeconds() / 60;
  const int64_t skip = ToastSkipMinutes(harness());
  EXPECT_GE(skip, minutes_before + 1440);
  EXPECT_LE(skip, minutes_after + 1440);
  ASSERT_EQ(harness().CloseTab(tab), "");

  // The next visit (a new tab, so a new add-on object that has not toasted
  // this site yet) finds the inputs and shows the icon, but no toast. The
  // toast would have been asked for right after the icon was placed: once
  // a later call of the page (the icon's close control) has been handled,
  // its window would be there.
  tab = harness().OpenTab(E2eHarness::DemoUrl("login.example.com", "/"), &error,
                          /*new_window=*/true);
  ASSERT_NE(tab, nullptr) << error;
  ASSERT_EQ(WaitForStartIcon(harness(), tab->page_session()), "");
  const size_t closed = CountStatEvents(harness(), "ZZ20000001", "2");
  ASSERT_EQ(
      ClickSelector(tab->page_session(), kIconClose, clock(), kE2eTimeoutMs),
      "");
  ASSERT_EQ(harness().WaitForStat(
                [&](const StatRow&) {
                  return CountStatEvents(harness(), "ZZ20000001", "2") > closed;
                },
                kE2eTimeoutMs),
            "");
  std::string found;
  ASSERT_EQ(FindTarget(harness(), {kToastPage, "#corvane-window-"}, &found),
            "");
  EXPECT_EQ(found, "");
  EXPECT_EQ(harness().CloseTab(tab), "");
}

}  // namespace
}  // namespace corvane
