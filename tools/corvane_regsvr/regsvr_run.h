// Running corvane-regsvr: loads the library with dlopen, finds the
// exports the command line needs and calls them in order, stopping at the
// first failure.
//
// Exit codes: 0 success; 3 the library cannot be loaded; 4 an export is
// missing; 5 an export failed. Each failure writes one line to `err`
// naming the export and the HRESULT ("DllRegisterServer in X failed.
// Return code was: 0x80070005"); success writes one line to `out` unless
// silent.
//
// The caller's thread.
#ifndef TOOLS_CORVANE_REGSVR_REGSVR_RUN_H_
#define TOOLS_CORVANE_REGSVR_REGSVR_RUN_H_

#include <ostream>

#include "tools/corvane_regsvr/regsvr_args.h"

namespace corvane {

inline constexpr int kRegsvrExitBadArguments = 1;
inline constexpr int kRegsvrExitLoadFailed = 3;
inline constexpr int kRegsvrExitNoExport = 4;
inline constexpr int kRegsvrExitCallFailed = 5;

int RunRegsvr(const RegsvrArgs& args, std::ostream& out, std::ostream& err);

}  // namespace corvane

#endif  // TOOLS_CORVANE_REGSVR_REGSVR_RUN_H_
