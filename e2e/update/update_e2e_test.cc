// A real update of a real installation, end to end, on the test's display
// (Xvfb): the installation folder made by the install script, the stand-in
// service on loopback offering a newer signed ZIP bundle with release
// notes, the browser host running headless on a demo page with both add-on
// libraries loaded, and renovo started from the installation folder with
// its window. The window is watched through the X server (its title, its
// size, its paints); Update is clicked with xdotool.
//
// Each case makes everything afresh in a temporary folder: a key set (and
// a second one whose update key signs the bundle of the failing case), the
// settings files of the installation and of the service, the hives, the
// installation, the service's database.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "core/text/text_convert.h"
#include "e2e/update/child_process.h"
#include "e2e/update/x_window_watch.h"
#include "gtest/gtest.h"
#include "platform/linux/zip/zip_builder.h"
#include "service/demo_data.h"
#include "service/fixture_file.h"
#include "service/service_data.h"
#include "updater/gtk/keplo_layout.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr char kNewVersion[] = "1.4.0.0";
constexpr char kBundleName[] = "corvane-1.4.0.0.zip";
constexpr char kDemoPage[] = "http://shop.example.co.kr/join.html";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string Env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// Every regular file below folder, by its path relative to it, with its
// bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[fs::relative(entry.path(), folder).string()] =
          ReadFile(entry.path().string());
    }
  }
  return files;
}

// RTF text of UTF-8 text: ASCII as it stands (with its specials escaped),
// everything else as \uN? escapes.
std::string RtfText(const std::string& utf8) {
  std::string out;
  for (char16_t c : ToWide(utf8)) {
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    }
  }
  return out;
}

std::string ReleaseNotes() {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Noto Sans CJK KR;}}\\f0 "
         "{\\b Corvane " +
         std::string(kNewVersion) + "}\\par " +
         RtfText("자동 입력이 더 빨라졌습니다.") + "\\par {\\i " +
         RtfText("로그인 창을 고쳤습니다.") + "}\\par }";
}

