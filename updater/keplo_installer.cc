/*
 * Installs a downloaded update bundle. Install copies the shared error text and keep-running flag
 * into the record, runs InstallChecked and copies both back whatever the outcome. InstallChecked
 * refuses the bundle unless its check passes and its signed version is newer than the installed
 * one, then acts on the signed kind. An archive needs the browser closed, then is extracted and
 * its version recorded. A program is launched, and any other kind finishes without installing.
 */
#include "updater/keplo_installer.h"

#include "core/identity/updater_identity.h"
#include "core/text/text_convert.h"
#include "updater/bundle_check.h"
#include "updater/bundle_launcher.h"
#include "updater/compare_versions.h"
#include "updater/keplo_ids.h"
#include "updater/keplo_rules.h"

namespace corvane {

InstallOutcome KeploInstaller::Install(
    RunValues& values, RunRecord* record,
    const std::function<AskExitAnswer()>& ask) {
  // The installation parts work on a RunRecord; the shared values are
  // copied in and back around them.
  record->last_error = values.last_error.Get();
  record->keep_running = values.keep_running.load();
  // InstallChecked may change last_error and keep_running in the record; the copy-back below makes
  // those changes visible through the shared values.
  InstallOutcome outcome = InstallChecked(values, record, ask);
  values.last_error.Set(record->last_error);
  values.keep_running = record->keep_running;
  return outcome;
}

InstallOutcome KeploInstaller::InstallChecked(
    RunValues& values, RunRecord* record,
    const std::function<AskExitAnswer()>& ask) {
  const VersionReply& reply = values.reply;
  const std::string bundle = ToUtf8(reply.bundle_name);
  const std::string work = parts_.folders->WorkFolder();
  // The bundle is checked first, so a refused bundle fails before any browser is closed or any
  // file is extracted.
  if (CheckBundle(*parts_.files, work + bundle, reply, parts_.trust,
                  parts_.clock->UnixSeconds(), record) != BundleCheck::kValid) {
    return {false, kTextUpdateFailed};
  }
  // The signed version must still be newer than the installed one.
  if (CompareVersions(values.installed_version, reply.server_version) != -1) {
    record->last_error = "offered_version_not_newer";
    return {false, kTextUpdateFailed};
  }
  const BundleKind kind = BundleKindOf(reply.bundle_kind);

  switch (kind) {
    case BundleKind::kZip: {
      record->result_code = kResultClosingBrowser;
      // The extraction is shared by the direct path and the retry loop, and the installed version
      // is written only after the extraction succeeds.
      auto extract = [&] {
        if (!parts_.extractor->ExtractBundle(reply.bundle_name, record,
                                             reply.server_version)) {
          return false;
        }
        WriteUpdaterInstalledVersion(*parts_.store,
                                     ToWide(reply.server_version));
        return true;
      };
      if (parts_.closer->CloseBrowser(record)) {
        record->result_code = kResultInstalling;
        if (extract()) return {true, 0};
        return {false, kTextUpdateFailed};
      }
      // The browser did not close, so the retry dialog decides; giving up is reported as
      // cancelled, not failed.
      if (AskExitLoop(ask, extract, record)) return {true, 0};
      return {false, kTextUpdateCancelled};
    }
    case BundleKind::kExe:
      record->result_code = kResultInstalling;
      if (RunBundleProgram(reply.bundle_name, *parts_.files, *parts_.processes,
                           *parts_.folders, *parts_.view)) {
        return {true, 0};
      }
      return {false, kTextUpdateFailed};
    case BundleKind::kOther:
      break;
  }
  // BundleKind::kOther ends up here and counts as finished.
  return {true, 0};
}

}  // namespace corvane
