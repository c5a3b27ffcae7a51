/*
 * Starts the whole system in-process for end-to-end tests and ends it again. StartAll builds each
 * piece in a fixed order inside a fresh temporary folder, filling Parts and the harness fields,
 * and returns the first failure as text; Start then drops the harness, so the destructor ends
 * whatever had begun. The destructor tears the pieces down in near reverse order. WaitForStat and
 * CloseTab block on counters that other threads raise: the service listener's handler counts
 * statistics answers, and CountingAddonSource counts released add-on sets. SyncTab relies on the
 * tab's thread running posted work in order.
 */
#include "e2e/support/e2e_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "base/mutex.h"
#include "browser/program/browser_version_record.h"
#include "browser/program/loader_addon_source.h"
#include "core/crypto/key_generation.h"
#include "e2e/support/page_probe.h"
#include "platform/config/key_files.h"
#include "platform/config/key_set_files.h"
#include "platform/linux/addon_loader/addon_loader.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/linux/files/linux_files.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"
#include "platform/linux/uuid_source/random_uuid_source.h"
#include "service/account_sealer.h"
#include "service/demo_data.h"
#include "service/demo_hosts.h"
#include "service/demo_sites.h"
#include "service/service_handlers.h"
#include "service/service_listener.h"
#include "tools/corvane_regsvr/regsvr_run.h"

namespace corvane {

// The service's pages and the demo sites, built into corvane_service_command.
void AddEmbeddedPages(StaticFiles* files);
void AddEmbeddedDemoSites(StaticFiles* files);

namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one both give "", so BuiltAddonLibraries falls back to the built
// path in either case.
std::string Env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// The loader's add-on sets, counting the ones released: a tab's set is
// released on its thread after its add-ons got OnQuit, so the count tells
// a test that a closed tab's add-ons have ended.
class CountingAddonSource : public TabAddonSource {
 public:
  // The wrapped LoaderAddonSource is built on `loader`, so the loader must outlive this source.
  explicit CountingAddonSource(AddonLoader& loader) : inner_(loader) {}

  std::unique_ptr<TabAddonSet> AttachTab(IUnknown* site) override {
    // Every tab's set is wrapped, so destroying any of them raises the released count.
    return std::make_unique<Set>(inner_.AttachTab(site), *this);
  }
  HRESULT PressButton(std::u16string_view text, IUnknown* site) override {
    return inner_.PressButton(text, site);
  }

  // A snapshot to take before an action; passing it to WaitReleasedAbove then waits for at least
  // one release after the snapshot.
  uint64_t released() {
    MutexLock lock(mutex_);
    return released_;
  }
  // Waits until more than `count` sets were released.
  bool WaitReleasedAbove(uint64_t count, Clock& clock, int64_t timeout_ms) {
    // The remaining time is recomputed after each wake, and the loop re-checks the count after
    // spurious wakeups. Example: count 2 with released_ at 2 waits; a third release makes 3 > 2
    // and returns true. A timeout of 0 returns false at once unless the count is already above.
    const int64_t deadline = clock.NowMs() + timeout_ms;
    MutexLock lock(mutex_);
    while (released_ <= count) {
      const int64_t now = clock.NowMs();
      if (now >= deadline) return false;
      changed_.WaitFor(mutex_, std::chrono::milliseconds(deadline - now));
    }
    return true;
  }

 private:
  struct Set : TabAddonSet {
    Set(std::unique_ptr<TabAddonSet> inner, CountingAddonSource& owner)
        : inner(std::move(inner)), owner(owner) {}
    ~Set() override {
      // The inner set is destroyed before counting, so the count only rises once the inner set's
      // destruction has finished; the signal is sent after the lock is released.
      inner.reset();
      {
        MutexLock lock(owner.mutex_);
        ++owner.released_;
      }
      owner.changed_.SignalAll();
    }
    std::unique_ptr<TabAddonSet> inner;
    // The back reference means the source must outlive every Set, which is why the destructor ends
    // the host before resetting `addons`.
    CountingAddonSource& owner;
  };

