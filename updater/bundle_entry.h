// Rules for the stored paths of a ZIP bundle's entries.
//
// Paths use '/' between folders, as ZIP stores them. These rules are pure
// text functions; the extraction applies them to every entry.
#ifndef UPDATER_BUNDLE_ENTRY_H_
#define UPDATER_BUNDLE_ENTRY_H_

#include <string>
#include <string_view>

namespace corvane {

// True when the path stays inside the folder it is extracted into: not
// empty, not absolute, no ".." part, no backslash (another system's folder
// separator), no drive or device prefix (a ':' in the first part), no NUL.
bool IsSafeEntryPath(std::string_view path);

// The text after the last dot of path (all of it when it has no dot, empty
// when the dot is its last character).
std::string_view EntryExtension(std::string_view path);
// The text after the last '/' of path (all of it when it has none, empty
// when the '/' is its last character).
std::string_view EntryFileName(std::string_view path);

// True for the files that may stay old when they are locked: compared
// without regard to ASCII case with "skin/Calendar/default/back.png",
// "system/language/If you want other languages.rtf",
// "system/skin/quick_menu/bg_launcher.png" and "SUninstall.exe".
bool IsSkippableWhenLocked(std::string_view path);

// True for a widget description: extension "xml" in any case and a
// "/widgets/" part (exact case). An existing one is never overwritten.
bool IsWidgetDescription(std::string_view path);

// True when name is one plain file name: not empty, not "." or "..", and
// without '/' or NUL.
bool IsPlainFileName(std::string_view name);

}  // namespace corvane

#endif  // UPDATER_BUNDLE_ENTRY_H_
