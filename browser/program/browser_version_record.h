// The browser's version in the machine hive, where the sign-in add-on's
// browser-version probe reads it: key "SOFTWARE\Microsoft\Internet
// Explorer", string value "svcVersion". The host writes it at start.
//
// Pure function over the store; the caller's thread.
#ifndef BROWSER_PROGRAM_BROWSER_VERSION_RECORD_H_
#define BROWSER_PROGRAM_BROWSER_VERSION_RECORD_H_

#include <string>

#include "platform/api/settings_store.h"

namespace corvane {

// Creates the key when missing and writes `version` ("156.0.8078.149") as
// REG_SZ. Returns the store's status.
LSTATUS RecordBrowserVersion(SettingsStore& store, const std::string& version);

}  // namespace corvane

#endif  // BROWSER_PROGRAM_BROWSER_VERSION_RECORD_H_
