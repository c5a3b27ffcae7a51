// The updater's version reply and the RTF notes it points to. Thin on
// purpose: the public reading functions only.
#include "fuzz/fuzz_parts.h"
#include "fuzz/fuzz_target.h"
#include "updater/rtf_reader.h"
#include "updater/version_reply.h"

CORVANE_FUZZ_TARGET(version_reply) {
  const auto parts = corvane::FuzzParts<2>(data, size);
  corvane::VersionReply reply;
  corvane::ReadVersionReply(parts[0], &reply);
  corvane::RtfDocument notes;
  corvane::ReadRtf(parts[1], &notes);
  notes.PlainText();
  return 0;
}
