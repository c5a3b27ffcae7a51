// Test fixture of whole update runs: the dialog on the in-memory desktop
// with virtual time, real requests over the loopback HTTP server, real
// files in a temporary folder, real processes and archives.
#ifndef UPDATER_KEPLO_RUN_FIXTURE_H_
#define UPDATER_KEPLO_RUN_FIXTURE_H_

#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/crypto/key_generation.h"
#include "core/crypto/test_keys.h"
#include "core/crypto/update_signature.h"
#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/linux/files/linux_files.h"
#include "platform/linux/processes/linux_processes.h"
#include "platform/linux/zip/libzip_archive.h"
#include "platform/linux/zip/zip_builder.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "platform/testing/browser_stand_in/browser_stand_in.h"
#include "platform/testing/http_server/http_server.h"
#include "platform/window_model/memory_window_system.h"
#include "updater/bundle_check.h"
#include "updater/install_test_support.h"
#include "updater/keplo_app.h"
#include "updater/keplo_ids.h"
#include "updater/test_offer.h"

namespace corvane {

// Records what the dialog shows; answers the retry dialog from a queue.
class RecordingKeploView : public KeploView {
 public:
  // Most setters do nothing, because the tests check only the texts, progress, visibility, opacity
  // and answers recorded below.
  void OnDialogCreated(Hwnd) override {}
  void SetTitle(const std::u16string& t) override { title = ToUtf8(t); }
  void SetButtonText(int32_t, const std::u16string&) override {}
  void SetHeading(const std::u16string& t) override { heading = ToUtf8(t); }
  void SetSubLabel(const std::u16string& t) override { sub_label = ToUtf8(t); }
  // Each status is appended, not replaced, so tests can read the latest one with statuses.back().
  void SetStatusText(const std::u16string& t) override {
    statuses.push_back(ToUtf8(t));
  }
  void SetProgress(int64_t p) override { progress = p; }
  void EnableControl(int32_t, bool) override {}
  void EnterProgressLayout() override { progress_layout = true; }
  void ShowOutcome(const std::u16string& t) override { outcome = ToUtf8(t); }
  void ShowReleaseNotes(const RtfDocument& d) override {
    notes = ToUtf8(d.PlainText());
  }
  // The ever_visible flag latches. A dialog shown and then hidden again still counts as having
  // been shown.
  void SetVisible(bool v) override {
    visible = v;
    if (v) ever_visible = true;
  }
  void SetOpacity(uint8_t a) override { opacity = a; }
  // The on_ask hook runs with the running count before the answer is taken, so a test can move
  // virtual time while the question is open. An empty queue answers kCancel.
  AskExitAnswer AskExit(const AskExitTexts&,
                        const std::function<bool()>&) override {
    ++asked;
    if (on_ask) on_ask(asked);
    if (answers.empty()) return AskExitAnswer::kCancel;
    AskExitAnswer a = answers.front();
    answers.pop_front();
    return a;
  }

  std::string title, heading, sub_label, outcome, notes;
  std::vector<std::string> statuses;
  int64_t progress = 0;
  bool progress_layout = false;
  bool visible = false;
  bool ever_visible = false;
  uint8_t opacity = 0;
  int asked = 0;
  std::deque<AskExitAnswer> answers;
  std::function<void(int)> on_ask;
};

// The run's network, whose Send throws for an address holding one of the
// texts in throw_on; everything else goes to the real network.
class ThrowingNetwork : public Network {
 public:
  // Only Send is wrapped. The streaming, cache and exclusive-open calls always pass straight
  // through to real.
  std::unique_ptr<ByteStream> OpenStream(const std::string& url,
                                         NetResult* result) override {
    return real->OpenStream(url, result);
  }
  NetResult DownloadToCache(const std::string& url, std::string* cache_path,
                            const TransferLimits& limits) override {
    return real->DownloadToCache(url, cache_path, limits);
  }
  std::unique_ptr<CacheFile> OpenCacheFileExclusive(
      const std::string& cache_path, NetResult* result) override {
    return real->OpenCacheFileExclusive(cache_path, result);
  }
  // Matching is a substring search over the whole URL, so a path such as kZipPath matches its full
  // server address. The throw escapes Send itself, which lets tests check that the caller still
  // posts a failed result.
  NetResult Send(const HttpRequest& request, HttpSink* sink) override {
    for (const std::string& part : throw_on) {
      if (request.url.find(part) != std::string::npos) {
        throw std::runtime_error("transfer threw");
      }
    }
    return real->Send(request, sink);
  }

