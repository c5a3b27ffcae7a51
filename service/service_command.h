// The corvane-service command line: serve, import, export, reports, stats
// and --help. Reads the settings file's [service] section.
//
// Called by main on the main thread; `serve` blocks until SIGINT or
// SIGTERM.
#ifndef SERVICE_SERVICE_COMMAND_H_
#define SERVICE_SERVICE_COMMAND_H_

#include <iosfwd>
#include <string>
#include <vector>

namespace corvane {

// Runs one command; returns the process exit code (0 success, 1 failure,
// 2 usage error). Messages go to out and err; no key material is printed.
int RunServiceCommand(const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err);

}  // namespace corvane

#endif  // SERVICE_SERVICE_COMMAND_H_