// Whether some process other than this one holds a lock on path (an
// exclusive lock cannot be had).
bool HeldByAnother(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

// Whether the process has the file mapped (a loaded library).
bool Maps(pid_t pid, const std::string& path) {
  return ReadFile("/proc/" + std::to_string(pid) + "/maps").find(path) !=
         std::string::npos;
}

bool IsRed(uint32_t p) {
  return (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
}

// The question layout, painted: the full dialog with its notes and
// buttons drawn.
bool QuestionShown(const WindowImage& image) {
  return image.height >= keplo_layout::kDialog.height() &&
         image.Varied(keplo_layout::kNotes) &&
         image.Varied(keplo_layout::kUpdateButton) &&
         image.Varied(keplo_layout::kNoButton);
}

// The progress layout, painted: the window shortened below Cancel, with
// Cancel drawn.
bool ProgressShown(const WindowImage& image) {
  return image.height >=
             keplo_layout::kCancelButton.bottom + keplo_layout::kBelowCancel &&
         image.height < keplo_layout::kUpdateButton.top &&
         image.Varied(keplo_layout::kCancelButton);
}

// The failure outcome: red text in the sub label.
bool FailureShown(const WindowImage& image) {
  return ProgressShown(image) &&
         image.Count(keplo_layout::kSubLabel, IsRed) > 10;
}

struct UpdateCase {
  const char* name;
  bool forced;                  // the version is a forced update
  bool signed_with_other_key;   // not the installation's update key
  const char* keyboard_layout;  // "kr": Korean texts
  const char* title;            // of the update window
  int time_scale;
  bool rerun_browser;  // run the updated browser host once more
};

const UpdateCase kCases[] = {
    {"Asked", false, false, "kr", "파를로 업데이트", 10, true},
    {"Forced", true, false, "us", "Lumeno Update Manager", 10, false},
    {"WrongSignature", false, true, "kr", "파를로 업데이트", 5, false},
};

class UpdateEndToEndTest : public ::testing::TestWithParam<UpdateCase> {
 protected:
  void SetUp() override {
    if (Env("DISPLAY").empty()) GTEST_SKIP() << "no display";
    if (access("/usr/lib/chromium/chromium", X_OK) != 0) {
      GTEST_SKIP() << "Chromium is not installed";
    }
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "no xdotool";
    repo_ = Env("CORVANE_REPO");
    build_ = Env("CORVANE_BUILD_DIR");
    service_program_ = Env("CORVANE_SERVICE_PROGRAM");
    ASSERT_FALSE(repo_.empty() || build_.empty() || service_program_.empty())
        << "run through ctest";
    ASSERT_TRUE(watch_.ok()) << watch_.error();

    std::string tmp = fs::temp_directory_path().string() + "/update_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(tmp.data()), nullptr);
    dir_ = tmp + "/";
    install_ = dir_ + "install/";
    for (const char* sub : {"hives", "cache", "config", "data", "tmp"}) {
      fs::create_directories(dir_ + sub);
    }
    client_settings_ = dir_ + "client.ini";
    service_settings_ = dir_ + "service.ini";
    // The browser program runs under a name of its own that
    // [updater] browser_process names: the updater ends this test's browser
    // only, and an updater run elsewhere on the machine (looking for
    // "corvane-browser") leaves it alone.
    browser_name_ = "update-e2e-browser" + std::to_string(getpid());
  }

  void TearDown() override {
    if (renovo_.running()) renovo_.KillGroup();
    // Also what the browser host started (Chromium), if anything is left.
    browser_.KillGroup();
    if (service_.running()) {
      service_.Signal(SIGTERM);
      if (!service_.WaitExit(DeadlineIn(10))) service_.KillGroup();
    }
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
    if (HasFailure() && !dir_.empty()) {
      std::cerr << "kept for a look: " << dir_ << "\n";
    }
  }

  // The environment of every program the test starts.
  std::map<std::string, std::string> ClientEnv() const {
    return {{"CORVANE_SETTINGS", client_settings_},
            {"XDG_CONFIG_HOME", dir_ + "config"},
            {"XDG_DATA_HOME", dir_ + "data"},
            {"XDG_CACHE_HOME", dir_ + "cache"},
            {"TMPDIR", dir_ + "tmp"}};
  }
  std::map<std::string, std::string> ServiceEnv() const {
    std::map<std::string, std::string> env = ClientEnv();
    env["CORVANE_SETTINGS"] = service_settings_;
    return env;
  }

  // Runs a program to its end; its standard output, failing the test when
  // it does not exit with 0.
  std::string Run(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env,
                  const std::string& what) {
    std::string out;
    const std::string err = dir_ + what + ".stderr";
    const int code = RunToEnd({argv, env, err}, DeadlineIn(120), &out);
    EXPECT_EQ(code, 0) << what << ": " << out << ReadFile(err);
    return out;
  }

  void WriteClientSettings(int time_scale) {
    const std::string k = dir_ + "keys/";
    std::string hosts;
    if (service_port_ > 0) {
      const std::string base =
          "http://127.0.0.1:" + std::to_string(service_port_);
      hosts = "[hosts]\nservice = " + base + "\npartner = " + base +
              "\nupdate = " + base + "\n";
    }
    const std::string demo = "127.0.0.1:" + std::to_string(demo_port_);
    ASSERT_TRUE(WriteFile(
        client_settings_,
        hosts + "[keys]\nservice_public_key = " + k +
            "service_public.der\nclient_private_key = " + k +
            "client_private.der\nphone_token_key = " + k +
            "phone_token.key\nupdate_public_key = " + k +
            "update_public.b64\n[paths]\nuser_hive = " + dir_ +
            "hives/user.db\nmachine_hive = " + dir_ +
            "hives/machine.db\ncache = " + dir_ +
            "cache\n[updater]\ntime_scale = " + std::to_string(time_scale) +
            "\nbrowser_process = " + browser_name_ +
            "\n[browser]\nheadless = true\nhost_map = MAP *.example.co.kr " +
            demo + ", MAP *.example.kr " + demo + ", MAP *.example.com " +
            demo + "\n"));
  }

  void WriteServiceSettings(bool other_signing_key) {
    const std::string k = dir_ + "keys/";
    const std::string signing = dir_ +
                                (other_signing_key ? "other_keys/" : "keys/") +
                                "update_signing.b64";
    // No [hosts] update: the version reply names the service's own port.
    ASSERT_TRUE(
        WriteFile(service_settings_,
                  "[service]\nlisten = 127.0.0.1:0\ndemo_listen = 127.0.0.1:0\n"
                  "database = " +
                      dir_ + "service.db\nservice_private_key = " + k +
                      "service_private.der\nclient_public_key = " + k +
                      "client_public.der\nphone_token_key = " + k +
                      "phone_token.key\nupdate_signing_key = " + signing +
                      "\naccount_key = " + dir_ + "account.key\n"));
  }

  // New versions of the installed programs and libraries (their stripped
  // builds), the marker, and a file the installation did not have. renovo
  // is among them: the update replaces the program that runs it.
  void MakeBundle() {
    // Every case installs the same build: the bundle is made once.
    struct Made {
      std::map<std::string, std::string> installed, files;
      std::string zip;
    };
    static Made* const made = new Made;
    std::map<std::string, std::string> installed = Snapshot(install_);
    installed.erase(browser_name_);
    if (installed != made->installed || made->zip.empty()) {
      made->installed = installed;
      made->files.clear();
      for (const auto& [name, bytes] : installed) {
        std::string content;
        const std::string stripped = dir_ + "tmp/stripped";
        std::string ignored;
        if (RunToEnd(
                {{"/usr/bin/strip", "-o", stripped, install_ + name}, {}, ""},
                DeadlineIn(60), &ignored) == 0) {
          content = ReadFile(stripped);
        } else {
          content = bytes + "1.4.0.0\n";
        }
        ASSERT_NE(content, bytes) << name;
        made->files[name] = content;
      }
      made->files["docs/NEWS.txt"] =
          "Corvane 1.4.0.0\n자동 입력이 더 빨라졌습니다.\n";
      // Programs are recorded executable, as an installer's archive has
      // them: the entry's execute rights are what the update installs.
      ZipBuilder zip;
      for (const auto& [name, content] : made->files) {
        const bool program = access((install_ + name).c_str(), X_OK) == 0;
        zip.AddFile(name, content, /*stored=*/false, program ? 0755 : 0644);
      }
      ASSERT_TRUE(zip.Write(dir_ + kBundleName));
      made->zip = ReadFile(dir_ + kBundleName);
    }
    bundle_files_ = made->files;
    bundle_ = made->zip;
    ASSERT_FALSE(bundle_.empty());
    ASSERT_EQ(bundle_files_.count("renovo"), 1u);
  }

  // The service's data: the demo data set, its current version replaced
  // by the new one.
  void ImportVersion(bool forced) {
    ServiceData data = DemoData();
    VersionRow version;
    version.client_version = kNewVersion;
    version.name = kBundleName;
    version.forced_update = forced;
    version.current = true;
    version.notes_rtf = ReleaseNotes();
    version.bundle = bundle_;
    data.versions = {version};
    ASSERT_TRUE(WriteFile(dir_ + "fixture.json", WriteFixture(data)));
    Run({service_program_, "import", dir_ + "fixture.json"}, ServiceEnv(),
        "import");
  }

  void StartService() {
    std::string error;
    ASSERT_TRUE(service_.Start(
        {{service_program_, "serve"}, ServiceEnv(), dir_ + "service.stderr"},
        &error))
        << error;
    // "corvane-service: service on port N, demo sites on port M, ..."
    const Deadline deadline = DeadlineIn(30);
    while (std::optional<std::string> line = service_.ReadLine(deadline)) {
      if (sscanf(line->c_str(),
                 "corvane-service: service on port %d, demo sites on port %d",
                 &service_port_, &demo_port_) == 2) {
        break;
      }
    }
    ASSERT_GT(service_port_, 0) << ReadFile(dir_ + "service.stderr");
    ASSERT_GT(demo_port_, 0);
  }

  // The browser host from the installation folder, on the demo page; it
  // stays there (waiting for an element that never comes) until ended.
  void StartBrowser() {
    std::string error;
    ASSERT_TRUE(browser_.Start(
        {{install_ + browser_name_, "--headless", "--timeout", "60", "--open",
          kDemoPage, "--eval", "document.readyState", "--timeout", "600",
          "--wait", "#never-there"},
         ClientEnv(),
         dir_ + "browser.stderr"},
        &error))
        << error;
    const std::optional<std::string> ready = browser_.ReadLine(DeadlineIn(60));
    ASSERT_TRUE(ready.has_value()) << ReadFile(dir_ + "browser.stderr");
    EXPECT_EQ(*ready, "\"complete\"");
    // The loader names every add-on it could not load on standard error.
    EXPECT_EQ(ReadFile(dir_ + "browser.stderr").find("add-on:"),
              std::string::npos)
        << ReadFile(dir_ + "browser.stderr");
    for (const char* library : {"kyx_parlo.so", "vey_lumeno.so"}) {
      EXPECT_TRUE(Maps(browser_.pid(), install_ + library)) << library;
      EXPECT_TRUE(HeldByAnother(install_ + library)) << library;
    }
  }

  std::string SaveShot(const WindowImage& image, const std::string& what) {
    const std::string path = ArtifactFolder() + "update_e2e_" +
                             GetParam().name + "_" + what + ".png";
    EXPECT_TRUE(image.SavePng(path)) << path;
    return path;
  }

  // Clicks the middle of r of the watched window.
  void Click(unsigned long window, const Rect& r) {
    std::string out;
    EXPECT_EQ(RunToEnd({{"/usr/bin/xdotool", "mousemove", "--sync", "--window",
                         std::to_string(window),
                         std::to_string(r.left + r.width() / 2),
                         std::to_string(r.top + r.height() / 2), "click", "1"},
                        {},
                        ""},
                       DeadlineIn(30), &out),
              0);
  }

  // The service's last recorded report line.
  std::string LastReport() {
    const std::string out =
        Run({service_program_, "reports"}, ServiceEnv(), "reports");
    const size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1,
                      end + 1 - (start == std::string::npos ? 0 : start + 1));
  }

  // One line on standard error per stage, with the time since the case
  // began: where a slow run spends it.
  void Note(const char* stage) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started_);
    std::cerr << "update_e2e " << GetParam().name << ": " << stage << " at "
              << ms.count() / 1000.0 << " s\n";
  }

  const Deadline started_ = std::chrono::steady_clock::now();
  XWindowWatch watch_;
  std::string repo_, build_, service_program_;
  std::string dir_, install_, client_settings_, service_settings_;
  std::string browser_name_;
  int service_port_ = 0;
  int demo_port_ = 0;
  std::map<std::string, std::string> bundle_files_;
  std::string bundle_;
  ChildProcess service_, browser_, renovo_;
};