  // This must point at a live network before the first call; Start sets it on every run.
  Network* real = nullptr;
  std::vector<std::string> throw_on;
};

class KeploRunTest : public ::testing::Test {
 protected:
  // Redirects the program path into the test's app folder, so that installs replace files there
  // and not beside the test binary.
  class TestFiles : public LinuxFiles {
   public:
    std::string ProgramPath() override { return program; }
    std::string TempFolder() override { return temp; }
    std::string program, temp;
  };

  // Everything lives under one unique folder: app/ is the installed home, tmp/ is the temp folder,
  // and cache/ backs the curl cache. The marker and the release-test library start with "old"
  // contents, so tests can tell whether an install replaced them.
  void SetUp() override {
    LinuxFiles plain;
    root_ = plain.MakeUniqueFolder(plain.TempFolder(), "keplo_run");
    ASSERT_FALSE(root_.empty());
    home_ = root_ + "app/";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(root_ + "tmp");
    std::filesystem::create_directories(root_ + "cache");
    files_.program = home_ + "renovo";
    files_.temp = root_ + "tmp/";
    WriteFile(home_ + kHomeMarker, "old marker");
    WriteFile(home_ + kReleaseTestFile, "old library");
    network_ = std::make_unique<CurlNetwork>(root_ + "cache");
    browser_name_ = "kyxruntest" + std::to_string(getpid());
    // Serves default answers for the site list, channel list and report so that every run finds
    // them; tests override single paths afterwards.
    server_.Serve(kSiteListPath, {200, "", {}, "[]"});
    server_.Serve(kChannelListPath, {200, "", {}, ""});
    server_.Serve(kReportPath, {200, "", {}, "{}"});
    SetInstalledVersion("1.3.8.0");
    // Tests that run several cases call SetUp again.
    values_.run_ended = false;
    values_.keep_running = 1;
  }

  // The app goes first so it stops posting work. Then the worker threads are joined, and only
  // after that is the folder removed, so that no thread still writes into it.
  void TearDown() override {
    app_.reset();
    workers_.JoinAll();
    std::filesystem::remove_all(root_);
  }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The updater reads the installed version from this key of the in-memory settings store.
  void SetInstalledVersion(const std::string& version) {
    RegKey key;
    store_.CreateKey(RegRoot::kCurrentUser, u"Software\\Corvane\\Mirelo",
                     KEY_ALL_ACCESS, &key, nullptr);
    std::u16string wide = ToWide(version);
    WriteStringValue(key, u"version", std::u16string_view(wide));
  }

  // What the version reply offers: the bundle's bytes (their digest and
  // size are signed), its kind, the key set that signs, and a change made
  // to the reply after signing (a forged reply).
  struct Bundle {
    // Only these bytes are signed; the server may be told to serve other bytes, which is how the
    // digest tests are set up.
    std::string bytes;
    std::string kind = kUpdateKindArchive;
    // Key set 0 matches the public key that Start puts in the config. Any other set fails the
    // signature check.
    int key_set = 0;
    std::function<void(UpdateOffer*)> change_after_signing;
  };
  // The second argument is not used; the bundle takes its defaults apart from its bytes.
  Bundle MakeBundle(const std::string& bytes, const std::string&) {
    Bundle b;
    b.bytes = bytes;
    return b;
  }
  // The archive replaces both seeded files and adds data/readme.txt, which tests use to see
  // whether anything was extracted.
  std::string MakeZip() {
    ZipBuilder zip;
    zip.AddFile(kReleaseTestFile, "new library")
        .AddFile(kHomeMarker, "new marker")
        .AddFile("data/readme.txt", "hello");
    std::string path = root_ + "bundle.zip";
    EXPECT_TRUE(zip.Write(path));
    return ReadFile(path);
  }

  // Serves the version reply.
  void ServeVersion(const std::string& version, const std::string& data_path,
                    const std::string& name, bool forced,
                    const std::string& info_path, const Bundle& bundle) {
    // An empty path leaves its member out of the JSON, which is how "data url is null" and an
    // unforced offer without notes are produced.
    std::string reply = "{\"clientVersion\":\"" + version + "\"";
    if (!data_path.empty()) {
      reply += ",\"downloadUrl\":\"" + server_.Url(data_path) + "\"";
    }
    if (!info_path.empty()) {
      reply += ",\"infoUrl\":\"" + server_.Url(info_path) + "\"";
    }
    // The change is made to a copy, and the untouched offer goes in as the signed one, so the
    // members shown can differ from what was signed.
    const UpdateOffer offer =
        TestOffer(version, bundle.bytes, name, bundle.kind, forced);
    UpdateOffer shown = offer;
    if (bundle.change_after_signing) bundle.change_after_signing(&shown);
    reply +=
        "," +
        SignedOfferMembers(
            shown, TestKeySet(bundle.key_set).update_signing_key_b64, &offer) +
        "}";
    server_.Serve(kVersionPath, {200, "", {}, reply});
  }

