/*
 * Parses the corvane-regsvr command line into RegsvrArgs, plans the export calls that a run makes
 * from those flags, and names the export for each planned call. ParseRegsvrArgs resets its output,
 * accepts options and the single library in any order, and checks flag combinations only after it
 * has seen every argument.
 */
#include "tools/corvane_regsvr/regsvr_args.h"

#include <cctype>

#include "core/module/dll_exports.h"

namespace corvane {
namespace {

// Lower-cases byte by byte with std::tolower; the cast to unsigned char keeps bytes above 0x7F
// from being passed as negative values.
std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// '-' always starts an option; '/' only when one letter follows (alone or
// before ':'), so that absolute paths are library names.
bool IsOption(const std::string& arg) {
  // For example, "/u" and "/i:user" are options, while "/opt/x.so" and "/" are not; "-quiet" is an
  // option and is rejected later as unknown.
  if (arg.size() < 2) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  return std::isalpha(static_cast<unsigned char>(arg[1])) &&
         (arg.size() == 2 || arg[2] == ':');
}

}  // namespace

bool ParseRegsvrArgs(const std::vector<std::string>& args, RegsvrArgs* out,
                     std::string* error) {
  *out = RegsvrArgs{};
  bool have_library = false;
  for (const std::string& arg : args) {
    if (IsOption(arg)) {
      // option keeps its original case so that the text after "i:" is stored as typed ("/I:User
      // Mode" gives "User Mode"); only the comparisons use lower.
      const std::string option = arg.substr(1);
      const std::string lower = Lower(option);
      if (lower == "u") {
        out->unregister = true;
      } else if (lower == "s") {
        out->silent = true;
      } else if (lower == "n") {
        out->no_register = true;
      } else if (lower == "i") {
        out->install = true;
      } else if (lower.rfind("i:", 0) == 0) {
        out->install = true;
        out->install_command_line = option.substr(2);
      } else {
        *error = "unknown option '" + arg + "'";
        return false;
      }
      continue;
    }
    if (have_library) {
      *error =
          "more than one library given ('" + out->library + "', '" + arg + "')";
      return false;
    }
    out->library = arg;
    have_library = true;
  }
  // A command line made only of options fails here. An empty-string argument is not an option, so
  // it is taken as the library and then rejected here too.
  if (!have_library || out->library.empty()) {
    *error = "no library given";
    return false;
  }
  if (out->no_register && !out->install) {
    *error = "/n needs /i";
    return false;
  }
  return true;
}

std::vector<RegsvrCall> PlanRegsvrCalls(const RegsvrArgs& args) {
  std::vector<RegsvrCall> calls;
  // Register comes before install, and uninstall comes before unregister; with /n, only the
  // DllInstall call remains.
  if (!args.unregister) {
    if (!args.no_register) calls.push_back(RegsvrCall::kDllRegisterServer);
    if (args.install) calls.push_back(RegsvrCall::kDllInstall);
  } else {
    if (args.install) calls.push_back(RegsvrCall::kDllUninstall);
    if (!args.no_register) calls.push_back(RegsvrCall::kDllUnregisterServer);
  }
  return calls;
}

const char* ExportNameOf(RegsvrCall call) {
  switch (call) {
    case RegsvrCall::kDllRegisterServer:
      return kDllRegisterServer;
    case RegsvrCall::kDllUnregisterServer:
      return kDllUnregisterServer;
    case RegsvrCall::kDllInstall:
    case RegsvrCall::kDllUninstall:
      return kDllInstall;
  }
  // Reached only for a value that the cases above do not handle.
  return "";
}

std::string RegsvrUsage() {
  return "usage: corvane-regsvr [/u] [/i[:CMDLINE]] [/n] [/s] LIBRARY\n"
         "  /u  unregister\n"
         "  /i  call DllInstall with CMDLINE (\"user\": per-user classes)\n"
         "  /n  with /i: skip DllRegisterServer / DllUnregisterServer\n"
         "  /s  silent: nothing printed on success\n";
}

}  // namespace corvane