TEST_P(UpdateEndToEndTest, UpdatesTheInstallationFolder) {
  const UpdateCase& c = GetParam();

  // The installation, as the install script makes it.
  ASSERT_NO_FATAL_FAILURE(WriteClientSettings(c.time_scale));
  Run({"/bin/bash", repo_ + "/scripts/install.sh", install_, "--build", build_},
      ClientEnv(), "install");
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(fs::exists(dir_ + "config/autostart/corvane-renovo.desktop"));
  ASSERT_EQ(link((install_ + "corvane-browser").c_str(),
                 (install_ + browser_name_).c_str()),
            0);
  Run({install_ + "corvane-keys", "generate", dir_ + "keys"}, ClientEnv(),
      "keys");
  Run({install_ + "corvane-keys", "generate", dir_ + "other_keys"}, ClientEnv(),
      "other_keys");
  ASSERT_FALSE(HasFailure());

  // The service, offering the new version.
  Note("installed");
  ASSERT_NO_FATAL_FAILURE(MakeBundle());
  ASSERT_NO_FATAL_FAILURE(WriteServiceSettings(c.signed_with_other_key));
  ASSERT_NO_FATAL_FAILURE(ImportVersion(c.forced));
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(WriteClientSettings(c.time_scale));

  Note("service running");
  ASSERT_NO_FATAL_FAILURE(StartBrowser());
  Note("browser on the demo page");
  std::map<std::string, std::string> before;
  if (c.signed_with_other_key) before = Snapshot(install_);
  const std::string renovo_before = ReadFile(install_ + "renovo");
  ASSERT_TRUE(renovo_before != bundle_files_["renovo"]);

  // renovo from the installation folder, with its window.
  std::map<std::string, std::string> env = ClientEnv();
  env["XKB_DEFAULT_LAYOUT"] = c.keyboard_layout;
  std::string error;
  ASSERT_TRUE(renovo_.Start(
      {{install_ + "renovo"}, env, dir_ + "renovo.stderr"}, &error))
      << error;
  const unsigned long window = watch_.WaitForWindow(c.title, DeadlineIn(60));
  ASSERT_NE(window, 0u) << "no window \"" << c.title << "\"; "
                        << ReadFile(dir_ + "renovo.stderr");
  Note("window shown");
  WindowImage image;
  if (!c.forced) {
    ASSERT_TRUE(watch_.WaitForContent(QuestionShown, DeadlineIn(30), &image))
        << SaveShot(image, "question_not_shown");
    SaveShot(image, "question");
    Click(window, keplo_layout::kUpdateButton);
  }
  ASSERT_TRUE(watch_.WaitForContent(ProgressShown, DeadlineIn(30), &image))
      << SaveShot(image, "progress_not_shown");
  SaveShot(image, "progress");
  if (c.forced) {
    // A forced update shows in the work area's lower-right corner.
    const Rect placed = watch_.ScreenRect();
    EXPECT_EQ(placed.right, watch_.screen_width() - 5);
    EXPECT_EQ(placed.bottom, watch_.screen_height() - 5);
  }
  if (c.signed_with_other_key) {
    EXPECT_TRUE(watch_.WaitForContent(FailureShown, DeadlineIn(30), &image))
        << SaveShot(image, "failure_not_shown");
    SaveShot(image, "failure");
  }

  const std::optional<int> status = renovo_.WaitExit(DeadlineIn(60));
  ASSERT_TRUE(status.has_value()) << "renovo did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << ReadFile(dir_ + "renovo.stderr");

  Note("renovo ended");
  const std::string report = LastReport();
  if (!c.signed_with_other_key) {
    // The browser host was ended by the updater, and every file of the
    // bundle is in place, whole.
    EXPECT_TRUE(browser_.WaitExit(DeadlineIn(10)).has_value())
        << "the browser still runs";
    for (const auto& [name, content] : bundle_files_) {
      EXPECT_TRUE(ReadFile(install_ + name) == content) << name;
    }
    // renovo replaced its own program while it ran: the new one is whole
    // and can be run.
    EXPECT_TRUE(ReadFile(install_ + "renovo") == bundle_files_["renovo"]);
    EXPECT_EQ(access((install_ + "renovo").c_str(), X_OK), 0);
    if (c.rerun_browser) {
      // The new browser host loads the new add-on libraries; the form-fill
      // add-on puts its start button on the demo page.
      const std::string out =
          Run({install_ + "corvane-browser", "--headless", "--timeout", "60",
               "--open", kDemoPage, "--timeout", "20", "--wait",
               "#kyx_start_button", "--eval", "document.readyState"},
              ClientEnv(), "browser_after");
      EXPECT_EQ(out, "\"complete\"\n");
      EXPECT_EQ(ReadFile(dir_ + "browser_after.stderr").find("add-on:"),
                std::string::npos)
          << ReadFile(dir_ + "browser_after.stderr");
    }
    EXPECT_NE(report.find(" result=0 "), std::string::npos) << report;
    EXPECT_NE(report.find("bundle_download_finished_" +
                          std::to_string(bundle_.size()) + "_KillExit"),
              std::string::npos)
        << report;
  } else {
    // Nothing changed and no browser was ended; the failure was reported.
    const std::optional<int> ended = browser_.WaitExit(DeadlineIn(0));
    EXPECT_FALSE(ended.has_value())
        << "the browser ended, status " << ended.value_or(0) << ": "
        << ReadFile(dir_ + "browser.stderr");
    EXPECT_TRUE(Snapshot(install_) == before);
    EXPECT_TRUE(ReadFile(install_ + "renovo") == renovo_before);
    EXPECT_EQ(report.find(" result=0 "), std::string::npos) << report;
    EXPECT_NE(report.find("bundle_signature_invalid"), std::string::npos)
        << report;
  }
  EXPECT_NE(report.find(" ver=1.4.0.0 oldver=1.3.8.0 "), std::string::npos)
      << report;
}

INSTANTIATE_TEST_SUITE_P(Runs, UpdateEndToEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UpdateCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace corvane
