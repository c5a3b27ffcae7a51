// Checks of single settings values by kind, and path resolution. Used by
// the settings reader; pure functions, safe on any thread.
#ifndef PLATFORM_CONFIG_SETTING_VALUES_H_
#define PLATFORM_CONFIG_SETTING_VALUES_H_

#include <string>
#include <string_view>

namespace corvane {

// A base address scheme://host[:port]: scheme http or https (any case,
// returned lower case), host a name, an IPv4 address or a bracketed IPv6
// address, port 1 to 65535; no user part, path, query or trailing '/'.
// On success *normalized is the address with the scheme lowered.
bool CheckHostValue(std::string_view value, std::string* normalized,
                    std::string* why);

// An address to listen on, host:port (host a name, IPv4 or [IPv6]); port
// 0 to 65535, 0 meaning any free port.
bool CheckListenValue(std::string_view value, std::string* why);

// A decimal number greater than zero (e.g. "1", "0.5", "60").
bool CheckNumberValue(std::string_view value, std::string* why);

// Resolves a path value: "~" or "~/..." is taken from `home`, an absolute
// path stays as it is, anything else is relative to `base_folder` (left
// relative when base_folder is empty).
std::string ResolvePathValue(std::string_view value,
                             std::string_view base_folder,
                             std::string_view home);

}  // namespace corvane

#endif  // PLATFORM_CONFIG_SETTING_VALUES_H_
