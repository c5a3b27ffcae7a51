// Runs the built renovo program against a loopback service with a fast
// time scale: whole runs from the outside, as a user starts it.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/crypto/key_generation.h"
#include "core/crypto/test_keys.h"
#include "core/crypto/update_signature.h"
#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/linux/files/linux_files.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"
#include "platform/linux/zip/zip_builder.h"
#include "platform/testing/http_server/http_server.h"
#include "updater/bundle_check.h"
#include "updater/test_offer.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The temporary stream is flushed and closed at the end of this statement.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class RenovoProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = getenv("RENOVO_PROGRAM");
    ASSERT_NE(program, nullptr);
    LinuxFiles files;
    dir_ = files.MakeUniqueFolder(files.TempFolder(), "renovo_program");
    ASSERT_FALSE(dir_.empty());
    home_ = dir_ + "app/";
    fs::create_directories(home_);
    fs::copy_file(program, home_ + "renovo");
    WriteFile(home_ + "dralo_lumeno.so", "old marker");
    WriteFile(home_ + "vey_lumeno.so", "old library");
    WriteFile(dir_ + "update.pub", TestKeySet(0).update_public_key_b64 + "\n");
    settings_ = dir_ + "settings.ini";
    WriteFile(settings_, "[hosts]\nservice = " + server_.BaseUrl() +
                             "\nupdate = " + server_.BaseUrl() +
                             "\n[keys]\nupdate_public_key = " + dir_ +
                             "update.pub\n[paths]\nuser_hive = " + dir_ +
                             "user.db\nmachine_hive = " + dir_ +
                             "machine.db\ncache = " + dir_ +
                             "cache\n[updater]\ntime_scale = 1000\n"
                             "browser_process = kyxprogramtest\n");
    // Opens the same two databases that the settings file names, so the program reads this
    // version.
    SqliteSettingsStore store(dir_ + "user.db", dir_ + "machine.db");
    RegKey key;
    ASSERT_EQ(
        store.CreateKey(RegRoot::kCurrentUser, u"Software\\Corvane\\Mirelo",
                        KEY_ALL_ACCESS, &key, nullptr),
        ERROR_SUCCESS);
    WriteStringValue(key, u"version", std::u16string_view(u"1.3.8.0"));
    // The report endpoint answers every run with an empty object; LastReport reads the query
    // strings the program sends there.
    server_.Serve("/client/update/log.json", {200, "", {}, "{}"});
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Result {
    int exit_code = -1;
    std::string out, err;
  };
  // exit_code stays -1 when fork fails or when the child ends by a signal.
  Result Run(const std::string& input, const std::string& lang) {
    Result result;
    pid_t pid = Spawn(input, lang, -1);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
    }
    result.out = ReadFile(dir_ + "stdout");
    result.err = ReadFile(dir_ + "stderr");
    return result;
  }
  // Starts the program; its standard output goes to stdout_fd when that
  // is not -1 (a pipe the test reads progress from), else to a file.
  pid_t Spawn(const std::string& input, const std::string& lang,
              int stdout_fd) {
    WriteFile(dir_ + "stdin", input);
    std::string program = home_ + "renovo";
    pid_t pid = fork();
    // The child redirects its three standard streams, then execs. Exit 126 means a file could not
    // be opened and 127 means exec failed, so these show up in exit_code.
    if (pid == 0) {
      int in = open((dir_ + "stdin").c_str(), O_RDONLY);
      int out = stdout_fd != -1 ? stdout_fd
                                : open((dir_ + "stdout").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err =
          open((dir_ + "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      setenv("CORVANE_SETTINGS", settings_.c_str(), 1);
      setenv("TMPDIR", dir_.c_str(), 1);
      // With both display variables unset, ChooseFrontEnd picks the terminal and setxkbmap is
      // never run; with the layout and locale variables cleared, LANG alone decides the language.
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("XKB_DEFAULT_LAYOUT");
      unsetenv("LC_ALL");
      unsetenv("LC_MESSAGES");
      setenv("LANG", lang.c_str(), 1);
      execl(program.c_str(), program.c_str(), nullptr);
      _exit(127);
    }
    return pid;
  }
  // The query of the last report in request order, or empty when none was sent.
  std::string LastReport() {
    std::string last;
    for (const ServerRequest& r : server_.Requests()) {
      if (r.path == "/client/update/log.json") last = r.query;
    }
    return last;
  }

  // A forced (unasked) offer of version 1.4.0.0 with these bundle bytes.
  void ServeForcedOffer(const std::string& bytes) {
    server_.Serve("/dl/b.zip", {200, "", {}, bytes});
    server_.Serve(
        "/client/version/get.json",
        {200,
         "",
         {},
         "{\"downloadUrl\":\"" + server_.Url("/dl/b.zip") + "\"," +
             SignedOfferMembers(
                 TestOffer("1.4.0.0", bytes, "b.zip", kUpdateKindArchive,
                           /*forced=*/true),
                 TestKeySet(0).update_signing_key_b64) +
             "}"});
  }

  LoopbackHttpServer server_;
  std::string dir_, home_, settings_;
};

TEST_F(RenovoProgramTest, NoUpdateDueEndsQuietly) {
  server_.Serve("/client/version/get.json",
                {200, "", {}, "{\"clientVersion\":\"1.3.8.0\"}"});
  Result r = Run("", "en_US.UTF-8");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(LastReport().find("&result=3&lasterror=13__1_already_updated"),
            std::string::npos)
      << LastReport();
}

// A Korean LANG selects the Korean texts. The release notes are RTF declaring code page 949, and
// the output must show them converted to UTF-8.
TEST_F(RenovoProgramTest, KoreanQuestionAnsweredYesInstallsTheZip) {
  ZipBuilder zip;
  zip.AddFile("vey_lumeno.so", "new library").AddFile("dralo_lumeno.so", "m");
  ASSERT_TRUE(zip.Write(dir_ + "b.zip"));
  const std::string bytes = ReadFile(dir_ + "b.zip");
  server_.Serve("/dl/b.zip", {200, "", {}, bytes});
  server_.Serve(
      "/notes/info.rtf",
      {200, "", {}, "{\\rtf1\\ansicpg949 \\'c7\\'d1\\'b1\\'db\\par}"});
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
  // "y\n" on standard input answers the update question.
  Result r = Run("y\n", "ko_KR.UTF-8");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("최신 버전으로 업데이트 하시겠습니까?"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("한글"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("업데이트 완료"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(home_ + "vey_lumeno.so"), "new library");
  // The report ends with the downloaded byte count, taken from the bundle built above.
  EXPECT_NE(LastReport().find("&result=0&lasterror=13__1_bundle_download_"
                              "finished_" +
                              std::to_string(bytes.size()) + "_KillExit"),
            std::string::npos)
      << LastReport();
}

// The installed version is recorded: the next run has nothing to do and
// leaves the browser alone. A new file keeps its entry's execute rights,
// never a set-id bit; nothing of the run is left behind.
TEST_F(RenovoProgramTest, SecondRunAfterAnUpdateHasNothingToDo) {
  ZipBuilder zip;
  zip.AddFile("vey_lumeno.so", "new library")
      .AddFile("dralo_lumeno.so", "m")
      .AddFile("bin/tool", "#!/bin/sh\n", false, 04755)
      .AddFile("bin/data", "d", false, 0600);
  ASSERT_TRUE(zip.Write(dir_ + "b.zip"));
  const std::string bytes = ReadFile(dir_ + "b.zip");
  ServeForcedOffer(bytes);
  // A forced offer asks nothing, so the input stays empty.
  Result first = Run("", "C");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_NE(LastReport().find("&result=0&"), std::string::npos) << LastReport();
  EXPECT_EQ(ReadFile(home_ + "vey_lumeno.so"), "new library");
  const auto tool = fs::status(home_ + "bin/tool").permissions();
  // The entry stored with mode 04755 must come out as 0755, and the one with 0600 as 0644.
  EXPECT_EQ(tool, fs::perms(0755)) << static_cast<int>(tool);
  EXPECT_EQ(fs::status(home_ + "bin/data").permissions(), fs::perms(0644));
  EXPECT_FALSE(fs::exists(home_ + ".renovo-switch"));

  // Changing the file after the update proves that the second run does not install again.
  WriteFile(home_ + "vey_lumeno.so", "changed after the update");
  server_.ClearRequests();
  Result second = Run("", "C");
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_NE(LastReport().find("&ver=1.4.0.0&oldver=1.4.0.0&result=3&"
                              "lasterror=13__1_already_updated"),
            std::string::npos)
      << LastReport();
  EXPECT_EQ(ReadFile(home_ + "vey_lumeno.so"), "changed after the update");
  // TMPDIR is dir_, so any work folder of the run would appear here with the "KYX" prefix.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_NE(entry.path().filename().string().rfind("KYX", 0), 0u)
        << entry.path();
  }
}

// A large installation killed (SIGKILL) at points chosen from its progress
// lines: right after the kill the folder is all old, all new or holds a
// recorded switch; after the next run it is all old or all new, with no
// staging folder and no work folder left.
TEST_F(RenovoProgramTest, KilledAnywhereInAnInstallationEndsAllOldOrAllNew) {
  // 400 files of about 2 KB each give many "Extracting:" lines to kill between.
  constexpr int kFiles = 400;
  constexpr int kNewOnly = 40;
  ZipBuilder zip;
  const std::string padding(2048, 'p');
  for (int i = 0; i < kFiles; ++i) {
    zip.AddFile("lib/part" + std::to_string(i), "new" + padding);
  }
  for (int i = 0; i < kNewOnly; ++i) {
    zip.AddFile("added/file" + std::to_string(i), "added");
  }
  zip.AddFile("dralo_lumeno.so", "new marker");
  ASSERT_TRUE(zip.Write(dir_ + "b.zip"));
  const std::string bytes = ReadFile(dir_ + "b.zip");

  enum class State { kOld, kNew, kRecorded, kMixed };
  // Classifies the folder: every lib file old and nothing added, every file new and every addition
  // present, a recorded switch journal, or anything else as mixed.
  auto state = [&] {
    int old_count = 0, new_count = 0;
    for (int i = 0; i < kFiles; ++i) {
      std::string text = ReadFile(home_ + "lib/part" + std::to_string(i));
      old_count += text == "old";
      new_count += text == "new" + padding;
    }
    int added = 0;
    for (int i = 0; i < kNewOnly; ++i) {
      added += fs::exists(home_ + "added/file" + std::to_string(i));
    }
    if (old_count == kFiles && added == 0 && !fs::exists(home_ + "added")) {
      return State::kOld;
    }
    if (new_count == kFiles && added == kNewOnly) return State::kNew;
    if (fs::exists(home_ + ".renovo-switch/journal")) return State::kRecorded;
    return State::kMixed;
  };
  auto reset_to_old = [&] {
    fs::remove_all(home_ + ".renovo-switch");
    fs::remove_all(home_ + "added");
    fs::create_directories(home_ + "lib");
    for (int i = 0; i < kFiles; ++i) {
      WriteFile(home_ + "lib/part" + std::to_string(i), "old");
    }
    SqliteSettingsStore store(dir_ + "user.db", dir_ + "machine.db");
    RegKey key;
    store.CreateKey(RegRoot::kCurrentUser, u"Software\\Corvane\\Mirelo",
                    KEY_ALL_ACCESS, &key, nullptr);
    WriteStringValue(key, u"version", std::u16string_view(u"1.3.8.0"));
  };

  // 0 kills right after "Extracting Files...", 1 after the first file, then a quarter, a half, the
  // last lib file, and 440, the count of lib plus added entries.
  const int kPoints[] = {0,          1,          kFiles / 4,
                         kFiles / 2, kFiles - 1, kFiles + kNewOnly};
  for (int point : kPoints) {
    SCOPED_TRACE("killed after progress line " + std::to_string(point));
    reset_to_old();
    ServeForcedOffer(bytes);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = Spawn("", "C", fds[1]);
    // The parent closes its copy of the write end, so getline sees end of input if the child exits
    // before the point.
    close(fds[1]);
    ASSERT_GT(pid, 0);
    // Progress: "Extracting Files..." once, then "Extracting: <name>" per
    // file staged.
    FILE* progress = fdopen(fds[0], "r");
    char* line = nullptr;
    size_t capacity = 0;
    int seen = -1;
    // seen starts at -1, so lines before the header count for nothing; the loop also ends at end
    // of input.
    while (seen < point && getline(&line, &capacity, progress) > 0) {
      std::string text = line;
      if (text.rfind("Extracting Files...", 0) == 0) seen = 0;
      if (text.rfind("Extracting: ", 0) == 0) ++seen;
    }
    // SIGKILL goes out even if the child has already exited; waitpid reaps it either way.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    free(line);
    fclose(progress);

    const State after_kill = state();
    EXPECT_NE(after_kill, State::kMixed);

    // The next run finds nothing due; it first finishes or undoes the
    // switch.
    server_.Serve("/client/version/get.json",
                  {200, "", {}, "{\"clientVersion\":\"1.3.8.0\"}"});
    server_.ClearRequests();
    Result again = Run("", "C");
    EXPECT_EQ(again.exit_code, 0) << again.err;
    const State final_state = state();
    EXPECT_TRUE(final_state == State::kOld || final_state == State::kNew);
    // A recorded switch must be completed, never undone.
    if (after_kill == State::kRecorded) EXPECT_EQ(final_state, State::kNew);
    // A completed switch recorded its version.
    EXPECT_NE(
        LastReport().find(final_state == State::kNew ? "&oldver=1.4.0.0&"
                                                     : "&oldver=1.3.8.0&"),
        std::string::npos)
        << LastReport();
    EXPECT_FALSE(fs::exists(home_ + ".renovo-switch"));
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_NE(entry.path().filename().string().rfind("KYX", 0), 0u)
          << entry.path();
    }
  }
}

// The installation folder's file system fills up while the bundle is
// staged: the installation stays wholly old and nothing is left behind.
TEST_F(RenovoProgramTest, AFullDiskLeavesTheOldInstallation) {
  const std::string mount_point = dir_ + "small/";
  fs::create_directories(mount_point);
  const uintmax_t program_size = fs::file_size(home_ + "renovo");
  // The tmpfs holds the program plus 256 KiB, too little for the 1 MiB blob.
  const std::string options =
      "size=" + std::to_string(program_size + 256 * 1024);
  // Mounting needs privileges, so without them the test is skipped rather than failed.
  if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << strerror(errno)
                 << "); the full-disk case is not tested";
  }
  struct Unmount {
    std::string path;
    // MNT_DETACH unmounts even while files are still open there.
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{mount_point};
  const std::string small_home = mount_point + "app/";
  fs::create_directories(small_home);
  fs::copy_file(home_ + "renovo", small_home + "renovo");
  WriteFile(small_home + "dralo_lumeno.so", "old marker");
  WriteFile(small_home + "vey_lumeno.so", "old library");
  // Spawn runs home_ + "renovo", so the run now uses the copy on the small file system; TearDown
  // still removes all of dir_.
  home_ = small_home;

  // Bytes that do not compress, more than the file system has left.
  std::string big(1024 * 1024, '\0');
  // A linear congruential sequence whose high byte fills each char; together with stored=true, the
  // blob keeps its full 1 MiB inside the archive.
  uint32_t x = 12345;
  for (char& c : big) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  ZipBuilder zip;
  zip.AddFile("vey_lumeno.so", "new library")
      .AddFile("big/blob", big, /*stored=*/true)
      .AddFile("dralo_lumeno.so", "new marker");
  ASSERT_TRUE(zip.Write(dir_ + "b.zip"));
  ServeForcedOffer(ReadFile(dir_ + "b.zip"));
  Result r = Run("", "C");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The report must carry the extraction failure while the old files stay in place.
  EXPECT_NE(LastReport().find("Extract_Fail:"), std::string::npos)
      << LastReport();
  EXPECT_EQ(ReadFile(small_home + "vey_lumeno.so"), "old library");
  EXPECT_EQ(ReadFile(small_home + "dralo_lumeno.so"), "old marker");
  EXPECT_FALSE(fs::exists(small_home + "big"));
  EXPECT_FALSE(fs::exists(small_home + ".renovo-switch"));
}

TEST_F(RenovoProgramTest, MalformedSettingsStopWithOneLine) {
  // An unclosed section header must stop the run with exit 1 and exactly one stderr line starting
  // with "renovo: ".
  WriteFile(settings_, "[hosts\n");
  Result r = Run("", "C");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("renovo: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace corvane
