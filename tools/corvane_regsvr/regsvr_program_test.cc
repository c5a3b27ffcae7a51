// Runs the built corvane-regsvr against the built kyx_parlo.so and a
// stand-in server, with a settings file whose hives are in a temporary
// folder: exit codes, the one-line messages, and the keys the library
// writes as read back from the hives.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/identity/registry_value.h"
#include "gtest/gtest.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An unset variable gives "", so the existence checks in SetUp fail and show the empty path.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// exit_code stays -1 when the child could not be waited for or did not exit normally.
struct Result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class RegsvrProgramTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary directory holding both hive files and a settings.ini that
  // names them, so runs never share hives. The paths to the program and the two libraries come
  // from the environment, and all three must exist.
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable string
    // passed through data().
    std::string pattern = (fs::temp_directory_path() / "corvane-regsvr-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    user_hive_ = dir_ + "/user.db";
    machine_hive_ = dir_ + "/machine.db";
    std::ofstream(dir_ + "/settings.ini")
        << "[paths]\nuser_hive = " << user_hive_
        << "\nmachine_hive = " << machine_hive_ << "\n";
    program_ = Env("CORVANE_REGSVR_PROGRAM");
    kyx_parlo_ = Env("KYX_PARLO_LIBRARY");
    fake_ = Env("REGSVR_FAKE_SERVER");
    ASSERT_TRUE(fs::exists(program_)) << program_;
    ASSERT_TRUE(fs::exists(kyx_parlo_)) << kyx_parlo_;
    ASSERT_TRUE(fs::exists(fake_)) << fake_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Forks and executes the program with stdout and stderr redirected into files in the temporary
  // directory and CORVANE_SETTINGS pointing at the test's settings file, then reads both files
  // back after waitpid.
  Result Run(const std::vector<std::string>& args) {
    const std::string out_path = dir_ + "/stdout";
    const std::string err_path = dir_ + "/stderr";
    const std::string settings = dir_ + "/settings.ini";
    // execv takes non-const char pointers, so the arguments are copied and argv points into those
    // copies and into program_; argv ends with a null pointer.
    std::vector<std::string> copies = args;
    std::vector<char*> argv = {program_.data()};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Result result;
    const pid_t pid = fork();
    if (pid == 0) {
      const int out =
          open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err =
          open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // In the child, the failure paths leave through _exit: 126 marks a failed redirection and
      // 127 a failed execv, and the tests see both as unexpected exit codes.
      if (out < 0 || err < 0) _exit(126);
      dup2(out, 1);
      dup2(err, 2);
      // The variable is set only in the child, so the test process's environment does not change.
      setenv("CORVANE_SETTINGS", settings.c_str(), 1);
      execv(program_.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
    }
    result.out = ReadFile(out_path);
    result.err = ReadFile(err_path);
    return result;
  }

  // The default (or named) text value of a key; "<missing>" when absent.
  std::string Text(RegRoot root, const std::u16string& path,
                   const std::u16string& name = u"") {
    // A new store over the same two hive files reads what the child process wrote.
    SqliteSettingsStore store(user_hive_, machine_hive_);
    RegKey key;
    if (store.OpenKey(root, path, KEY_READ, &key) != ERROR_SUCCESS) {
      return "<missing>";
    }
    std::u16string text;
    if (ReadStringValue(key, name, 1024, &text, nullptr) != ERROR_SUCCESS) {
      return "<missing>";
    }
    std::string utf8;
    // Non-ASCII units become '?', which is enough because every expected value here is ASCII.
    for (char16_t c : text) utf8 += c < 0x80 ? static_cast<char>(c) : '?';
    return utf8;
  }
  bool Exists(RegRoot root, const std::u16string& path) {
    SqliteSettingsStore store(user_hive_, machine_hive_);
    RegKey key;
    return store.OpenKey(root, path, KEY_READ, &key) == ERROR_SUCCESS;
  }

  std::string dir_, user_hive_, machine_hive_, program_, kyx_parlo_, fake_;
};

TEST_F(RegsvrProgramTest, ExitCodesAndMessages) {
  // The expected exit codes are 0 for success, 1 for a malformed command line, 3 when loading
  // fails, 4 when the DllInstall export is missing, and 5 when DllRegisterServer returns a failure
  // code.
  static const struct {
    std::vector<std::string> args;  // "FAKE" is the stand-in's path
    int exit_code;
    std::string out;
    std::string err;  // a prefix of the error output
  } kCases[] = {
      {{"FAKE"},
       5,
       "",
       "DllRegisterServer in FAKE failed. Return code was: 0x80070005\n"},
      {{"/s", "FAKE"},
       5,
       "",
       "DllRegisterServer in FAKE failed. Return code was: 0x80070005\n"},
      {{"/u", "FAKE"}, 0, "DllUnregisterServer in FAKE succeeded.\n", ""},
      {{"/u", "/s", "FAKE"}, 0, "", ""},
      {{"/i", "FAKE"},
       4,
       "",
       "FAKE was loaded, but the DllInstall entry point was not found.\n"},
      {{"/x", "FAKE"}, 1, "", "corvane-regsvr: unknown option '/x'"},
      {{}, 1, "", "corvane-regsvr: no library given\nusage:"},
      {{"/no/such/library.so"},
       3,
       "",
       "Loading \"/no/such/library.so\" failed: "},
  };
  // "FAKE" in the arguments is replaced by fake_, and fill does the same for the first "FAKE" in
  // the expected texts. err is compared as a prefix because only the start of each error message
  // is fixed here.
  for (const auto& c : kCases) {
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "FAKE" ? fake_ : a);
    Result r = Run(args);
    auto fill = [&](std::string text) {
      const size_t at = text.find("FAKE");
      if (at != std::string::npos) text.replace(at, 4, fake_);
      return text;
    };
    // /s suppresses only the success line: a failing silent run still prints its error.
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out, fill(c.out));
    EXPECT_EQ(r.err.rfind(fill(c.err), 0), 0u) << r.err;
    // Each failure is one line.
    if (c.exit_code == 3 || c.exit_code == 4 || c.exit_code == 5) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

TEST_F(RegsvrProgramTest, RegistersTheFormFillLibraryAsTabled) {
  Result r = Run({kyx_parlo_});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "DllRegisterServer in " + kyx_parlo_ + " succeeded.\n");
  // The InprocServer32 and TypeLib defaults are compared with the canonical path of the library,
  // not with the path as given on the command line.
  const std::string path = fs::canonical(kyx_parlo_).string();
  const std::u16string clsid = u"CLSID\\{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}";
  const std::u16string handler =
      u"CLSID\\{6B9D2E13-7A4C-4E58-B1F2-3C8A5D9E7B21}";
  static const struct {
    RegRoot root;
    std::u16string path;
    std::u16string name;
    std::string value;
  } kValues[] = {
      {RegRoot::kClassesRoot, u"kyx_parlo.KyxParloBho.1", u"",
       "KyxParloBho Class"},
      {RegRoot::kClassesRoot, u"kyx_parlo.KyxParloBho\\CurVer", u"",
       "kyx_parlo.KyxParloBho.1"},
      {RegRoot::kClassesRoot, clsid + u"\\ProgID", u"",
       "kyx_parlo.KyxParloBho.1"},
      {RegRoot::kClassesRoot, clsid + u"\\VersionIndependentProgID", u"",
       "kyx_parlo.KyxParloBho"},
      {RegRoot::kClassesRoot, clsid + u"\\InprocServer32", u"", path},
      {RegRoot::kClassesRoot, clsid + u"\\InprocServer32", u"ThreadingModel",
       "Apartment"},
      {RegRoot::kClassesRoot, clsid + u"\\TypeLib", u"",
       "{E4A6C913-2B7D-4F85-9E31-5D8C2A7B6F03}"},
      {RegRoot::kClassesRoot, handler + u"\\ProgID", u"",
       "kyx_parlo.DocumentEventHandler.1"},
      {RegRoot::kClassesRoot, handler, u"", "DocumentEventHandler Class"},
      {RegRoot::kClassesRoot, u"AppID\\kyx_parlo.DLL", u"AppID",
       "{3F5B8D29-6E1C-4A47-8B92-4D7E1A3C5F86}"},
      {RegRoot::kClassesRoot,
       u"TypeLib\\{E4A6C913-2B7D-4F85-9E31-5D8C2A7B6F03}\\1.0\\409\\linux", u"",
       path},
  };
  for (const auto& v : kValues) {
    EXPECT_EQ(Text(v.root, v.path, v.name), v.value);
  }
  EXPECT_TRUE(Exists(RegRoot::kClassesRoot, clsid + u"\\Programmable"));
  EXPECT_TRUE(
      Exists(RegRoot::kLocalMachine,
             u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser "
             u"Helper Objects\\{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}"));

  // Unregistering removes the class and ProgID keys but leaves the parent key under kLocalMachine
  // in place.
  Result u = Run({"/u", "/s", kyx_parlo_});
  ASSERT_EQ(u.exit_code, 0) << u.err;
  EXPECT_FALSE(Exists(RegRoot::kClassesRoot, clsid));
  EXPECT_FALSE(Exists(RegRoot::kClassesRoot, u"kyx_parlo.KyxParloBho"));
  EXPECT_TRUE(Exists(RegRoot::kLocalMachine,
                     u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                     u"Browser Helper Objects"));
}

TEST_F(RegsvrProgramTest, InstallUserWithoutRegisterWritesPerUserClasses) {
  // "/i:USER" in upper case still selects per-user classes. With /n only DllInstall runs, its
  // success line names DllInstall, and the CLSID appears under kClassesRootUser but not under
  // kClassesRoot. The matching /u /n run removes it again.
  Result r = Run({"/n", "/i:USER", kyx_parlo_});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "DllInstall in " + kyx_parlo_ + " succeeded.\n");
  EXPECT_TRUE(Exists(RegRoot::kClassesRootUser,
                     u"CLSID\\{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}"));
  EXPECT_FALSE(Exists(RegRoot::kClassesRoot,
                      u"CLSID\\{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}"));
  Result u = Run({"/u", "/n", "/i:user", kyx_parlo_});
  ASSERT_EQ(u.exit_code, 0) << u.err;
  EXPECT_FALSE(Exists(RegRoot::kClassesRootUser,
                      u"CLSID\\{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}"));
}

}  // namespace
}  // namespace corvane
