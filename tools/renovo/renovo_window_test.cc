// Runs the built renovo program with its window on the test's display
// (Xvfb) against a loopback service: the window is found by its title,
// Update is clicked where the dialog draws it, and the program installs
// the bundle and ends by itself.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/crypto/test_keys.h"
#include "core/crypto/update_signature.h"
#include "core/identity/registry_value.h"
#include "gtest/gtest.h"
#include "platform/linux/files/linux_files.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"
#include "platform/linux/zip/zip_builder.h"
#include "platform/testing/gui/gui_test_support.h"
#include "platform/testing/http_server/http_server.h"
#include "updater/bundle_check.h"
#include "updater/gtk/keplo_layout.h"
#include "updater/test_offer.h"

extern char** environ;

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so the bytes served for the bundle are exactly the bytes ZipBuilder wrote
// and the bytes the offer signs.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The temporary stream is closed at the end of the statement, so the file is complete before any
// later step reads or copies it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Runs a program and returns its standard output (empty on failure).
std::string Output(const std::vector<std::string>& command) {
  // The child's standard output is bound to the write end, and the parent reads the other end
  // until every writer has closed it.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  // The child does not need the read end, so it is closed there.
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  // argv needs non-const char pointers, so the command is copied into a local vector whose buffers
  // stay alive through the spawn.
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its own write end; while it stayed open, read would never see end of file
  // and the loop would block after the child exits.
  close(pipe_fds[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  // When the spawn failed, nothing is read and the result stays empty.
  while (spawned == 0 && (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    out.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  // Waits for the child so the caller sees its whole run finished.
  if (spawned == 0) waitpid(pid, nullptr, 0);
  return out;
}

class RenovoWindowTest : public ::testing::Test {
 protected:
  // Without a display or xdotool the test is skipped rather than failed; RENOVO_PROGRAM, which
  // names the built program, is required.
  void SetUp() override {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    if (!HasProgram("xdotool")) GTEST_SKIP() << "xdotool missing";
    const char* program = getenv("RENOVO_PROGRAM");
    ASSERT_NE(program, nullptr);
    LinuxFiles files;
    dir_ = files.MakeUniqueFolder(files.TempFolder(), "renovo_window");
    ASSERT_FALSE(dir_.empty());
    // The program runs from its own copy beside old library files, so the install rewrites only
    // the temporary folder and the final check can see "old library" become "new library".
    home_ = dir_ + "app/";
    fs::create_directories(home_);
    fs::copy_file(program, home_ + "renovo");
    WriteFile(home_ + "dralo_lumeno.so", "old marker");
    WriteFile(home_ + "vey_lumeno.so", "old library");
    // The public key of test key set 0; the offer below is signed with that set's signing key.
    WriteFile(dir_ + "update.pub", TestKeySet(0).update_public_key_b64 + "\n");
    settings_ = dir_ + "settings.ini";
    // Both hosts point at the loopback server, and the stores and cache sit in the temporary
    // folder; browser_process sets the name the updater's closer looks for.
    WriteFile(settings_, "[hosts]\nservice = " + server_.BaseUrl() +
                             "\nupdate = " + server_.BaseUrl() +
                             "\n[keys]\nupdate_public_key = " + dir_ +
                             "update.pub\n[paths]\nuser_hive = " + dir_ +
                             "user.db\nmachine_hive = " + dir_ +
                             "machine.db\ncache = " + dir_ +
                             "cache\n[updater]\ntime_scale = 50\n"
                             "browser_process = kyxwindowtest\n");
    SqliteSettingsStore store(dir_ + "user.db", dir_ + "machine.db");
    RegKey key;
    ASSERT_EQ(
        store.CreateKey(RegRoot::kCurrentUser, u"Software\\Corvane\\Mirelo",
                        KEY_ALL_ACCESS, &key, nullptr),
        ERROR_SUCCESS);
    WriteStringValue(key, u"version", std::u16string_view(u"1.3.8.0"));
    // Reports are answered with an empty JSON object; their queries are kept for LastReport.
    server_.Serve("/client/update/log.json", {200, "", {}, "{}"});
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Returns the query of the last report sent, or an empty text when none was sent.
  std::string LastReport() {
    std::string last;
    for (const ServerRequest& r : server_.Requests()) {
      if (r.path == "/client/update/log.json") last = r.query;
    }
    return last;
  }

  LoopbackHttpServer server_;
  std::string dir_, home_, settings_;
};

TEST_F(RenovoWindowTest, UpdateClickedInTheWindowInstallsTheZip) {
  // The new bundle carries both library names, so the install replaces the old files written in
  // SetUp.
  ZipBuilder zip;
  zip.AddFile("vey_lumeno.so", "new library").AddFile("dralo_lumeno.so", "m");
  ASSERT_TRUE(zip.Write(dir_ + "b.zip"));
  const std::string bytes = ReadFile(dir_ + "b.zip");
  // The same bytes are served, signed in the offer, and counted in the report checked at the end.
  server_.Serve("/dl/b.zip", {200, "", {}, bytes});
  server_.Serve("/notes/info.rtf",
                {200, "", {}, "{\\rtf1\\ansi {\\b New:} faster.\\par}"});
  server_.Serve("/client/version/get.json",
                {200,
                 "",
                 {},
                 "{\"clientVersion\":\"1.4.0.0\",\"downloadUrl\":\"" +
                     server_.Url("/dl/b.zip") + "\",\"infoUrl\":\"" +
                     server_.Url("/notes/info.rtf") + "\"," +
                     SignedOfferMembers(TestOffer("1.4.0.0", bytes),
                                        TestKeySet(0).update_signing_key_b64) +
                     "}"});

  const std::string program = home_ + "renovo";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Standard input comes from /dev/null; exit codes 126 (cannot open it) and 127 (exec failed)
    // are non-zero, so the exit check below fails.
    int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(126);
    dup2(null, 0);
    setenv("CORVANE_SETTINGS", settings_.c_str(), 1);
    setenv("TMPDIR", dir_.c_str(), 1);
    setenv("XKB_DEFAULT_LAYOUT", "us", 1);
    execl(program.c_str(), program.c_str(), nullptr);
    _exit(127);
  }
  // The window appears once the release notes are loaded (the search
  // waits for it, at most a minute).
  const std::string found =
      Output({"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible",
              "--name", "^Lumeno Update Manager$"});
  // xdotool prints one window id per line; the first is used.
  const std::string window = found.substr(0, found.find('\n'));
  EXPECT_FALSE(window.empty());
  if (!window.empty()) {
    EXPECT_FALSE(ScreenshotWindow(window, "renovo_question_en").empty());
    // Clicks the button's centre relative to the window: a rectangle with left 20 and width 100
    // gives x = 20 + 50 = 70.
    const Rect update = keplo_layout::kUpdateButton;
    EXPECT_TRUE(RunProgram(
        "xdotool",
        {"mousemove", "--sync", "--window", window,
         std::to_string(update.left + update.width() / 2),
         std::to_string(update.top + update.height() / 2), "click", "1"}));
  } else {
    // With no window to click, the program is ended so the waitpid below does not wait forever.
    kill(pid, SIGTERM);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The program must end by itself with status 0 after installing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(home_ + "vey_lumeno.so"), "new library");
  // "_KillExit" is the event that BrowserCloser::CloseBrowser records after ending browsers, so
  // the report shows the close step ran before the install.
  EXPECT_NE(LastReport().find("&result=0&lasterror=13__1_bundle_download_"
                              "finished_" +
                              std::to_string(bytes.size()) + "_KillExit"),
            std::string::npos)
      << LastReport();
}

}  // namespace
}  // namespace corvane
