// A small reader of RTF documents (the update's release notes): the text
// with its bold and italic runs, nothing else of the formatting.
//
// Understood: groups, \par and \line (line breaks), \tab, \b and \i (with
// their 0 forms) and \plain, \uN with \ucN fallback skipping, \'hh bytes in
// the document's code page (\ansicpg, or the charset of the current font
// from the font table, e.g. 949 for Korean), the escaped \\ \{ \}, and the
// destinations that hold no text (font and colour tables, style sheet,
// document info, pictures, every \* group), which are skipped.
#ifndef UPDATER_RTF_READER_H_
#define UPDATER_RTF_READER_H_

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct RtfRun {
  std::u16string text;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const RtfRun&, const RtfRun&) = default;
};

struct RtfDocument {
  // Consecutive runs differ in bold or italic; line breaks are "\n".
  std::vector<RtfRun> runs;
  std::u16string PlainText() const;
};

// Reads data into *out. False when data is not RTF (does not begin with
// "{\rtf"); a damaged document gives what could be read.
bool ReadRtf(std::string_view data, RtfDocument* out);

}  // namespace corvane

#endif  // UPDATER_RTF_READER_H_
