/*
 * Pure string predicates over ZIP entry paths, none touching the file system. They decide whether
 * a path stays below its extraction folder, pick out an entry's extension and file name, match the
 * fixed list of files that may stay old when locked, and recognise widget descriptions.
 */
#include "updater/bundle_entry.h"

#include "core/text/text_case.h"

namespace corvane {
namespace {

constexpr std::string_view kSkippableWhenLocked[] = {
    "skin/Calendar/default/back.png",
    "system/language/If you want other languages.rtf",
    "system/skin/quick_menu/bg_launcher.png",
    "SUninstall.exe",
};

}  // namespace

bool IsSafeEntryPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos) return false;
  if (path.find('\0') != std::string_view::npos) return false;
  size_t first_end = path.find('/');
  // With no '/' the whole path is the first part, so "c:x" is refused while "a/b:c" passes.
  if (path.substr(0, first_end).find(':') != std::string_view::npos) {
    return false;
  }
  size_t start = 0;
  for (;;) {
    size_t end = path.find('/', start);
    std::string_view part = path.substr(start, end == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : end - start);
    // Only an exact ".." part is refused; ".", empty parts and names like "..hidden" pass.
    if (part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

std::string_view EntryExtension(std::string_view path) {
  // The last dot may sit in a folder name: "dir.d/noext" gives "d/noext".
  size_t dot = path.find_last_of('.');
  return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

std::string_view EntryFileName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsSkippableWhenLocked(std::string_view path) {
  std::string lower = AsciiLower(path);
  for (std::string_view name : kSkippableWhenLocked) {
    // The whole path must match, so "x/SUninstall.exe" is not on the list.
    if (lower == AsciiLower(name)) return true;
  }
  return false;
}

bool IsWidgetDescription(std::string_view path) {
  return AsciiLower(EntryExtension(path)) == "xml" &&
         path.find("/widgets/") != std::string_view::npos;
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace corvane
