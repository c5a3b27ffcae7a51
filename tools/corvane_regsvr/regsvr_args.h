// The command line of corvane-regsvr, in the style of regsvr32:
//
//   corvane-regsvr [/u] [/i[:CMDLINE]] [/n] [/s] LIBRARY
//
//   /u   unregister (DllUnregisterServer; with /i, DllInstall(false))
//   /i   call DllInstall with CMDLINE (empty without ":CMDLINE"); also
//        DllRegisterServer / DllUnregisterServer unless /n
//   /n   with /i: do not call DllRegisterServer / DllUnregisterServer
//   /s   silent: no line on success
// Options may also start with '-' and are read without letter case. An
// argument that starts with '/' is an option only when one letter follows
// (alone or before ':'); anything else, such as an absolute path, is the
// library.
// Pure functions; any thread.
#ifndef TOOLS_CORVANE_REGSVR_REGSVR_ARGS_H_
#define TOOLS_CORVANE_REGSVR_REGSVR_ARGS_H_

#include <string>
#include <vector>

namespace corvane {

struct RegsvrArgs {
  bool unregister = false;
  bool install = false;
  std::string install_command_line;
  bool no_register = false;
  bool silent = false;
  std::string library;
};

// One export call of a run, in order.
enum class RegsvrCall {
  kDllRegisterServer,
  kDllUnregisterServer,
  kDllInstall,    // DllInstall(true, command line)
  kDllUninstall,  // DllInstall(false, command line)
};

// False with a one-line *error for a malformed command line (no library,
// two libraries, an unknown option, /n without /i).
bool ParseRegsvrArgs(const std::vector<std::string>& args, RegsvrArgs* out,
                     std::string* error);

// The calls a run makes: register then install; uninstall then unregister.
std::vector<RegsvrCall> PlanRegsvrCalls(const RegsvrArgs& args);

// The export a call uses ("DllInstall" for both install directions).
const char* ExportNameOf(RegsvrCall call);

std::string RegsvrUsage();

}  // namespace corvane

#endif  // TOOLS_CORVANE_REGSVR_REGSVR_ARGS_H_
