// The settings file: one INI file shared by every program of the system.
//
// Found through the environment variable CORVANE_SETTINGS, else
// $XDG_CONFIG_HOME/corvane/settings.ini (XDG_CONFIG_HOME defaulting to
// ~/.config). A missing file means all defaults. Every program reads it
// through LoadSettings.
//
// Errors: a malformed line stops the program with one clear line naming the
// file, the line number and what is wrong (LoadSettings returns false and
// fills *error). An unknown section or key is a warning naming it, and the
// value is still kept in `sections` (a newer file must not stop an older
// program).
#ifndef PLATFORM_CONFIG_SETTINGS_FILE_H_
#define PLATFORM_CONFIG_SETTINGS_FILE_H_

#include <map>
#include <string>
#include <vector>

namespace corvane {

struct Settings {
  // [hosts]: base addresses, scheme://host[:port], no trailing slash.
  std::string service_host = "http://127.0.0.1:8787";
  std::string partner_host = "http://127.0.0.1:8787";
  std::string update_host = "http://127.0.0.1:8787";

  // [keys]: paths of the key files (defaults in the data folder).
  std::string service_public_key;  // PKCS#1 RSAPublicKey, DER
  std::string client_private_key;  // PKCS#8 PrivateKeyInfo, DER
  std::string phone_token_key;     // the 16 ASCII characters
  std::string update_public_key;   // Base64 text of a 32-byte Ed25519 key

  // [paths]
  std::string user_hive;     // SQLite file of the per-user hive
  std::string machine_hive;  // SQLite file of the machine hive
  std::string cache;         // download cache folder

  // Where the values came from: the file's path (may not exist).
  std::string file_path;
  bool file_found = false;

  // Every section and key of the file as written (lower-case section and key
  // names), including the sections of other programs ([updater], [browser],
  // [service]) which their own code reads. Values of the path keys of the
  // known-settings table (known_settings.cc) are stored resolved, as in the
  // fields above; host values with the scheme lowered.
  std::map<std::string, std::map<std::string, std::string>> sections;

  // The value of [section] key=, or fallback when absent.
  std::string Get(const std::string& section, const std::string& key,
                  const std::string& fallback = "") const;
};

// The data folder ($XDG_DATA_HOME/corvane, default ~/.local/share/corvane),
// the cache folder ($XDG_CACHE_HOME/corvane, default ~/.cache/corvane) and
// the path LoadSettings reads.
std::string DefaultDataFolder();
std::string DefaultCacheFolder();
std::string SettingsFilePath();

// Reads the settings file (or the one at `path`). Returns false with a
// one-line *error on a malformed file; warnings (unknown sections or keys)
// are appended to *warnings. Relative paths in the file are taken relative
// to the file's folder.
bool LoadSettings(Settings* out, std::string* error,
                  std::vector<std::string>* warnings);
bool LoadSettingsFrom(const std::string& path, Settings* out,
                      std::string* error, std::vector<std::string>* warnings);

// Parses settings text (for tests and for the file reader). `name` names
// the source in messages.
bool ParseSettings(const std::string& text, const std::string& name,
                   Settings* out, std::string* error,
                   std::vector<std::string>* warnings);

}  // namespace corvane

#endif  // PLATFORM_CONFIG_SETTINGS_FILE_H_
