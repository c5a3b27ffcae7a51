/*
 * Implements the shared sign-in steps as waits on page conditions and DevTools targets, each
 * returning an error text that is empty on success, so a test can assert it equals "".
 * WaitForWebView runs three waits in order and stops at the first failure: the target exists, its
 * confirm button is enabled, and its width reaches 320. WaitForEcho reads the echo page's table
 * into a map. The statistics helpers filter the harness store's rows by channel code and event
 * type.
 */
#include "e2e/sign_in/sign_in_steps.h"

#include <vector>

#include "browser/devtools/page_commands.h"
#include "e2e/support/page_probe.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"
#include "signin/signin_settings.h"

namespace corvane {

std::string WaitForStartIcon(E2eHarness& harness,
                             const std::shared_ptr<DevToolsSession>& page) {
  // The icon counts only once its inline left and top are set and its computed display is not
  // none, so an icon still being placed does not satisfy the wait.
  return WaitForCondition(
      page,
      "(() => { const b = document.getElementById('jov_start_button');"
      " return !!b && b.style.left !== '' && b.style.top !== '' &&"
      " getComputedStyle(b).display !== 'none'; })()",
      harness.clock(), kE2eTimeoutMs);
}

std::string WaitForWebView(E2eHarness& harness,
                           std::shared_ptr<DevToolsSession>* view) {
  std::string error;
  *view =
      WaitForTargetSession(harness.chromium(), kWebViewPage, TargetKind::kPage,
                           harness.clock(), kE2eTimeoutMs, &error);
  // Each failing stage adds its own prefix, so the error text shows which wait ran out.
  if (!*view) return "web view: " + error;
  error =
      WaitForCondition(*view,
                       "(() => { const b = document.getElementById('confirm');"
                       " return !!b && !b.disabled; })()",
                       harness.clock(), kE2eTimeoutMs);
  if (!error.empty()) return "web view's accounts: " + error;
  // The page then fits the window to its content (320 pixels wide): clicks
  // wait until the window has its final size.
  Json::Value fitted;
  // The promise resolves at once if the width is already 320, otherwise on the resize that reaches
  // it; if none does, Evaluate's deadline yields the error.
  error = Evaluate(*view,
                   "new Promise(resolve => {"
                   " const fits = () => innerWidth === 320 &&"
                   "  (resolve(true), true);"
                   " if (!fits()) addEventListener('resize', fits);"
                   "})",
                   &fitted, kE2eTimeoutMs);
  if (!error.empty()) return "web view's size: " + error;
  return "";
}

std::string WaitForEcho(E2eHarness& harness,
                        const std::shared_ptr<DevToolsSession>& page,
                        std::map<std::string, std::string>* fields) {
  // The form's post replaces the document: a wait that starts again in
  // each new document.
  std::string error =
      WaitForSelector(page, "#echo", true, harness.clock(), kE2eTimeoutMs);
  if (!error.empty()) return "echo page: " + error;
  Json::Value rows;
  error = Evaluate(page,
                   "[...document.querySelectorAll('#echo tr')].map(r =>"
                   " [r.cells[0].textContent, r.cells[1].textContent])",
                   &rows, kE2eTimeoutMs);
  if (!error.empty()) return "echo rows: " + error;
  // Cleared first, so no field from an earlier call lingers; a label repeated in two rows keeps
  // the later row's value.
  fields->clear();
  for (const Json::Value& row : rows) {
    (*fields)[row[0].asString()] = row[1].asString();
  }
  return "";
}

std::string WaitForStatEvent(E2eHarness& harness,
                             const std::string& channel_code,
                             const std::string& event_type) {
  const std::string error = harness.WaitForStat(
      [&](const StatRow& row) {
        return row.channel_code == channel_code && row.event_type == event_type;
      },
      kE2eTimeoutMs);
  if (!error.empty()) {
    // For example: "statistics event 3 for ZZ20000002: " followed by the harness's error.
    return "statistics event " + event_type + " for " + channel_code + ": " +
           error;
  }
  return "";
}

size_t CountStatEvents(E2eHarness& harness, const std::string& channel_code,
                       const std::string& event_type) {
  // Reads every row the store holds at this moment, without waiting; tests take a count before an
  // action, then wait until it grows.
  std::vector<StatRow> rows;
  harness.store().Stats(&rows);
  size_t count = 0;
  for (const StatRow& row : rows) {
    if (row.channel_code == channel_code && row.event_type == event_type) {
      ++count;
    }
  }
  return count;
}

uint32_t ToastSkipMinutes(E2eHarness& harness) {
  // The hives are opened just for this read, from the paths in the harness's settings.
  SqliteSettingsStore hives(harness.settings().user_hive,
                            harness.settings().machine_hive);
  return ReadSkipTime(hives);
}

}  // namespace corvane
