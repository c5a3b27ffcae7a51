#include "platform/config/known_settings.h"

namespace corvane {
namespace {

using K = SettingKind;

constexpr KnownSetting kKnownSettings[] = {
    // Base addresses of the three outside hosts.
    {"hosts", "service", K::kHost, &Settings::service_host},
    {"hosts", "partner", K::kHost, &Settings::partner_host},
    {"hosts", "update", K::kHost, &Settings::update_host},

    // The client's halves of the keys (made by corvane-keys).
    {"keys", "service_public_key", K::kPath, &Settings::service_public_key},
    {"keys", "client_private_key", K::kPath, &Settings::client_private_key},
    {"keys", "phone_token_key", K::kPath, &Settings::phone_token_key},
    {"keys", "update_public_key", K::kPath, &Settings::update_public_key},

    // Files and folders of the installation.
    {"paths", "user_hive", K::kPath, &Settings::user_hive},
    {"paths", "machine_hive", K::kPath, &Settings::machine_hive},
    {"paths", "cache", K::kPath, &Settings::cache},

    // The updater.
    {"updater", "time_scale", K::kNumber, nullptr},
    {"updater", "browser_process", K::kText, nullptr},
    // The product and release channel whose signed offers it accepts, and
    // a shorter total time limit for each of its transfers (milliseconds).
    {"updater", "product", K::kText, nullptr},
    {"updater", "channel", K::kText, nullptr},
    {"updater", "transfer_deadline_ms", K::kNumber, nullptr},

    // The browser host: the Chromium binary, more Chromium flags, host
    // resolver rules (made-up site names to loopback listeners) and whether
    // it runs without windows by default; the lasting profile folder.
    {"browser", "path", K::kPath, nullptr},
    {"browser", "profile", K::kPath, nullptr},
    {"browser", "flags", K::kText, nullptr},
    {"browser", "host_map", K::kText, nullptr},
    {"browser", "headless", K::kText, nullptr},

    // The stand-in service: where it listens, its database and its halves
    // of the keys (made by corvane-keys beside the client's halves).
    {"service", "listen", K::kListen, nullptr},
    {"service", "database", K::kPath, nullptr},
    {"service", "service_private_key", K::kPath, nullptr},
    {"service", "client_public_key", K::kPath, nullptr},
    {"service", "phone_token_key", K::kPath, nullptr},
    {"service", "update_signing_key", K::kPath, nullptr},
    {"service", "account_key", K::kPath, nullptr},
    {"service", "demo_listen", K::kListen, nullptr},
};

}  // namespace

std::span<const KnownSetting> KnownSettings() { return kKnownSettings; }

const KnownSetting* FindKnownSetting(std::string_view section,
                                     std::string_view key) {
  if (key.empty()) return nullptr;
  for (const KnownSetting& row : kKnownSettings) {
    if (row.section == section && row.key == key) return &row;
  }
  return nullptr;
}

bool IsKnownSection(std::string_view section) {
  for (const KnownSetting& row : kKnownSettings) {
    if (row.section == section) return true;
  }
  return false;
}

}  // namespace corvane
