// Version comparison of the update run: is the version the service offers
// newer than the installed one?
#ifndef UPDATER_COMPARE_VERSIONS_H_
#define UPDATER_COMPARE_VERSIONS_H_

#include <string_view>

namespace corvane {

// -1 when an update is due, 0 when the two texts are equal, 1 when the
// installed version is newer. Only the first three dot-separated numbers
// are compared (each read like atoi, a missing one counts as 0); texts that
// differ otherwise (1.3.8.0 against 1.3.8.1 or 1.3.8) make an update due.
int CompareVersions(std::string_view installed, std::string_view server);

}  // namespace corvane

#endif  // UPDATER_COMPARE_VERSIONS_H_
