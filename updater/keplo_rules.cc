/*
 * Holds the update run's pure decision functions. They check a version reply, plan retries after
 * failed downloads, turn byte counts into a progress position, pick the suffix for the dots
 * animation and map the signed kind to an install method.
 */
#include "updater/keplo_rules.h"

#include "core/crypto/update_signature.h"
#include "updater/compare_versions.h"
#include "updater/keplo_ids.h"

namespace corvane {
namespace {

bool StartsWithHttp(std::string_view url) { return url.substr(0, 4) == "http"; }

}  // namespace

VersionOutcome DecideVersionResult(std::string_view installed_version,
                                   const VersionReply& reply) {
  switch (CompareVersions(installed_version, reply.server_version)) {
    case -1:
      break;
    case kVersionMalformed:
      // A malformed comparison blames the offered version when the installed one parses.
      return {VersionDecision::kStop, ParseVersion(installed_version)
                                          ? "offered_version_malformed"
                                          : "installed_version_malformed"};
    default:  // the same version, or an older one: never installed
      return {VersionDecision::kStop, "already updated"};
  }
  if (reply.download_url.empty()) {
    return {VersionDecision::kStop, "data url is null"};
  }
  if (!StartsWithHttp(reply.download_url)) {
    return {VersionDecision::kStop, "data url is not http"};
  }
  if (reply.bundle_name.empty()) {
    return {VersionDecision::kStop, "data file name is null"};
  }
  // A forced update never fetches notes, so the info URL is not checked.
  if (reply.forced_update) return {VersionDecision::kForced, {}};
  if (reply.info_url.empty()) {
    return {VersionDecision::kStop, "doc url is null"};
  }
  if (!StartsWithHttp(reply.info_url)) {
    return {VersionDecision::kStop, "doc url is not http"};
  }
  return {VersionDecision::kFetchNotes, {}};
}

RetryStep DecideRetry(int failures, std::string_view prefix) {
  RetryStep step;
  // Traced with failures 1, 2, 3 and 4: retry, then fallback plus retry, then retry, then no retry
  // with an empty last_event.
  step.use_fallback = failures == kFallbackFromFailure;
  step.retry = failures < kDownloadAttempts;
  if (step.retry)
    step.last_event = std::string(prefix) + std::to_string(failures);
  return step;
}

int64_t ProgressPosition(uint64_t received, uint64_t expected) {
  if (expected == 0) return -1;
  // The product of two 64-bit values fits in 128 bits.
  unsigned __int128 total =
      static_cast<unsigned __int128>(received) * 45 / expected;
  if (total > static_cast<unsigned __int128>(INT64_MAX)) return INT64_MAX;
  return static_cast<int64_t>(total);
}

std::string_view DotsSuffix(int n) {
  static constexpr std::string_view kDots[] = {"", ".", "..", "...", "...."};
  int i = n % 5;
  // C++ `%` keeps the sign of n, so n = -1 gives -1, shifted to 4, which is "....".
  if (i < 0) i += 5;
  return kDots[i];
}

BundleKind BundleKindOf(std::string_view signed_kind) {
  if (signed_kind == kUpdateKindArchive) return BundleKind::kZip;
  if (signed_kind == kUpdateKindProgram) return BundleKind::kExe;
  // An empty or unknown kind installs nothing.
  return BundleKind::kOther;
}

}  // namespace corvane
