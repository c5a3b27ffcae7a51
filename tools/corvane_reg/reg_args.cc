/*
 * Turns the command-line words of corvane-reg into a RegArgs. A lone help switch is accepted
 * first; otherwise the operation word and the key are required, and the key is split into a root,
 * a UTF-16 path below it and a display form that uses the root's long name. The remaining words
 * are switches in any order, each allowed at most once and only for the operations that take it.
 * Any failure returns false with a one-line message, usually the shared syntax text.
 */
#include "tools/corvane_reg/reg_args.h"

#include "core/text/text_case.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Shared message for every malformed command line that has no more specific error.
constexpr char kSyntax[] = "Invalid syntax. Type \"corvane-reg /?\" for usage.";

struct RootName {
  const char* short_name;
  const char* long_name;
  RegRoot root;
};
// Either name matches without regard to case, and the long name is always the one shown in
// display_key.
constexpr RootName kRoots[] = {
    {"hkcu", "HKEY_CURRENT_USER", RegRoot::kCurrentUser},
    {"hklm", "HKEY_LOCAL_MACHINE", RegRoot::kLocalMachine},
    {"hkcr", "HKEY_CLASSES_ROOT", RegRoot::kClassesRoot},
};

struct TypeName {
  const char* name;
  RegType type;
};
// The only types /t accepts; any other name gets its own "Unsupported type" message rather than
// the syntax error.
constexpr TypeName kWritableTypes[] = {
    {"REG_SZ", REG_SZ},
    {"REG_EXPAND_SZ", REG_EXPAND_SZ},
    {"REG_DWORD", REG_DWORD},
    {"REG_BINARY", REG_BINARY},
};

// Splits at the first backslash; with no backslash the whole word is the root and the path is
// empty. One trailing backslash is dropped, so "HKCR\CLSID\" gives path "CLSID". "\\server\HKLM\A"
// gives an empty root and fails. A path that is not valid UTF-8 leaves the loop and gets the same
// "Invalid key name." error.
bool ParseKey(const std::string& key, RegArgs* out, std::string* error) {
  size_t slash = key.find('\\');
  std::string root = AsciiLower(key.substr(0, slash));
  std::string rest = slash == std::string::npos ? "" : key.substr(slash + 1);
  if (!rest.empty() && rest.back() == '\\') rest.pop_back();
  for (const RootName& r : kRoots) {
    if (root == r.short_name || root == AsciiLower(r.long_name)) {
      if (!DecodeUtf8(rest, &out->path)) break;
      out->root = r.root;
      out->display_key = r.long_name;
      // The display form is rebuilt from the long name, so "hklm\Software\X" is shown as
      // "HKEY_LOCAL_MACHINE\Software\X".
      if (!rest.empty()) out->display_key += "\\" + rest;
      return true;
    }
  }
  *error = "Invalid key name.";
  return false;
}

}  // namespace

bool ParseRegArgs(const std::vector<std::string>& args, RegArgs* out,
                  std::string* error) {
  *out = RegArgs();
  // Help is recognised only as the sole argument.
  if (args.size() == 1 && (args[0] == "/?" || args[0] == "-?" ||
                           args[0] == "-h" || args[0] == "--help")) {
    out->operation = RegOperation::kHelp;
    return true;
  }
  // An operation and a key are both required, so zero or one word is a syntax error.
  if (args.size() < 2) {
    *error = kSyntax;
    return false;
  }
  std::string op = AsciiLower(args[0]);
  if (op == "query") {
    out->operation = RegOperation::kQuery;
  } else if (op == "add") {
    out->operation = RegOperation::kAdd;
  } else if (op == "delete") {
    out->operation = RegOperation::kDelete;
  } else {
    *error = kSyntax;
    return false;
  }
  if (!ParseKey(args[1], out, error)) return false;

  // These flags reject repeats of /v, /ve and /t; /s, /f and /d use their own fields to detect a
  // second use.
  bool seen_v = false, seen_ve = false, seen_t = false;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Every word after the key must be a switch of at least two characters, so a bare word such as
    // "extra" fails.
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) {
      *error = kSyntax;
      return false;
    }
    std::string name = AsciiLower(arg.substr(1));
    // Switches that take a value need a following word; without one they fall to the final else
    // and fail as syntax errors.
    bool has_next = i + 1 < args.size();
    bool ok = true;
    if (name == "v" && has_next && !seen_v) {
      std::u16string value_name;
      // ++i consumes the next word as the name even if it begins with '/' or '-'.
      ok = DecodeUtf8(args[++i], &value_name);
      out->value_name = value_name;
      seen_v = true;
    } else if (name == "ve" && !seen_ve) {
      out->value_name = u"";
      seen_ve = true;
    } else if (name == "s" && out->operation == RegOperation::kQuery &&
               !out->recursive) {
      out->recursive = true;
    } else if (name == "f" && out->operation != RegOperation::kQuery &&
               !out->force) {
      out->force = true;
    } else if (name == "t" && out->operation == RegOperation::kAdd &&
               has_next && !seen_t) {
      std::string type = args[++i];
      ok = false;
      // The type name is compared without regard to case, so "reg_sz" selects REG_SZ.
      for (const TypeName& t : kWritableTypes) {
        if (AsciiLower(type) == AsciiLower(t.name)) {
          out->type = t.type;
          ok = true;
        }
      }
      if (!ok) {
        *error = "Unsupported type " + type +
                 " (use REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY).";
        return false;
      }
      seen_t = true;
    } else if (name == "d" && out->operation == RegOperation::kAdd &&
               has_next && !out->data) {
      out->data = args[++i];
    } else {
      ok = false;
    }
    if (!ok) {
      *error = kSyntax;
      return false;
    }
  }
  if (seen_v && seen_ve) {
    *error = kSyntax;
    return false;
  }
  return true;
}

const char* RegUsage() {
  return "Usage:\n"
         "  corvane-reg query  KEY [/v NAME | /ve] [/s]\n"
         "  corvane-reg add    KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
         "  corvane-reg delete KEY [/v NAME | /ve] [/f]\n"
         "\n"
         "  KEY   HKCU|HKLM|HKCR[\\SubKey...] (or HKEY_CURRENT_USER, ...)\n"
         "  /v    the value NAME        /ve  the key's default value\n"
         "  /s    query all subkeys     /f   do not ask for confirmation\n"
         "  /t    REG_SZ (default), REG_EXPAND_SZ, REG_DWORD or REG_BINARY\n"
         "  /d    the data: text; a number (decimal or 0x hexadecimal) for\n"
         "        REG_DWORD; hexadecimal digits for REG_BINARY\n"
         "\n"
         "The hives are the files named by [paths] user_hive= and\n"
         "machine_hive= of the settings file (CORVANE_SETTINGS).\n"
         "HKCR is the machine hive's Software\\Classes; per-user classes\n"
         "are under HKCU\\Software\\Classes.\n";
}

}  // namespace corvane