  // The keyboard language is set before the app exists, so it is already in place when the dialog
  // picks its texts.
  void Start(LangId language = 0x0409) {
    desktop_.input_state().SetKeyboardLayoutLanguage(language);
    network_for_run_.real = network_.get();
    const KeploPlatform p = Platform(desktop_, view_, network_for_run_, clock_);
    KeploConfig c;
    // host_ lets a test point the service at another address; otherwise it is the loopback server.
    c.service_host = host_.empty() ? server_.BaseUrl() : host_;
    c.update_host = c.service_host;
    c.update_public_key = TestKeySet(0).update_public_key_b64;
    c.browser_process = browser_name_;
    c.close_timings = CloseTimings{60000, 60000};
    c.deadlines = deadlines_;
    app_ = std::make_unique<CKeploApp>(p, c);
    ASSERT_TRUE(app_->InitInstance());
    // ended_ is the tests' sign that the program has finished and torn its dialog down.
    app_->set_on_destroyed([this] { ended_ = true; });
  }

  // The run's platform: the fixture's parts with the front end, network
  // and clock given.
  KeploPlatform Platform(WindowSystem& desktop, KeploView& view,
                         Network& network, Clock& clock) {
    return KeploPlatform{.desktop = desktop,
                         .view = view,
                         .network = network,
                         .files = files_,
                         .processes = processes_,
                         .zips = zips_,
                         .sleeper = sleeper_,
                         .store = store_,
                         .uuids = uuids_,
                         .workers = workers_,
                         .values = values_,
                         .clock = clock};
  }

  CKeploDlg& dialog() { return app_->dialog(); }

  // Lets every started request finish and every posted message run.
  void Settle() {
    for (;;) {
      int joined = workers_.JoinAll();
      bool ran = loop_.RunPending();
      if (joined == 0 && !ran) return;
    }
  }
  // Moves virtual time forward deadline by deadline, settling between.
  void RunFor(int64_t ms) {
    const int64_t target = clock_.NowMs() + ms;
    Settle();
    for (auto d = loop_.NextDeadline(); d && *d <= target;
         d = loop_.NextDeadline()) {
      clock_.AdvanceToNextDeadline();
      Settle();
    }
    if (clock_.NowMs() < target) clock_.Advance(target - clock_.NowMs());
    Settle();
  }
  // Sends the command, then lets the work it started (the report, say)
  // finish.
  void Command(int32_t id) {
    desktop_.windows().SendMessage(dialog().hwnd(), WM_COMMAND,
                                   static_cast<WPARAM>(id), 0);
    Settle();
  }

  // These are the query strings of the report requests in arrival order, so the last one is the
  // latest report.
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const ServerRequest& r : server_.Requests()) {
      if (r.path == kReportPath) out.push_back(r.query);
    }
    return out;
  }
  std::string LastReport() const {
    auto all = Reports();
    return all.empty() ? std::string() : all.back();
  }
  int CountRequests(const std::string& path) const {
    int n = 0;
    for (const ServerRequest& r : server_.Requests()) n += r.path == path;
    return n;
  }

  // Declaration order matters. The loop takes the clock and the desktop takes the loop, so they
  // are built in that order and destroyed in reverse.
  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  LoopbackHttpServer server_;
  std::unique_ptr<CurlNetwork> network_;
  ThrowingNetwork network_for_run_;  // throws where a test asks
  TestFiles files_;
  LinuxProcesses processes_;
  LibzipOpener zips_;
  FakeSleeper sleeper_;
  MemorySettingsStore store_;
  FakeUuidSource uuids_;
  ThreadWorkers workers_;
  RunValues values_;
  TransferDeadlines deadlines_;
  RecordingKeploView view_;
  // The app is declared after every part it uses, so it is destroyed before them.
  std::unique_ptr<CKeploApp> app_;
  bool ended_ = false;
  std::string root_, home_, browser_name_;
  std::string host_;  // the service's address when not server_'s
};

}  // namespace corvane

#endif  // UPDATER_KEPLO_RUN_FIXTURE_H_
