// The command line of corvane-reg, in the manner of the Windows registry
// tool:
//   corvane-reg query  KEY [/v NAME | /ve] [/s]
//   corvane-reg add    KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
//   corvane-reg delete KEY [/v NAME | /ve] [/f]
// KEY begins with HKCU, HKLM or HKCR (or HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT) and continues with backslash-
// separated key names. Operations and switches are case-insensitive;
// switches may start with '/' or '-'.
#ifndef TOOLS_CORVANE_REG_REG_ARGS_H_
#define TOOLS_CORVANE_REG_REG_ARGS_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/api/settings_store.h"

namespace corvane {

enum class RegOperation { kHelp, kQuery, kAdd, kDelete };

struct RegArgs {
  RegOperation operation = RegOperation::kHelp;
  RegRoot root = RegRoot::kCurrentUser;
  std::u16string path;      // below the root; empty for the root itself
  std::string display_key;  // e.g. "HKEY_CURRENT_USER\Software\Corvane"
  // /v NAME, or the empty name for /ve; nullopt when neither was given.
  std::optional<std::u16string> value_name;
  bool recursive = false;           // /s
  RegType type = REG_SZ;            // /t
  std::optional<std::string> data;  // /d, as typed (UTF-8)
  bool force = false;               // /f
};

// Parses the arguments after the program name. Returns false with a
// one-line *error (without the "ERROR: " prefix) on bad syntax.
bool ParseRegArgs(const std::vector<std::string>& args, RegArgs* out,
                  std::string* error);

// The usage text printed for "/?".
const char* RegUsage();

}  // namespace corvane

#endif  // TOOLS_CORVANE_REG_REG_ARGS_H_