  LoaderAddonSource inner_;
  Mutex mutex_;
  CondVar changed_;
  uint64_t released_ GUARDED_BY(mutex_) = 0;
};

std::string HostResolverRules(int demo_port) {
  std::string rules;
  for (const DemoHost& host : kDemoHosts) {
    if (!rules.empty()) rules += ", ";
    rules += std::string("MAP ") + host.host +
             " 127.0.0.1:" + std::to_string(demo_port);
  }
  return rules;
}

}  // namespace

// What lives between the database and the host, in the order it is made
// (and ended in reverse).
struct E2eHarness::Parts {
  // The handlers keep a raw pointer to the sealer, so it is only destroyed with Parts itself,
  // after `handlers` has been reset.
  std::unique_ptr<AccountSealer> sealer;
  // The handlers hold a pointer to these pages, so they live until Parts is destroyed.
  StaticFiles pages;
  StaticFiles demo_files;
  std::unique_ptr<ServiceHandlers> handlers;
  std::unique_ptr<ServiceListener> service;
  std::unique_ptr<ServiceListener> demo;
  std::unique_ptr<SqliteSettingsStore> hives;
  std::unique_ptr<CurlNetwork> network;
  LinuxFiles files;
  RandomUuidSource uuids;
  std::unique_ptr<HostServices> services;
  std::unique_ptr<AddonLoader> loader;
  std::unique_ptr<CountingAddonSource> addons;
  // Statistics requests answered so far, for WaitForStat.
  Mutex stats_mutex;
  CondVar stats_changed;
  uint64_t stats_answered GUARDED_BY(stats_mutex) = 0;
};

// access with X_OK checks that this process may execute the binary at that path.
bool ChromiumAvailable() { return access(kE2eChromium, X_OK) == 0; }

// The order is fixed, kyx_parlo then vey_lumeno; each entry uses its environment variable when it
// is set and non-empty, and the compiled-in path otherwise.
std::vector<std::string> BuiltAddonLibraries() {
  std::vector<std::string> out;
  const struct {
    const char* variable;
    const char* built;
  } kLibraries[] = {
      {"KYX_PARLO_LIBRARY", CORVANE_E2E_KYX_PARLO},
      {"VEY_LUMENO_LIBRARY", CORVANE_E2E_VEY_LUMENO},
  };
  for (const auto& library : kLibraries) {
    const std::string path = Env(library.variable);
    out.push_back(path.empty() ? library.built : path);
  }
  return out;
}

std::string E2eArtifactsFolder() {
  std::error_code ignored;
  // Errors are ignored, an existing folder is fine, and the path is returned even when it could
  // not be made.
  fs::create_directories(CORVANE_E2E_ARTIFACTS, ignored);
  return CORVANE_E2E_ARTIFACTS;
}

std::string E2eHarness::DemoUrl(const std::string& host,
                                const std::string& path) {
  return "http://" + host + (path.empty() || path[0] != '/' ? "/" : "") + path;
}

E2eHarness::E2eHarness() : parts_(std::make_unique<Parts>()) {}

std::unique_ptr<E2eHarness> E2eHarness::Start(const E2eOptions& options,
                                              std::string* error) {
  // The constructor is private, hence new rather than make_unique. On failure the harness is
  // destroyed when nullptr is returned, and the destructor ends the part that had started.
  std::unique_ptr<E2eHarness> harness(new E2eHarness());
  *error = harness->StartAll(options);
  if (!error->empty()) return nullptr;
  return harness;
}

