// The update run's small decisions as pure functions: what the dialog does
// with a version reply, a failed download, a progress message and a dots
// tick. The dialog (keplo_dialog.h) applies them.
#ifndef UPDATER_KEPLO_RULES_H_
#define UPDATER_KEPLO_RULES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "updater/version_reply.h"

namespace corvane {

// What follows a successful version query.
enum class VersionDecision {
  kStop,        // no update, or the reply's values are unusable
  kForced,      // show the progress layout and download
  kFetchNotes,  // download the release notes, then ask
};

struct VersionOutcome {
  VersionDecision decision = VersionDecision::kStop;
  std::string last_error;  // set for kStop; empty otherwise
};

// Compares the versions and checks the reply's values in the run's order:
// "installed_version_malformed" or "offered_version_malformed" (see
// compare_versions.h); "already updated" (the same or an older offer); "data
// url is null", "data url is not http", "data file name is null"; then (not
// forced) "doc url is null", "doc url is not http". The "http" test is
// case-sensitive on the first four characters.
VersionOutcome DecideVersionResult(std::string_view installed_version,
                                   const VersionReply& reply);

// What follows a failed release-notes or bundle download.
struct RetryStep {
  bool use_fallback = false;  // switch the address to the fallback now
  bool retry = false;         // download again after the retry period
  std::string last_event;     // "<prefix><failures>" when retrying
};

// failures: the failures so far, this one included (1-based). The address
// switches to the fallback at the second failure; there are four
// downloads at most. prefix: "_DTry_" or "_BTry_".
RetryStep DecideRetry(int failures, std::string_view prefix);

// The progress bar position for received of expected bytes:
// received * 45 / expected, unsigned, the product without overflow, the
// quotient truncated; -1 when expected is 0 (the position stays).
int64_t ProgressPosition(uint64_t received, uint64_t expected);

// The dots after the status text at dots counter n: "", ".", "..", "...",
// "...." for n mod 5.
std::string_view DotsSuffix(int n);

// How a downloaded bundle is installed, from the signed reply's "kind:"
// (never from its address, which may be a fallback with another ending).
enum class BundleKind {
  kZip,    // extract over the installation folder after closing browsers
  kExe,    // launch the program
  kOther,  // install nothing (no kind this updater knows)
};
BundleKind BundleKindOf(std::string_view signed_kind);

}  // namespace corvane

#endif  // UPDATER_KEPLO_RULES_H_
