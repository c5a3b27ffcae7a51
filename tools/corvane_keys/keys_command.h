// The commands of corvane-keys, apart from main() so tests can run them.
//
//   corvane-keys generate [DIR] [--force]
//       Makes a matching key set in DIR (default: the data folder) and
//       prints which file goes to which side. Paths only, never contents.
//   corvane-keys check [--service]
//       Loads the client's keys that the settings name (with --service
//       also the service's halves, and checks that they match) and prints
//       OK or the one-line error.
//
// Returns the process exit code: 0 success, 1 error, 2 usage. Runs on the
// calling thread; writes only to `out` and `err`.
#ifndef TOOLS_CORVANE_KEYS_KEYS_COMMAND_H_
#define TOOLS_CORVANE_KEYS_KEYS_COMMAND_H_

#include <ostream>
#include <string>
#include <vector>

namespace corvane {

int RunKeysCommand(const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err);

}  // namespace corvane

#endif  // TOOLS_CORVANE_KEYS_KEYS_COMMAND_H_
