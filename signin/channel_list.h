// Reading the sign-in add-on's channel list: site lines that add rows to
// the site table (or replace built-in ones) and CONFIG lines that set the
// add-on's process-wide settings.
//
// Text layout: lines end at any run of CR and LF characters (no line is
// empty); fields end at any run of commas (a field is never empty, and an
// omitted field shifts the following ones forward).
//
// Site line: code, key, category, then optional flags, panel X, panel Y,
// the anchor (only when the flags carry an anchor bit), id name, password
// name, submit attribute, submit value. A line of code and key only gets
// category "1" and defaults. A line of one field is ignored.
//
// Setting line: "CONFIG", key (any letter case), values; a key without a
// value is ignored; unknown keys are ignored.
//
// Numbers are read as the C library's decimal conversion reads them:
// non-numeric text gives 0.
//
// Pure functions; any thread.
#ifndef SIGNIN_CHANNEL_LIST_H_
#define SIGNIN_CHANNEL_LIST_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "signin/signin_settings.h"
#include "signin/site_entry.h"

namespace corvane {

// The lines of a text, in order, split at runs of CR and LF.
std::vector<std::u16string_view> SplitChannelLines(std::u16string_view text);
// The fields of one line, split at runs of commas.
std::vector<std::u16string_view> SplitChannelFields(std::u16string_view line);

// Leading white space, an optional sign and decimal digits; 0 without
// digits; the 32-bit range's nearest end beyond it.
int32_t ChannelDecimal(std::u16string_view text);

// The row of a site line (fields as SplitChannelFields gives them), its key
// and input names lowercased; nothing for a line of fewer than two fields.
std::optional<SiteEntry> ParseSiteLine(
    const std::vector<std::u16string_view>& fields);

// Applies a setting line (fields[0] is "CONFIG") to *settings.
void ApplyConfigLine(const std::vector<std::u16string_view>& fields,
                     SigninSettings* settings);

// Reads a whole channel list (UTF-8 bytes; the text ends at its first zero
// byte): applies its setting lines to *settings and returns its site rows
// in file order. A line that is not valid UTF-8 is skipped.
std::vector<SiteEntry> ReadChannelList(std::string_view bytes,
                                       SigninSettings* settings);

}  // namespace corvane

#endif  // SIGNIN_CHANNEL_LIST_H_
