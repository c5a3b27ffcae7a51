// The update notes in RTF alone.
#include "fuzz/fuzz_target.h"
#include "updater/rtf_reader.h"

CORVANE_FUZZ_TARGET(rtf_notes) {
  corvane::RtfDocument notes;
  corvane::ReadRtf(corvane::FuzzText(data, size), &notes);
  notes.PlainText();
  return 0;
}
