// Runs the built renovo program against a loopback service with a fast
// time scale: whole runs from the outside, as a user starts it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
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
    SqliteSettingsStore store(dir_ + "user.db", dir_ + "machine.db");
    RegKey key;
    ASSERT_EQ(
        store.CreateKey(RegRoot::kCurrentUser, u"Software\\Corvane\\Mirelo",
                        KEY_ALL_ACCESS, &key, nullptr),
        ERROR_SUCCESS);
    WriteStringValue(key, u"version", std::u16string_view(u"1.3.8.0"));
    server_.Serve("/client/update/log.json", {200, "", {}, "{}"});
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Result {
    int exit_code = -1;
    std::string out, err;
  };
  Result Run(const std::string& input, const std::string& lang) {
    WriteFile(dir_ + "stdin", input);
    std::string program = home_ + "renovo";
    Result result;
    pid_t pid = fork();
    if (pid == 0) {
      int in = open((dir_ + "stdin").c_str(), O_RDONLY);
      int out =
          open((dir_ + "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err =
          open((dir_ + "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      setenv("CORVANE_SETTINGS", settings_.c_str(), 1);
      setenv("TMPDIR", dir_.c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("XKB_DEFAULT_LAYOUT");
      unsetenv("LC_ALL");
      unsetenv("LC_MESSAGES");
      setenv("LANG", lang.c_str(), 1);
      execl(program.c_str(), program.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
    }
    result.out = ReadFile(dir_ + "stdout");
    result.err = ReadFile(dir_ + "stderr");
    return result;
  }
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

TEST_F(RenovoProgramTest, KoreanQuestionAnsweredYesInstallsTheZip) {
  ZipBuilder zip;
  zip.AddFile("vey_lumeno.so", "new library").AddFile("dralo_lumeno.so", "m");
  ASSERT_TRUE(zip.Write(dir_ + "b.zip"));
  const std::string bytes = ReadFile(dir_ + "b.zip");
  LinuxFiles files;
  const std::string sha = FileSha256Hex(files, dir_ + "b.zip");
  std::string signature;
  ASSERT_TRUE(SignUpdate(TestKeySet(0).update_signing_key_b64,
                         UpdateSignatureMessage("1.4.0.0", sha), &signature));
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
                     server_.Url("/notes/info.rtf") +
                     "\",\"name\":\"b.zip\",\"forcedUpdate\":\"N\","
                     "\"sha256\":\"" +
                     sha + "\",\"signature\":\"" + signature + "\"}"});
  Result r = Run("y\n", "ko_KR.UTF-8");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("최신 버전으로 업데이트 하시겠습니까?"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("한글"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("업데이트 완료"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(home_ + "vey_lumeno.so"), "new library");
  EXPECT_NE(LastReport().find("&result=0&lasterror=13__1_bundle_download_"
                              "finished_" +
                              std::to_string(bytes.size()) + "_KillExit"),
            std::string::npos)
      << LastReport();
}

TEST_F(RenovoProgramTest, MalformedSettingsStopWithOneLine) {
  WriteFile(settings_, "[hosts\n");
  Result r = Run("", "C");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("renovo: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace corvane