// Each step returns at its first failure with a prefix naming the step; `error` is reused as the
// out-parameter of every call.
std::string E2eHarness::StartAll(const E2eOptions& options) {
  std::string error;
  // 0. The temporary folder, owner-only.
  std::string pattern = (fs::temp_directory_path() / "corvane-e2e-XXXXXX");
  // mkdtemp replaces the XXXXXX in place and makes the folder with mode 0700; the string's buffer
  // is writable through data() since C++17.
  if (!mkdtemp(pattern.data())) return "cannot make a temporary folder";
  temp_dir_ = pattern;

  // 1. The key set.
  KeySet keys;
  if (!GenerateKeySet(&keys, &error)) return "key set: " + error;
  if (!WriteKeySet(temp_dir_ + "/keys", keys, /*force=*/false, &error)) {
    return "key files: " + error;
  }

  // 2. The service: database with the demo data, listeners on loopback.
  std::string account_key;
  if (!CreateAccountKey(temp_dir_ + "/account.key", &account_key, &error)) {
    return "account key: " + error;
  }
  parts_->sealer = AccountSealer::Create(account_key, &error);
  // The key text is zeroed right after the sealer is made and before its result is checked, so it
  // is wiped on both the success and the failure path.
  std::fill(account_key.begin(), account_key.end(), '\0');
  if (!parts_->sealer) return "account key: " + error;
  store_ = ServiceStore::Open(temp_dir_ + "/service.db", &error);
  if (!store_) return "service database: " + error;
  ServiceData demo = DemoData();
  // The demo passwords are sealed before the rows reach the database, where they replace all
  // existing data.
  if (!parts_->sealer->SealAll(&demo, &error) ||
      !store_->ReplaceAll(demo, &error)) {
    return "demo data: " + error;
  }
  AddEmbeddedPages(&parts_->pages);
  AddEmbeddedDemoSites(&parts_->demo_files);
  parts_->service =
      std::make_unique<ServiceListener>([this](const ServiceRequest& r) {
        // Runs on listener threads. A stat.json request is counted after its reply is built,
        // whatever that reply is, and the signal is sent outside the lock.
        ServiceReply reply = parts_->handlers->Handle(r);
        if (r.path == "/client/stat.json") {
          {
            MutexLock lock(parts_->stats_mutex);
            ++parts_->stats_answered;
          }
          parts_->stats_changed.SignalAll();
        }
        return reply;
      });
  parts_->demo =
      std::make_unique<ServiceListener>([this](const ServiceRequest& r) {
        return HandleDemoRequest(parts_->demo_files, r);
      });
  // Port 0 lets the system pick a free port, so the ports are read only after both binds succeed.
  if (!parts_->service->Bind("127.0.0.1", 0, &error) ||
      !parts_->demo->Bind("127.0.0.1", 0, &error)) {
    return "listener: " + error;
  }
  service_base_ = "http://127.0.0.1:" + std::to_string(parts_->service->port());
  demo_port_ = parts_->demo->port();

  // 3. The settings file, for this process and the add-ons' registration.
  const std::string settings_path = temp_dir_ + "/settings.ini";
  {
    std::ofstream file(settings_path);
    // The service base serves as the service, partner and update host alike; the file can only be
    // written here because it needs the ports of the bound listeners.
    file << "[hosts]\nservice = " << service_base_
         << "\npartner = " << service_base_ << "\nupdate = " << service_base_
         << "\n[keys]\nservice_public_key = keys/service_public.der\n"
            "client_private_key = keys/client_private.der\n"
            "phone_token_key = keys/phone_token.key\n"
            "update_public_key = keys/update_public.b64\n"
            "[paths]\nuser_hive = hives/user.db\n"
            "machine_hive = hives/machine.db\ncache = cache\n"
            "[service]\nlisten = 127.0.0.1:"
         << parts_->service->port()
         << "\ndemo_listen = 127.0.0.1:" << demo_port_
         << "\ndatabase = service.db\n"
            "service_private_key = keys/service_private.der\n"
            "client_public_key = keys/client_public.der\n"
            "phone_token_key = keys/phone_token.key\n"
            "update_signing_key = keys/update_signing.b64\n"
            "account_key = account.key\n"
            "[browser]\nheadless = true\nhost_map = "
         << HostResolverRules(demo_port_) << "\n";
    // Checked while the stream is still open, after all writes; any failed insertion leaves the
    // stream failed.
    if (!file) return "cannot write " + settings_path;
  }
  std::vector<std::string> warnings;
  if (!LoadSettingsFrom(settings_path, &settings_, &error, &warnings)) {
    return "settings: " + error;
  }
  // Made before corvane-regsvr and SqliteSettingsStore open the hive databases inside it.
  fs::create_directories(temp_dir_ + "/hives");
  // The previous value is kept so the destructor can restore it; setenv overwrites it for the rest
  // of the process.
  const char* previous = getenv("CORVANE_SETTINGS");
  had_settings_env_ = previous != nullptr;
  if (previous) saved_settings_env_ = previous;
  setenv("CORVANE_SETTINGS", settings_path.c_str(), 1);

  ServiceKeys service_keys;
  if (!LoadServiceKeys(settings_, &service_keys, &error)) {
    return "service keys: " + error;
  }
  // Built only after the settings are loaded, since it needs the service keys and the update host
  // they name.
  parts_->handlers = std::make_unique<ServiceHandlers>(
      *store_, std::move(service_keys), parts_->sealer.get(), clock_,
      settings_.update_host, &parts_->pages);
  // Serving starts only now: the service listener's callback dereferences parts_->handlers, which
  // did not exist before this point.
  parts_->service->Start();
  parts_->demo->Start();

  // 4. The add-ons in the machine hive, as corvane-regsvr registers them.
  for (const std::string& library : options.addon_libraries) {
    RegsvrArgs args;
    args.library = library;
    args.silent = true;
    std::ostringstream out, err;
    // RunRegsvr runs in-process and reads CORVANE_SETTINGS as set above; a nonzero result fails
    // the start with its error output.
    if (RunRegsvr(args, out, err) != 0) {
      return "registering " + library + ": " + err.str();
    }
  }

  // 5. The browser host.
  CryptoKeys client_keys;
  if (!LoadCryptoKeys(settings_, &client_keys, &error)) {
    return "client keys: " + error;
  }
  parts_->hives = std::make_unique<SqliteSettingsStore>(settings_.user_hive,
                                                        settings_.machine_hive);
  parts_->network = std::make_unique<CurlNetwork>(settings_.cache);
  // HostServices is given the hives, network, clock, UUID source and files, so the destructor
  // resets it before resetting the hives and the network.
  parts_->services = std::make_unique<HostServices>(HostServices{
      *parts_->hives, *parts_->network, clock_, parts_->uuids, parts_->files,
      AddonSettings{settings_.service_host, settings_.partner_host,
                    settings_.update_host},
      std::move(client_keys)});
  parts_->loader = std::make_unique<AddonLoader>(*parts_->hives);
  // The loader works on the hives into which step 4 registered the add-ons.
  parts_->addons = std::make_unique<CountingAddonSource>(*parts_->loader);

  ChromiumOptions chromium;
  chromium.binary = kE2eChromium;
  chromium.headless = !options.windowed;
  chromium.user_data_dir = temp_dir_ + "/profile";
  // The profile folder is fresh on each start, so no browser state carries over from another run.
  fs::create_directories(chromium.user_data_dir);
  chromium.host_resolver_rules = HostResolverRules(demo_port_);
  chromium.extra_flags = options.extra_chromium_flags;
  if (options.keep_chromium_log)
    chromium.log_file = temp_dir_ + "/chromium.log";
  // The host gets a raw pointer to the add-on source, which must therefore outlive the host.
  host_ = BrowserHost::Start(chromium, *parts_->services, clock_,
                             parts_->addons.get(), &error);
  if (!host_) return "Chromium: " + error;
  // Only possible once Chromium runs, since the version comes from the started browser.
  const LSTATUS recorded =
      RecordBrowserVersion(*parts_->hives, host_->chromium().version());
  if (recorded != ERROR_SUCCESS) {
    return "browser version record: error " + std::to_string(recorded);
  }
  return "";
}

