// The demo data set a new, empty database starts with: the demo sites'
// site list rows, field lists, channel lines and sign-in rows, one demo
// user with accounts, and one client version with a small ZIP bundle. The
// demo accounts' passwords come in plain text; they are sealed
// (account_sealer.h) before the data is stored.
//
// Free functions; any thread may call.
#ifndef SERVICE_DEMO_DATA_H_
#define SERVICE_DEMO_DATA_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/service_data.h"

namespace corvane {

inline constexpr char kDemoUserId[] = "demo";
inline constexpr char kDemoClientVersion[] = "1.3.9.0";

ServiceData DemoData();

// A ZIP archive (stored entries, no compression) of the given files.
std::string MakeStoredZip(
    const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace corvane

#endif  // SERVICE_DEMO_DATA_H_
