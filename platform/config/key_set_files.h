// Writing a key set (core/crypto/key_generation.h) as the files each side
// of the system reads.
//
// Files are written owner-only (0600) through a temporary file and a
// rename, all of them before any is renamed into place, so a failure
// leaves either the old set or the new one. A folder that does not exist
// is made owner-only (0700). Plain functions; one caller at a time per
// folder.
#ifndef PLATFORM_CONFIG_KEY_SET_FILES_H_
#define PLATFORM_CONFIG_KEY_SET_FILES_H_

#include <span>
#include <string>
#include <string_view>

#include "core/crypto/key_generation.h"

namespace corvane {

// Which side of the system reads a file.
enum class KeySide { kClient, kService, kBoth };

struct KeySetFile {
  std::string_view file_name;
  KeySide side;
  // The settings that name the file: "[keys] service_public_key" and the
  // like; two for a file both sides read.
  std::string_view client_setting;
  std::string_view service_setting;
  std::string KeySet::*member;
};

// The seven files of a set: service_public.der, client_private.der,
// phone_token.key, update_public.b64 (client side), service_private.der,
// client_public.der, update_signing.b64 (service side).
std::span<const KeySetFile> KeySetFiles();

// Writes the set into `folder`. Without `force`, refuses (writing nothing)
// when any of the files exists already. False with one line in *error.
bool WriteKeySet(const std::string& folder, const KeySet& set, bool force,
                 std::string* error);

}  // namespace corvane

#endif  // PLATFORM_CONFIG_KEY_SET_FILES_H_
