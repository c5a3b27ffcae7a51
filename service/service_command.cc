/*
 * Dispatches the corvane-service commands and implements each one over the settings file, the
 * SQLite-backed ServiceStore and an AccountSealer. Each command loads the settings and opens the
 * store through OpenStore, which first makes a missing database file owner-only. Serve, Import and
 * Export seal any clear passwords before going further. Serve seeds an empty store with demo data,
 * binds two listeners, builds ServiceHandlers once the bound port is known, and blocks in sigwait.
 * Import, Export and List move data between the store, fixture files and standard output, escaping
 * stored text when printing it.
 */
#include "service/service_command.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/config/key_files.h"
#include "platform/config/settings_file.h"
#include "platform/linux/clock/real_clock.h"
#include "service/account_sealer.h"
#include "service/demo_data.h"
#include "service/demo_sites.h"
#include "service/fixture_file.h"
#include "service/printable_text.h"
#include "service/service_listener.h"
#include "service/service_store.h"

namespace corvane {

// These fill the given StaticFiles with the pages handed to ServiceHandlers and with the demo-site
// files answered by the demo listener.
void AddEmbeddedPages(StaticFiles* files);
void AddEmbeddedDemoSites(StaticFiles* files);

namespace {

// Printed to out with exit 0 for --help, -h or help, and to err with exit 2 when no command is
// given.
constexpr char kHelp[] =
    "Usage: corvane-service COMMAND\n"
    "\n"
    "The stand-in for the service, the partner host and the update file\n"
    "host, with its SQLite database.\n"
    "\n"
    "Commands:\n"
    "  serve          answer the clients on [service] listen (default\n"
    "                 127.0.0.1:8787) and serve the demo sites on\n"
    "                 [service] demo_listen (default 127.0.0.1:8788) until\n"
    "                 interrupted; a new, empty database gets the demo data\n"
    "  import FILE    replace the database content with a fixture file\n"
    "  export [FILE]  write the database content as a fixture file (to\n"
    "                 standard output without FILE)\n"
    "  reports        list the received update reports\n"
    "  stats          list the received usage statistics\n"
    "  --help         show this text\n"
    "\n"
    "Settings ([service] section of the settings file): listen, database,\n"
    "service_private_key, client_public_key, phone_token_key,\n"
    "update_signing_key, demo_listen, account_key (the key that seals the\n"
    "stored account passwords; made owner-only on first use when missing);\n"
    "[hosts] update names the base of the bundle and release-notes\n"
    "addresses of the version reply (without it, the service's own\n"
    "listen address and bound port).\n"
    "The key files other than account_key are made by corvane-keys.\n";

// An empty or absent setting falls back to account.key in the default data folder.
std::string AccountKeyPath(const Settings& settings) {
  std::string path = settings.Get("service", "account_key");
  return path.empty() ? DefaultDataFolder() + "/account.key" : path;
}

// The sealer of the account passwords, with the key file of the settings;
// a missing key file is made first (owner-only) when `create`. Null after
// one line on err.
std::unique_ptr<AccountSealer> OpenAccountSealer(const Settings& settings,
                                                 bool create, std::ostream& out,
                                                 std::ostream& err) {
  const std::string path = AccountKeyPath(settings);
  std::string key, error;
  bool created = false;
  // Only LoadOrCreateAccountKey can set created; with create false, a missing key file is an
  // error.
  const bool loaded = create
                          ? LoadOrCreateAccountKey(path, &key, &created, &error)
                          : LoadAccountKey(path, &key, &error);
  if (!loaded) {
    err << "corvane-service: " << error << "\n";
    return nullptr;
  }
  // The notice names the key path only, never its contents.
  if (created) {
    out << "corvane-service: new account key written to " << path
        << " (owner-only)\n";
  }
  std::unique_ptr<AccountSealer> sealer = AccountSealer::Create(key, &error);
  // The raw key is overwritten once AccountSealer::Create has returned, whether or not a sealer
  // was made.
  std::fill(key.begin(), key.end(), '\0');
  if (!sealer) err << "corvane-service: " << error << "\n";
  return sealer;
}

// A database of an older version keeps its passwords in the clear: they
// are sealed (making the key file when needed) before anything else.
bool SealOlderDatabase(ServiceStore& store, const Settings& settings,
                       std::ostream& out, std::ostream& err) {
  // A database without clear passwords needs no key, so the key file is neither read nor made
  // here.
  if (!store.HoldsClearPasswords()) return true;
  std::unique_ptr<AccountSealer> sealer =
      OpenAccountSealer(settings, /*create=*/true, out, err);
  if (!sealer) return false;
  std::string error;
  if (!store.SealClearPasswords(*sealer, &error)) {
    err << "corvane-service: cannot seal the stored passwords: " << error
        << "\n";
    return false;
  }
  out << "corvane-service: the stored passwords are sealed now\n";
  return true;
}

std::string DatabasePath(const Settings& settings) {
  std::string path = settings.Get("service", "database");
  return path.empty() ? DefaultDataFolder() + "/service.db" : path;
}

// The database holds the accounts (passwords sealed) and the users'
// profiles: a new file is made owner-only before SQLite opens it.
std::unique_ptr<ServiceStore> OpenStore(const Settings& settings,
                                        std::ostream& err) {
  std::string path = DatabasePath(settings);
  // Parent folders are made first, and errors there are ignored. A slash at position 0 means the
  // root, which is skipped.
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::error_code ignored;
    std::filesystem::create_directories(path.substr(0, slash), ignored);
  }
  // O_CREAT with mode 0600 makes a missing file owner-only before ServiceStore::Open, and an
  // existing file keeps its mode. The descriptor is only for this creation and is closed at once.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  std::string error;
  std::unique_ptr<ServiceStore> store = ServiceStore::Open(path, &error);
  if (!store) err << "corvane-service: " << error << "\n";
  return store;
}

bool ReadSettings(Settings* settings, std::ostream& err) {
  std::string error;
  std::vector<std::string> warnings;
  // Warnings are printed but do not stop the command; only a load error does.
  if (!LoadSettings(settings, &error, &warnings)) {
    err << "corvane-service: " << error << "\n";
    return false;
  }
  for (const std::string& warning : warnings) {
    err << "corvane-service: " << warning << "\n";
  }
  return true;
}

// Formats in UTC; 0 becomes 1970-01-01T00:00:00Z.
std::string TimeText(int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

bool BindListener(ServiceListener& listener, const std::string& setting,
                  const std::string& name, std::ostream& err) {
  std::string host;
  int port = 0;
  if (!SplitListenAddress(setting, &host, &port)) {
    err << "corvane-service: [service] " << name << "=" << setting
        << " is not host:port\n";
    return false;
  }
  // Only these three spellings count as loopback, and any other host is still bound after the
  // warning.
  if (host != "127.0.0.1" && host != "localhost" && host != "::1") {
    err << "corvane-service: warning: " << name << " " << setting
        << " is not a loopback address\n";
  }
  std::string error;
  if (!listener.Bind(host, port, &error)) {
    err << "corvane-service: " << error << "\n";
    return false;
  }
  return true;
}

// One line when a stored account does not open with the account key (a
// database sealed under another key): the service still runs, and that
// account's reply to the sign-in view fails.
void WarnAboutForeignAccounts(ServiceStore& store, const AccountSealer& sealer,
                              std::ostream& err) {
  ServiceData data;
  std::string error;
  // A read failure is passed over silently; this is only a warning, and Serve continues either
  // way.
  if (!store.ReadAll(&data, &error)) return;
  for (const AccountRow& row : data.accounts) {
    std::string plain;
    // Stops at the first account that does not open, so only one line is printed however many
    // fail.
    if (!sealer.Open(row, &plain, &error)) {
      err << "corvane-service: warning: " << PrintableText(error) << "\n";
      return;
    }
    // Each opened password is overwritten before the next row is tried.
    std::fill(plain.begin(), plain.end(), '\0');
  }
}

// Each step needs the ones before it: the store and sealer before sealing or seeding, binding
// before the port is known, handlers before Start, and the signal mask before any listener thread
// exists. Any failure before the listeners start returns 1.
int Serve(std::ostream& out, std::ostream& err) {
  Settings settings;
  if (!ReadSettings(&settings, err)) return 1;
  std::unique_ptr<ServiceStore> store = OpenStore(settings, err);
  if (!store) return 1;
  // Made with create true, so a first run writes the key file even when the database is new.
  std::unique_ptr<AccountSealer> accounts =
      OpenAccountSealer(settings, /*create=*/true, out, err);
  if (!accounts) return 1;
  if (!SealOlderDatabase(*store, settings, out, err)) return 1;
  if (store->IsEmpty()) {
    std::string error;
    ServiceData demo = DemoData();
    // The demo passwords are sealed in memory first so they are never stored in the clear; either
    // failure leaves its message in error.
    if (!accounts->SealAll(&demo, &error) || !store->ReplaceAll(demo, &error)) {
      err << "corvane-service: cannot store the demo data: " << error << "\n";
      return 1;
    }
    out << "corvane-service: new database, demo data set stored\n";
  }
  WarnAboutForeignAccounts(*store, *accounts, err);
  // Left empty when the keys do not load. The service still runs, and the message names what
  // answers 503.
  std::optional<ServiceKeys> keys;
  {
    ServiceKeys loaded;
    std::string error;
    if (LoadServiceKeys(settings, &loaded, &error)) {
      keys = std::move(loaded);
    } else {
      err << "corvane-service: " << error
          << "\ncorvane-service: without the service keys the version query "
             "and the crypto calls answer 503 (run corvane-keys)\n";
    }
  }
  StaticFiles pages, demo_files;
  AddEmbeddedPages(&pages);
  AddEmbeddedDemoSites(&demo_files);
  RealClock clock;
  // Made once the service's port is known (see below); the listeners
  // serve nothing before Start.
  std::unique_ptr<ServiceHandlers> handlers;
  ServiceListener service(
      [&handlers](const ServiceRequest& r) { return handlers->Handle(r); });
  ServiceListener demo([&demo_files](const ServiceRequest& r) {
    return HandleDemoRequest(demo_files, r);
  });
  if (!BindListener(service,
                    settings.Get("service", "listen", "127.0.0.1:8787"),
                    "listen", err) ||
      !BindListener(demo,
                    settings.Get("service", "demo_listen", "127.0.0.1:8788"),
                    "demo_listen", err)) {
    return 1;
  }
  // Without [hosts] update in the settings file the service is its own
  // update host: the version reply names the address it listens on (a
  // port picked at bind included).
  std::string update_host = settings.update_host;
  // Only the absence of [hosts] update is tested; otherwise settings.update_host is used as it
  // stands.
  if (settings.Get("hosts", "update").empty()) {
    std::string host;
    int port = 0;
    // The result is not checked because BindListener has already accepted the same setting.
    // service.port() gives the bound port, so a port picked at bind is the one named.
    SplitListenAddress(settings.Get("service", "listen", "127.0.0.1:8787"),
                       &host, &port);
    update_host = ListenBaseUrl(host, service.port());
  }
  handlers = std::make_unique<ServiceHandlers>(
      *store, std::move(keys), accounts.get(), clock, update_host, &pages);
  // SIGINT and SIGTERM are taken by one watcher thread, which stops both
  // listeners; every other thread has them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked before either Start so that every thread the listeners create inherits the mask, and
  // the two signals are taken only by sigwait.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  demo.Start();
  service.Start();
  // Flushed so the ports show at once when standard output is a pipe or a file.
  out << "corvane-service: service on port " << service.port()
      << ", demo sites on port " << demo.port() << ", database "
      << DatabasePath(settings) << "\n"
      << std::flush;
  int received = 0;
  // The calling thread is the watcher. received is not inspected, so either signal leads to the
  // same stop.
  sigwait(&signals, &received);
  out << "corvane-service: stopping\n";
  // Locals are destroyed in reverse order, so both listeners go before the handlers, sealer and
  // store they call into.
  service.Stop();
  demo.Stop();
  return 0;
}

// The fixture is read and parsed before the settings or database are touched, so an unreadable or
// malformed file changes nothing.
int Import(const std::string& file, std::ostream& out, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "corvane-service: cannot read " << file << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  ServiceData data;
  std::string error;
  if (!ReadFixture(text.str(), &data, &error)) {
    // The error is escaped like stored text before it reaches the terminal.
    err << "corvane-service: " << file << ": " << PrintableText(error) << "\n";
    return 1;
  }
  Settings settings;
  if (!ReadSettings(&settings, err)) return 1;
  std::unique_ptr<AccountSealer> accounts =
      OpenAccountSealer(settings, /*create=*/true, out, err);
  if (!accounts) return 1;
  // Passwords are sealed before the store is opened, so clear passwords never reach the database.
  if (!accounts->SealAll(&data, &error)) {
    err << "corvane-service: " << file << ": " << PrintableText(error) << "\n";
    return 1;
  }
  std::unique_ptr<ServiceStore> store = OpenStore(settings, err);
  if (!store) return 1;
  // An older database is sealed first, even though ReplaceAll then replaces its content.
  if (!SealOlderDatabase(*store, settings, out, err)) return 1;
  if (!store->ReplaceAll(data, &error)) {
    err << "corvane-service: import failed, nothing changed: "
        << PrintableText(error) << "\n";
    return 1;
  }
  // The summary counts five collections; the accounts are not among them.
  out << "corvane-service: imported " << data.sites.size() << " sites, "
      << data.channel_lines.size() << " channel lines, "
      << data.field_lists.size() << " field lists, " << data.users.size()
      << " users, " << data.versions.size() << " versions\n";
  return 0;
}

int Export(const std::string& file, std::ostream& out, std::ostream& err) {
  Settings settings;
  if (!ReadSettings(&settings, err)) return 1;
  std::unique_ptr<ServiceStore> store = OpenStore(settings, err);
  if (!store) return 1;
  // Messages go to err: the fixture may be going to standard output.
  if (!SealOlderDatabase(*store, settings, err, err)) return 1;
  ServiceData data;
  std::string error;
  if (!store->ReadAll(&data, &error)) {
    err << "corvane-service: " << error << "\n";
    return 1;
  }
  std::string text = WriteFixture(data);
  if (file.empty()) {
    out << text;
    return 0;
  }
  // Owner-only: the fixture holds the accounts (their passwords sealed).
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // A single write must take the whole text, so a short write counts as failure.
  bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) ==
                           static_cast<ssize_t>(text.size());
  // The result of close counts too, and the descriptor is closed even after a failed write.
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  if (!ok) {
    err << "corvane-service: cannot write " << file << "\n";
    return 1;
  }
  return 0;
}

// Unlike the other commands, this one does not seal an older database. A failing Reports or Stats
// read returns 1 without a message.
int List(bool reports, std::ostream& out, std::ostream& err) {
  Settings settings;
  if (!ReadSettings(&settings, err)) return 1;
  std::unique_ptr<ServiceStore> store = OpenStore(settings, err);
  if (!store) return 1;
  if (reports) {
    std::vector<ReportRow> rows;
    if (!store->Reports(&rows)) return 1;
    for (const ReportRow& r : rows) {
      // Every stored field goes through PrintableText, so each row stays one line; an embedded
      // newline prints as \x0a.
      out << r.id << " " << TimeText(r.received_at)
          << " siteCode=" << PrintableText(r.site_code)
          << " uuid=" << PrintableText(r.uuid)
          << " ver=" << PrintableText(r.ver)
          << " oldver=" << PrintableText(r.old_ver)
          << " result=" << PrintableText(r.result)
          << " lasterror=" << PrintableText(r.last_error) << "\n";
    }
    return 0;
  }
  std::vector<StatRow> rows;
  if (!store->Stats(&rows)) return 1;
  for (const StatRow& s : rows) {
    out << s.id << " " << TimeText(s.received_at)
        << " reqType=" << PrintableText(s.req_type)
        << " channelCode=" << PrintableText(s.channel_code)
        << " eventType=" << PrintableText(s.event_type)
        << " id=" << PrintableText(s.client_hash) << "\n";
  }
  return 0;
}

}  // namespace

// Each command needs its exact argument count. Anything else, extra arguments included, is a usage
// error with exit 2.
int RunServiceCommand(const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err) {
  if (args.empty()) {
    err << kHelp;
    return 2;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << kHelp;
    return 0;
  }
  if (command == "serve" && args.size() == 1) return Serve(out, err);
  if (command == "import" && args.size() == 2) return Import(args[1], out, err);
  // export takes an optional file; an empty name sends the fixture to standard output.
  if (command == "export" && args.size() <= 2) {
    return Export(args.size() == 2 ? args[1] : "", out, err);
  }
  if (command == "reports" && args.size() == 1) return List(true, out, err);
  if (command == "stats" && args.size() == 1) return List(false, out, err);
  err << "corvane-service: unknown command or arguments; see --help\n";
  return 2;
}

}  // namespace corvane