E2eHarness::~E2eHarness() {
  // The host first (tabs release their add-ons), then the libraries, the
  // listeners and the database.
  if (host_) host_->Shutdown();
  host_.reset();
  parts_->addons.reset();
  parts_->loader.reset();
  parts_->services.reset();
  parts_->network.reset();
  parts_->hives.reset();
  // The listeners stop before the handlers and the store go, because the handlers run on the
  // listener threads and use the store.
  if (parts_->service) parts_->service->Stop();
  if (parts_->demo) parts_->demo->Stop();
  parts_->service.reset();
  parts_->demo.reset();
  parts_->handlers.reset();
  store_.reset();
  parts_.reset();
  // Removed only after everything that keeps files in the folder has ended.
  if (!temp_dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(temp_dir_, ignored);
  }
  if (had_settings_env_) {
    setenv("CORVANE_SETTINGS", saved_settings_env_.c_str(), 1);
  } else {
    unsetenv("CORVANE_SETTINGS");
  }
}

std::vector<std::string> E2eHarness::addon_problems() const {
  // Empty when the start ended before the loader was made.
  return parts_->loader ? parts_->loader->problems()
                        : std::vector<std::string>();
}

std::string E2eHarness::WaitForStat(
    const std::function<bool(const StatRow&)>& match, int64_t timeout_ms) {
  // The mutex stays held around the loop except while the database is read.
  const int64_t deadline = clock_.NowMs() + timeout_ms;
  MutexLock lock(parts_->stats_mutex);
  for (;;) {
    // The count first: a request answered while the rows are read wakes
    // the wait below.
    const uint64_t answered = parts_->stats_answered;
    // Unlocked during the read so listener threads can raise the count meanwhile; the header
    // documents the store as usable from any thread.
    parts_->stats_mutex.Unlock();
    std::vector<StatRow> rows;
    const bool read = store_->Stats(&rows);
    parts_->stats_mutex.Lock();
    // The MutexLock releases the re-taken mutex on every return.
    if (!read) return "cannot read the recorded statistics";
    for (const StatRow& row : rows) {
      if (match(row)) return "";
    }
    const int64_t left = deadline - clock_.NowMs();
    // The deadline is checked only after a full read, so a row that matches just after the
    // deadline still succeeds.
    if (left <= 0) return "no such statistics row was recorded in time";
    // WaitUntil measures against steady_clock, so the remaining time from clock_ is turned into a
    // steady_clock point.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(left);
    // Waits until at least one more statistics answer arrives; WaitUntil returning false means the
    // time ran out.
    while (parts_->stats_answered == answered) {
      if (!parts_->stats_changed.WaitUntil(parts_->stats_mutex, until)) {
        return "no such statistics row was recorded in time";
      }
    }
  }
}

