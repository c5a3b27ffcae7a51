// E2eTest: a GoogleTest fixture base for end-to-end tests. The harness
// (e2e_harness.h, with both built add-ons registered) starts once per test
// suite and ends after its last test; every test skips when Chromium is
// not installed and fails when the harness could not start.
//
// Tests open their own tabs (harness().OpenTab) and close them
// (harness().CloseTab), so one test's pages do not meet another's.
//
// Threads: the test's thread.
#ifndef E2E_SUPPORT_E2E_TEST_H_
#define E2E_SUPPORT_E2E_TEST_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/support/e2e_harness.h"

namespace corvane {

class E2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartHarness(E2eOptions()); }
  // Starts the suite's harness with `options` and the built add-ons (a
  // suite that wants other options calls it from its own SetUpTestSuite).
  static void StartHarness(E2eOptions options) {
    if (!ChromiumAvailable()) return;
    options.addon_libraries = BuiltAddonLibraries();
    Shared() = E2eHarness::Start(options, &StartError());
  }
  static void TearDownTestSuite() { Shared().reset(); }

  void SetUp() override {
    if (!ChromiumAvailable()) GTEST_SKIP() << kE2eChromium << " is missing";
    ASSERT_NE(Shared(), nullptr) << "harness: " << StartError();
  }

  static E2eHarness& harness() { return *Shared(); }
  static Clock& clock() { return Shared()->clock(); }

 private:
  static std::unique_ptr<E2eHarness>& Shared() {
    static std::unique_ptr<E2eHarness> harness;
    return harness;
  }
  static std::string& StartError() {
    static std::string error;
    return error;
  }
};

}  // namespace corvane

#endif  // E2E_SUPPORT_E2E_TEST_H_
