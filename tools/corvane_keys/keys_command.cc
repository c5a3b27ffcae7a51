/*
 * Implements the corvane-keys commands. RunKeysCommand dispatches on the first argument to
 * Generate or Check, which parse the remaining arguments, write results to out and errors to err,
 * and return 0, 1 or 2 as the exit code. Generate makes a key set, writes it to a folder and
 * lists, for each side, which setting should name which file. Check loads the settings and the
 * keys they name.
 */
#include "tools/corvane_keys/keys_command.h"

#include <string_view>

#include "core/crypto/key_generation.h"
#include "platform/config/key_files.h"
#include "platform/config/key_set_files.h"
#include "platform/config/settings_file.h"

namespace corvane {
namespace {

constexpr std::string_view kUsage =
    "usage: corvane-keys generate [DIR] [--force]\n"
    "       corvane-keys check [--service]\n"
    "\n"
    "generate  makes a matching key set for an installation and its service\n"
    "          in DIR (default: the data folder, "
    "$XDG_DATA_HOME/corvane), files\n"
    "          owner-only; refuses to replace existing files unless --force\n"
    "check     loads the keys the settings file names ([keys]; with\n"
    "          --service also [service], and checks the halves match)\n";

// Every usage error is written to err and gives exit code 2.
int Usage(std::ostream& err) {
  err << kUsage;
  return 2;
}

// Lists the files meant for `side` plus those marked for both. For a setting such as "[keys]
// name", the text after the first space ("name") is printed, padded to column 22, followed by "=
// folder/file".
void PrintSide(std::ostream& out, const std::string& folder, KeySide side) {
  for (const KeySetFile& file : KeySetFiles()) {
    bool both = file.side == KeySide::kBoth;
    if (file.side != side && !both) continue;
    std::string_view setting =
        side == KeySide::kClient ? file.client_setting : file.service_setting;
    // "[keys] name" -> "name"
    std::string_view key = setting.substr(setting.find(' ') + 1);
    out << "  " << key << std::string(22 - key.size(), ' ') << "= " << folder
        << "/" << file.file_name << "\n";
  }
}

int Generate(const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
  bool force = false;
  std::string folder;
  // The loop starts at 1 because args[0] is the command. The first non-dash argument is the
  // folder; a second one, or any dash option other than --force, is a usage error.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--force") {
      force = true;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage(err);
    } else if (folder.empty()) {
      folder = args[i];
    } else {
      return Usage(err);
    }
  }
  // The default folder is applied before trimming. Trailing slashes are trimmed but a lone "/" is
  // kept, so "out//" becomes "out".
  if (folder.empty()) folder = DefaultDataFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

  KeySet set;
  std::string error;
  if (!GenerateKeySet(&set, &error) ||
      !WriteKeySet(folder, set, force, &error)) {
    // "keys: " is prefixed unless the message already starts with it, so each error line carries
    // the prefix exactly once.
    if (error.rfind("keys: ", 0) != 0) error = "keys: " + error;
    err << error << "\n";
    return 1;
  }
  out << "corvane-keys: wrote a new key set to " << folder
      << " (owner-only files)\n"
      << "For the installation ([keys] of its settings file):\n";
  PrintSide(out, folder, KeySide::kClient);
  out << "For the service ([service] of its settings file):\n";
  PrintSide(out, folder, KeySide::kService);
  out << "phone_token.key goes to both sides. service_private.der and "
         "update_signing.b64 are the service's secrets: keep them off "
         "client machines.\n";
  return 0;
}

int Check(const std::vector<std::string>& args, std::ostream& out,
          std::ostream& err) {
  bool service = false;
  // Only --service is accepted; any other argument is a usage error.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--service") {
      service = true;
    } else {
      return Usage(err);
    }
  }
  Settings settings;
  std::string error;
  std::vector<std::string> warnings;
  bool loaded = LoadSettings(&settings, &error, &warnings);
  // Warnings are printed whether or not loading succeeded.
  for (const std::string& warning : warnings) err << warning << "\n";
  if (!loaded) {
    err << error << "\n";
    return 1;
  }
  CryptoKeys client;
  std::string update_public;
  ServiceKeys service_keys;
  // Evaluation stops at the first failure, leaving its message in error. The service keys are
  // loaded only with --service, and the halves are compared only after they have loaded.
  if (!LoadCryptoKeys(settings, &client, &error) ||
      !LoadUpdatePublicKey(settings, &update_public, &error) ||
      (service &&
       (!LoadServiceKeys(settings, &service_keys, &error) ||
        !CheckKeyHalves(client, update_public, service_keys, &error)))) {
    if (error.rfind("keys: ", 0) != 0) error = "keys: " + error;
    err << error << "\n";
    return 1;
  }
  out << "corvane-keys: " << (service ? "client and service keys" : "keys")
      << " OK (settings: " << settings.file_path
      << (settings.file_found ? "" : ", not found: defaults") << ")\n";
  return 0;
}

}  // namespace

// An empty argument list or an unknown command is a usage error. The help forms print the usage to
// out and return 0.
int RunKeysCommand(const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err) {
  if (args.empty()) return Usage(err);
  const std::string& command = args[0];
  if (command == "generate") return Generate(args, out, err);
  if (command == "check") return Check(args, out, err);
  if (command == "--help" || command == "-h" || command == "help") {
    out << kUsage;
    return 0;
  }
  return Usage(err);
}

}  // namespace corvane
