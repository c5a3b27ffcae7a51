// Runs the built corvane-reg (path in CORVANE_REG_PROGRAM, else beside this
// test) against a settings file whose hives are in a temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text) {
  // The temporary stream truncates the file and is flushed and closed at the end of the statement,
  // so the file is complete before the next line runs.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// CORVANE_REG_PROGRAM overrides the default, which is the corvane-reg file in the folder of the
// running test binary (found through Linux's /proc/self/exe).
std::string ProgramPath() {
  if (const char* path = std::getenv("CORVANE_REG_PROGRAM")) return path;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "corvane-reg")
      .string();
}

// exit_code stays -1 when the child did not exit normally or could not be started or waited for.
struct Result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class CorvaneRegProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so the string's own buffer is passed and then holds
    // the name of the new folder.
    std::string pattern = (fs::temp_directory_path() / "corvane-reg-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    settings_ = dir_ + "/settings.ini";
    user_hive_ = dir_ + "/hives/user.db";
    machine_hive_ = dir_ + "/hives/machine.db";
    // Both hives are placed under a hives folder that this setup does not create.
    WriteFile(settings_, "[paths]\nuser_hive = " + user_hive_ +
                             "\nmachine_hive = " + machine_hive_ + "\n");
    // Stops early with the path when the program has not been built.
    ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program with `args`, `input` on its standard input and the
  // test's settings file.
  Result Run(const std::vector<std::string>& args,
             const std::string& input = "") {
    // The standard streams go through files rather than pipes, so nothing has to be read while the
    // child runs; the files are read after it exits.
    std::string in_path = dir_ + "/stdin";
    std::string out_path = dir_ + "/stdout";
    std::string err_path = dir_ + "/stderr";
    WriteFile(in_path, input);
    std::string program = ProgramPath();
    std::vector<char*> argv = {program.data()};
    // execv needs writable char pointers, so the arguments are copied; argv points into these
    // copies and into program, which stay alive until execv is called.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Result result;
    pid_t pid = fork();
    // In the child, the three files replace descriptors 0, 1 and 2 and the settings variable is
    // set only there; exit code 126 means a file could not be opened and 127 means execv failed.
    if (pid == 0) {
      int in = open(in_path.c_str(), O_RDONLY);
      int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      setenv("CORVANE_SETTINGS", settings_.c_str(), 1);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    // The exit code is recorded only for a normal exit of this child.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
    }
    result.out = ReadFile(out_path);
    result.err = ReadFile(err_path);
    return result;
  }

  std::string dir_;
  std::string settings_;
  std::string user_hive_;
  std::string machine_hive_;
};

TEST_F(CorvaneRegProgramTest, InstallationWritesVersionAndReadsItBack) {
  // /f is given so the program never waits for a confirmation on standard input.
  Result add = Run({"add", "HKCU\\Software\\Corvane\\Mirelo", "/v", "version",
                    "/t", "REG_SZ", "/d", "1.3.8.0", "/f"});
  EXPECT_EQ(add.exit_code, 0) << add.err;
  EXPECT_EQ(add.out, "The operation completed successfully.\n");

  Result query =
      Run({"query", "HKCU\\Software\\Corvane\\Mirelo", "/v", "version"});
  EXPECT_EQ(query.exit_code, 0) << query.err;
  // A query line is four spaces, the name, four spaces, the type, four spaces and the data.
  EXPECT_NE(query.out.find("\n    version    REG_SZ    1.3.8.0\n"),
            std::string::npos)
      << query.out;
  EXPECT_EQ(query.err, "");

  // The hive is the file the settings name, owner-only, and the value is
  // stored as the platform stores a REG_SZ.
  struct stat st {};
  ASSERT_EQ(stat(user_hive_.c_str(), &st), 0);
  // The user hive is created owner-only, and writing under HKCU leaves the machine hive uncreated.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(machine_hive_));
  SqliteSettingsStore store(user_hive_, machine_hive_);
  RegKey key;
  ASSERT_EQ(store.OpenKey(RegRoot::kCurrentUser, u"Software\\Corvane\\Mirelo",
                          KEY_READ, &key),
            ERROR_SUCCESS);
  RegValue value;
  ASSERT_EQ(key.QueryValue(u"version", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.type, REG_SZ);
  EXPECT_EQ(value.data.size(), 2u * (7 + 1));
}

TEST_F(CorvaneRegProgramTest, ConfirmationIsReadFromStandardInput) {
  // Without /t the type is REG_SZ; the value does not exist yet, so this add succeeds with empty
  // input.
  ASSERT_EQ(Run({"add", "HKCU\\Software\\K", "/v", "site-code", "/d", "0C"})
                .exit_code,
            0);
  // Overwriting now asks on standard output; "n" refuses with exit code 1, and "y" accepts and the
  // new data can be queried.
  Result refused =
      Run({"add", "HKCU\\Software\\K", "/v", "site-code", "/d", "ZR"}, "n\n");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.out.find("overwrite (Yes/No)?"), std::string::npos);
  Result accepted =
      Run({"add", "HKCU\\Software\\K", "/v", "site-code", "/d", "ZR"}, "y\n");
  EXPECT_EQ(accepted.exit_code, 0);
  EXPECT_NE(Run({"query", "HKCU\\Software\\K", "/v", "site-code"})
                .out.find("REG_SZ    ZR"),
            std::string::npos);

  // Delete also asks first: empty input counts as a refusal, "yes" deletes the key, and a later
  // query of it fails.
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\K"}, "").exit_code, 1);
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\K"}, "yes\n").exit_code, 0);
  EXPECT_EQ(Run({"query", "HKCU\\Software\\K"}).exit_code, 1);
}

TEST_F(CorvaneRegProgramTest, FailuresAreOneLineErrors) {
  fs::create_directories(dir_ + "/hives");
  // 3000 'G' bytes are not a valid hive, so both query and add must report it as corrupt.
  WriteFile(user_hive_, std::string(3000, 'G'));
  static const struct {
    std::vector<std::string> args;
    const char* error;
  } kCases[] = {
      {{"query", "HKCU\\Software"}, "is corrupt or is not a settings hive."},
      {{"add", "HKCU\\Software\\X", "/f"},
       "is corrupt or is not a settings hive."},
      {{"query", "HKXX\\Software"}, "Invalid key name."},
      {{"frobnicate"}, "Invalid syntax."},
      {{"query", "HKLM\\Software\\Absent"},
       "unable to find the specified registry key or value."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0]);
    Result r = Run(c.args);
    EXPECT_EQ(r.exit_code, 1);
    // Every failure is exactly one line on the error stream, starting with "ERROR: ", with nothing
    // on standard output.
    EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The corrupt-hive error names the hive file, and the failed add left the file's bytes
  // unchanged.
  EXPECT_NE(Run({"query", "HKCU"}).err.find(user_hive_), std::string::npos)
      << "the error names the file";
  EXPECT_EQ(ReadFile(user_hive_), std::string(3000, 'G'));

  // The section header is never closed, so loading the settings fails and the error names the
  // settings file.
  WriteFile(settings_, "[paths\nuser_hive = x\n");
  Result bad_settings = Run({"query", "HKCU"});
  EXPECT_EQ(bad_settings.exit_code, 1);
  EXPECT_NE(bad_settings.err.find(settings_), std::string::npos)
      << bad_settings.err;
}

}  // namespace
}  // namespace corvane
