// The updater's access to the shared key "Software\Corvane\Mirelo": the
// installed version, the site code and the client id it reports.
//
// Reads take any value type into a buffer of 125 wide characters and keep
// the data up to its first zero character; any failure means missing.
// Unlike the add-ons, the updater creates the key when it must store a new
// client id or the version it installed. Runs on the updater's dialog thread;
// never reports errors.
#ifndef CORE_IDENTITY_UPDATER_IDENTITY_H_
#define CORE_IDENTITY_UPDATER_IDENTITY_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/api/settings_store.h"
#include "platform/api/uuid_source.h"

namespace corvane {

inline constexpr size_t kUpdaterReadCapacity = 125;
inline constexpr std::u16string_view kUpdaterDefaultSiteCode = u"ZR";
inline constexpr std::u16string_view kUpdaterDefaultVersion = u"0.0.0.0";

// The value `name` of the key as the updater reads it; empty when missing.
std::u16string ReadUpdaterValue(SettingsStore& store, std::u16string_view name);

// "site-code", or "ZR" when missing or empty.
std::u16string ReadUpdaterSiteCode(SettingsStore& store);
// "version", or "0.0.0.0" when missing or empty.
std::u16string ReadUpdaterInstalledVersion(SettingsStore& store);

// Stores "version" (REG_SZ), creating the key when needed: the updater
// records what it installed once the installation is complete. False when
// it cannot be written.
bool WriteUpdaterInstalledVersion(SettingsStore& store,
                                  std::u16string_view version);

// "client-id"; when missing or empty a new id is made, the key is created
// when needed and the id written as REG_SZ (nothing is written when the key
// cannot be created; the id is still returned). Empty when UUID creation
// fails.
std::u16string ReadOrMakeUpdaterClientId(SettingsStore& store,
                                         UuidSource& uuids);

}  // namespace corvane

#endif  // CORE_IDENTITY_UPDATER_IDENTITY_H_