std::vector<std::string> E2eHarness::loaded_addon_libraries() const {
  return parts_->loader ? parts_->loader->loaded_libraries()
                        : std::vector<std::string>();
}

std::shared_ptr<HostTab> E2eHarness::OpenTab(const std::string& url,
                                             std::string* error,
                                             bool new_window) {
  // The tab opens on about:blank and is then sent to `url` by Navigate, so the wanted address is
  // loaded through the tab's browser object and checked by OpenInTab.
  auto tab = host_->OpenTab("about:blank", error, new_window);
  if (!tab) return nullptr;
  *error = Navigate(*tab, url);
  if (!error->empty()) return nullptr;
  return tab;
}

std::string E2eHarness::Navigate(HostTab& tab, const std::string& url) {
  return OpenInTab(tab, url, clock_, kE2eTimeoutMs);
}

std::string E2eHarness::SyncTab(HostTab& tab) {
  struct Barrier {
    Mutex mutex;
    CondVar reached;
    bool done GUARDED_BY(mutex) = false;
  };
  // Shared ownership keeps the barrier alive for the posted task even if SyncTab has already
  // returned on timeout.
  auto barrier = std::make_shared<Barrier>();
  tab.Post([barrier] {
    {
      MutexLock lock(barrier->mutex);
      barrier->done = true;
    }
    barrier->reached.SignalAll();
  });
  const int64_t deadline = clock_.NowMs() + kE2eTimeoutMs;
  MutexLock lock(barrier->mutex);
  while (!barrier->done) {
    const int64_t now = clock_.NowMs();
    if (now >= deadline) return "the tab's thread did not catch up in time";
    barrier->reached.WaitFor(barrier->mutex,
                             std::chrono::milliseconds(deadline - now));
  }
  return "";
}

std::string E2eHarness::CloseTab(const std::shared_ptr<HostTab>& tab) {
  // The snapshot is taken before closing, so the wait needs at least one release after the close
  // began.
  const uint64_t released = parts_->addons->released();
  Json::Value params(Json::objectValue);
  params["targetId"] = tab->target_id();
  // The page target is closed through the browser-wide DevTools session using the tab's target id.
  const DevToolsReply reply = host_->chromium().browser_session()->Call(
      "Target.closeTarget", params, kE2eTimeoutMs);
  if (!reply.ok()) return "close: " + reply.error().ToString();
  if (!parts_->addons->WaitReleasedAbove(released, clock_, kE2eTimeoutMs)) {
    return "the closed tab's add-ons were not released in time";
  }
  // Ended tabs are reaped only after their add-on sets were released.
  host_->ReapEndedTabs();
  return "";
}

}  // namespace corvane
