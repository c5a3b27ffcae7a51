/*
 * Tests the corvane-keys command by calling RunKeysCommand with string streams in place of
 * standard output and error, using a folder and Read and Write helpers from the SettingsEnvTest
 * fixture. The generate tests check that the printed text says where each key file belongs, never
 * prints a secret, and refuses to replace a set unless --force is given. The check tests cover a
 * good default set, a missing key, a bad settings file, and halves taken from two different sets.
 * The last test checks that usage errors exit with 2 and that --help exits with 0.
 */
#include "tools/corvane_keys/keys_command.h"

#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/config/settings_test_env.h"

namespace corvane {
namespace {

class KeysCommandTest : public SettingsEnvTest {
 protected:
  // Runs one command and returns its exit code, with both streams as the only record of what it
  // printed.
  int Run(std::vector<std::string> args) {
    // The streams are shared by every call in a test, so they are emptied first; otherwise a find
    // could match text left over from an earlier run.
    out_.str("");
    err_.str("");
    return RunKeysCommand(args, out_, err_);
  }
  // The folder that "generate" and "check" use when no folder is named, as
  // DefaultFolderSetPassesBothChecks shows.
  std::string DataFolder() const { return dir_ + "/data/corvane"; }

  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(KeysCommandTest, GenerateTellsWhichFileGoesWhereAndNeverContents) {
  const std::string folder = dir_ + "/set";
  ASSERT_EQ(Run({"generate", folder}), 0) << err_.str();
  const std::string out = out_.str();
  // The labels printed for the settings lines, padded so the equals signs line up; each must
  // appear in the output.
  static const char* kLines[] = {
      "service_public_key    = ", "client_private_key    = ",
      "phone_token_key       = ", "update_public_key     = ",
      "service_private_key   = ", "client_public_key     = ",
      "update_signing_key    = "};
  for (const char* line : kLines) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_NE(out.find(folder + "/service_private.der"), std::string::npos);
  // Keys for the installation are printed before the "For the service" heading and keys for the
  // service after it, so client_private.der must come first and client_public.der later.
  size_t service_part = out.find("For the service");
  ASSERT_NE(service_part, std::string::npos);
  EXPECT_LT(out.find("client_private.der"), service_part);
  EXPECT_GT(out.find("client_public.der"), service_part);

  // The phone token key is 16 bytes, and neither it nor the update seed may appear in the output;
  // every output character must be printable ASCII or a newline.
  const std::string phone_key = Read(folder + "/phone_token.key");
  const std::string seed = Read(folder + "/update_signing.b64");
  ASSERT_EQ(phone_key.size(), 16u);
  EXPECT_EQ(out.find(phone_key), std::string::npos);
  EXPECT_EQ(out.find(seed), std::string::npos);
  for (char c : out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F));
}

TEST_F(KeysCommandTest, GenerateRefusesToReplaceUnlessForced) {
  const std::string folder = dir_ + "/set";
  ASSERT_EQ(Run({"generate", folder}), 0);
  const std::string phone_key = Read(folder + "/phone_token.key");
  // A second generate into the same folder exits with 1 and leaves the existing key file
  // unchanged.
  EXPECT_EQ(Run({"generate", folder}), 1);
  EXPECT_NE(err_.str().find("exists already"), std::string::npos);
  EXPECT_EQ(Read(folder + "/phone_token.key"), phone_key);
  // A trailing slash names the same folder, and --force replaces the set, so the phone key
  // changes.
  EXPECT_EQ(Run({"generate", folder + "/", "--force"}), 0) << err_.str();
  EXPECT_NE(Read(folder + "/phone_token.key"), phone_key);
}

TEST_F(KeysCommandTest, DefaultFolderSetPassesBothChecks) {
  ASSERT_EQ(Run({"generate"}), 0) << err_.str();
  EXPECT_NE(out_.str().find(DataFolder() + "/service_public.der"),
            std::string::npos);
  EXPECT_EQ(Run({"check"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("keys OK"), std::string::npos);
  // No settings file is set here, and check says so in its report.
  EXPECT_NE(out_.str().find("not found: defaults"), std::string::npos);
  EXPECT_EQ(Run({"check", "--service"}), 0) << err_.str();
}

TEST_F(KeysCommandTest, CheckReportsTheFirstProblemInOneLine) {
  // With no key set on disk, the first problem found is the missing service public key, given on
  // one line with the path and a hint.
  EXPECT_EQ(Run({"check"}), 1);
  EXPECT_EQ(err_.str(), "keys: [keys] service_public_key (" + DataFolder() +
                            "/service_public.der): file missing (make a key "
                            "set with corvane-keys generate)\n");

  std::string settings = Write("s.ini", "[hosts]\nservice = nonsense\n");
  setenv("CORVANE_SETTINGS", settings.c_str(), 1);
  EXPECT_EQ(Run({"check"}), 1);
  EXPECT_EQ(err_.str().rfind("settings: " + settings + ":2: ", 0), 0u)
      << err_.str();
}

// The service's client public key is taken from a second set; a plain check still passes and only
// warns about the unknown section, while "check --service" pairs the halves and fails.
TEST_F(KeysCommandTest, CheckServiceFindsHalvesOfDifferentSets) {
  ASSERT_EQ(Run({"generate"}), 0);
  ASSERT_EQ(Run({"generate", dir_ + "/other"}), 0);
  std::string settings = Write("s.ini",
                               "[service]\n"
                               "client_public_key = other/client_public.der\n"
                               "[future]\n"
                               "x = 1\n");
  setenv("CORVANE_SETTINGS", settings.c_str(), 1);
  EXPECT_EQ(Run({"check"}), 0) << err_.str();
  EXPECT_NE(err_.str().find("unknown section [future]"), std::string::npos);
  EXPECT_EQ(Run({"check", "--service"}), 1);
  EXPECT_NE(err_.str().find("client_public_key is not the public half of "
                            "client_private_key"),
            std::string::npos)
      << err_.str();
}

// Each malformed command exits with 2 and prints usage to the error stream; --help exits with 0
// and prints usage to the output stream.
TEST_F(KeysCommandTest, UsageErrors) {
  static const std::vector<std::string> kCases[] = {
      {},
      {"frobnicate"},
      {"generate", "a", "b"},
      {"generate", "--bogus"},
      {"check", "extra"},
  };
  for (const auto& args : kCases) {
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err_.str().find("usage: corvane-keys"), std::string::npos);
  }
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("usage:"), std::string::npos);
}

}  // namespace
}  // namespace corvane
