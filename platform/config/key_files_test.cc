/*
 * Tests the key-file loaders and the key set writer inside the temporary settings environment of
 * SettingsEnvTest. Most tests first write one of the fixed test key sets into the default data
 * folder with WriteKeySet. They then read it back through LoadCryptoKeys, LoadUpdatePublicKey or
 * LoadServiceKeys, using settings from LoadSettings, sometimes after replacing or removing a
 * single file. Failure cases check that a loader returns false with one line that starts with the
 * setting and the path and never repeats the file's bytes.
 */
#include "platform/config/key_files.h"

#include <sys/stat.h>

#include <set>
#include <string>

#include "core/crypto/key_generation.h"
#include "core/crypto/test_keys.h"
#include "gtest/gtest.h"
#include "platform/config/key_set_files.h"
#include "platform/config/settings_file.h"
#include "platform/config/settings_test_env.h"

namespace corvane {
namespace {

class KeyFilesTest : public SettingsEnvTest {
 protected:
  // The folder where the default settings put key files in this environment; the first test
  // depends on the loaders finding the set here with no settings file.
  std::string DataFolder() const { return dir_ + "/data/corvane"; }

  // A failed load is reported as a test failure, but the helper still returns the settings so the
  // calling test can go on.
  Settings Defaults() {
    Settings settings;
    std::string error;
    EXPECT_TRUE(LoadSettings(&settings, &error, nullptr)) << error;
    return settings;
  }

  // An ASSERT inside a void helper only leaves this helper, not the calling test; the failure is
  // still recorded.
  void WriteSet(int index) {
    std::string error;
    ASSERT_TRUE(WriteKeySet(DataFolder(), TestKeySet(index), false, &error))
        << error;
  }

  // Keeps only the permission bits, so results compare directly with 0600 and 0700.
  static int Mode(const std::string& path) {
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  }
};

// file_found being false shows the key paths came from the defaults, not from a settings file.
// CheckKeyHalves at the end confirms that the loaded client and service halves belong to one set.
TEST_F(KeyFilesTest, WrittenSetLoadsThroughTheDefaultSettings) {
  WriteSet(0);
  const KeySet& set = TestKeySet(0);
  Settings settings = Defaults();
  EXPECT_FALSE(settings.file_found);

  CryptoKeys client;
  std::string error;
  ASSERT_TRUE(LoadCryptoKeys(settings, &client, &error)) << error;
  EXPECT_EQ(client.service_public_key_der, set.service_public_key_der);
  EXPECT_EQ(client.client_private_key_der, set.client_private_key_der);
  EXPECT_EQ(client.phone_token_key, set.phone_token_key);

  std::string update_public;
  ASSERT_TRUE(LoadUpdatePublicKey(settings, &update_public, &error)) << error;
  EXPECT_EQ(update_public, set.update_public_key_b64);

  ServiceKeys service;
  ASSERT_TRUE(LoadServiceKeys(settings, &service, &error)) << error;
  EXPECT_EQ(service.service_private_key_der, set.service_private_key_der);
  EXPECT_EQ(service.client_public_key_der, set.client_public_key_der);
  EXPECT_EQ(service.phone_token_key, set.phone_token_key);
  EXPECT_EQ(service.update_signing_key_b64, set.update_signing_key_b64);

  EXPECT_TRUE(CheckKeyHalves(client, update_public, service, &error)) << error;
}

TEST_F(KeyFilesTest, FilesAreOwnerOnlyInAnOwnerOnlyFolder) {
  WriteSet(0);
  EXPECT_EQ(Mode(DataFolder()), 0700);
  std::set<std::string> names;
  for (const KeySetFile& file : KeySetFiles()) {
    names.insert(std::string(file.file_name));
    EXPECT_EQ(Mode(DataFolder() + "/" + std::string(file.file_name)), 0600)
        << file.file_name;
  }
  // Seven distinct names; a repeated file_name in the table would make the set smaller.
  EXPECT_EQ(names.size(), 7u);
  // No temporary files are left behind.
  int entries = 0;
  // WriteTemporary puts each <name>.tmp-XXXXXX beside its target, so any temporary left over would
  // be counted here.
  for (const auto& entry : std::filesystem::directory_iterator(DataFolder())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 7);
}

TEST_F(KeyFilesTest, ExistingFilesAreKeptUnlessForced) {
  WriteSet(0);
  std::string error;
  // Set 1 differs from set 0, so the unchanged phone token afterwards shows that the refusal wrote
  // nothing.
  EXPECT_FALSE(WriteKeySet(DataFolder(), TestKeySet(1), false, &error));
  EXPECT_NE(error.find("exists already"), std::string::npos) << error;
  EXPECT_EQ(Read(DataFolder() + "/phone_token.key"),
            TestKeySet(0).phone_token_key);

  // One file of a set is enough to refuse, and nothing else is written.
  std::filesystem::path other = std::filesystem::path(dir_) / "other";
  Write("other/update_signing.b64", "keep");
  // All existence checks run before any temporary is made, so the other set's first file never
  // appears.
  EXPECT_FALSE(WriteKeySet(other.string(), TestKeySet(1), false, &error));
  EXPECT_FALSE(std::filesystem::exists(other / "service_public.der"));
  EXPECT_EQ(Read((other / "update_signing.b64").string()), "keep");

  // With force, each rename replaces the old file, and the next load sees set 1.
  ASSERT_TRUE(WriteKeySet(DataFolder(), TestKeySet(1), true, &error)) << error;
  CryptoKeys client;
  ASSERT_TRUE(LoadCryptoKeys(Defaults(), &client, &error)) << error;
  EXPECT_EQ(client.phone_token_key, TestKeySet(1).phone_token_key);
}

TEST_F(KeyFilesTest, BadKeyFilesGiveOneLineNamingKeyAndFile) {
  const KeySet& set = TestKeySet(0);
  // Each case spoils one file. "\n\n" shows that only one line end is stripped, leaving 17 bytes.
  // The 100000-byte file goes over the loader's size limit. A truncated private key and swapped
  // public and private DER must fail to parse as the named form.
  static const struct {
    const char* file;
    std::string content;  // "<dir>": make a folder; "<none>": remove
    const char* setting;
    const char* what;
  } kCases[] = {
      {"phone_token.key", "<none>", "[keys] phone_token_key", "file missing"},
      {"phone_token.key", "ABCDEFGHIJKLMNO", "[keys] phone_token_key",
       "found 15 bytes"},
      {"phone_token.key", "ABCDEFGHIJKLMNOPQ", "[keys] phone_token_key",
       "found 17 bytes"},
      {"phone_token.key", "ABCDEFGHIJKLMNOP\n\n", "[keys] phone_token_key",
       "found 17 bytes"},
      {"phone_token.key", "ABCDEFGHIJKLMN\xC3\xA9", "[keys] phone_token_key",
       "not all ASCII"},
      {"phone_token.key", "", "[keys] phone_token_key", "empty"},
      {"service_public.der", "", "[keys] service_public_key", "empty"},
      {"service_public.der", set.client_private_key_der,
       "[keys] service_public_key", "not an RSA public key"},
      {"service_public.der", "<dir>", "[keys] service_public_key",
       "not a regular file"},
      {"service_public.der", std::string(100000, 'x'),
       "[keys] service_public_key", "too large"},
      {"client_private.der", set.service_public_key_der,
       "[keys] client_private_key", "not an RSA private key"},
      {"client_private.der", set.client_private_key_der.substr(0, 600),
       "[keys] client_private_key", "not an RSA private key"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.what);
    // WriteSet does not force, so the previous case's files, or a folder left where a file
    // belongs, must go first or it would refuse.
    std::filesystem::remove_all(DataFolder());
    WriteSet(0);
    std::string path = DataFolder() + "/" + c.file;
    std::filesystem::remove(path);
    if (c.content == "<dir>") {
      std::filesystem::create_directory(path);
    } else if (c.content != "<none>") {
      Write("data/corvane/" + std::string(c.file), c.content);
    }
    CryptoKeys keys;
    // A marker value: a failing load must leave *out as it was.
    keys.phone_token_key = "untouched";
    std::string error;
    EXPECT_FALSE(LoadCryptoKeys(Defaults(), &keys, &error));
    // rfind with position 0 can only match at the start, so this checks the prefix, e.g. "keys:
    // [keys] phone_token_key (<dir>/data/corvane/phone_token.key): ".
    EXPECT_EQ(
        error.rfind(std::string("keys: ") + c.setting + " (" + path + "): ", 0),
        0u)
        << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(keys.phone_token_key, "untouched");
  }
}

// The last content shows that spaces and punctuation count as printable ASCII.
TEST_F(KeyFilesTest, PhoneTokenKeyMayEndWithOneNewline) {
  static const char* kContents[] = {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP\n",
                                    "ABCDEFGHIJKLMNOP\r\n", "a b!c#d$e%f^g&h*"};
  WriteSet(0);
  for (const char* content : kContents) {
    Write("data/corvane/phone_token.key", content);
    CryptoKeys keys;
    std::string error;
    ASSERT_TRUE(LoadCryptoKeys(Defaults(), &keys, &error)) << error;
    EXPECT_EQ(keys.phone_token_key.size(), 16u);
    // Every content is 16 characters plus at most one line end, so its first 16 characters are the
    // expected key.
    EXPECT_EQ(keys.phone_token_key, std::string(content).substr(0, 16));
  }
}

TEST_F(KeyFilesTest, ErrorsNeverShowKeyContents) {
  WriteSet(0);
  // At 19 characters the load fails on length; the message may give the size but must not quote
  // the text.
  const std::string secret = "SECRETSECRETSECRETX";
  Write("data/corvane/phone_token.key", secret);
  CryptoKeys keys;
  std::string error;
  ASSERT_FALSE(LoadCryptoKeys(Defaults(), &keys, &error));
  EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
}

TEST_F(KeyFilesTest, UpdateKeyTextIsChecked) {
  WriteSet(0);
  // Using another set's key shows that the file is really read. The surrounding spaces and the
  // newline must be trimmed.
  Write("data/corvane/update_public.b64",
        "  " + TestKeySet(1).update_public_key_b64 + "\n");
  std::string key, error;
  ASSERT_TRUE(LoadUpdatePublicKey(Defaults(), &key, &error)) << error;
  EXPECT_EQ(key, TestKeySet(1).update_public_key_b64);

  static const char* kBad[] = {"", "abc", "not base64 at all, no",
                               "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="};
  // The same error string is reused across texts, so only the setting name is checked here, not
  // the reason.
  for (const char* text : kBad) {
    Write("data/corvane/update_public.b64", text);
    EXPECT_FALSE(LoadUpdatePublicKey(Defaults(), &key, &error)) << text;
    EXPECT_NE(error.find("[keys] update_public_key"), std::string::npos);
  }
}

TEST_F(KeyFilesTest, SettingsNameKeyFilesRelativeToTheirFolder) {
  std::string error;
  ASSERT_TRUE(WriteKeySet(dir_ + "/conf/keys", TestKeySet(1), false, &error))
      << error;
  // Paths in the file are relative to conf/, the settings file's folder, so keys/... resolves into
  // conf/keys where set 1 was written.
  std::string path = Write("conf/settings.ini",
                           "[keys]\n"
                           "service_public_key = keys/service_public.der\n"
                           "client_private_key = keys/client_private.der\n"
                           "phone_token_key = keys/phone_token.key\n"
                           "update_public_key = keys/update_public.b64\n"
                           "[service]\n"
                           "service_private_key = keys/service_private.der\n"
                           "client_public_key = keys/client_public.der\n"
                           "phone_token_key = keys/phone_token.key\n"
                           "update_signing_key = keys/update_signing.b64\n");
  Settings settings;
  ASSERT_TRUE(LoadSettingsFrom(path, &settings, &error, nullptr)) << error;
  CryptoKeys client;
  ServiceKeys service;
  ASSERT_TRUE(LoadCryptoKeys(settings, &client, &error)) << error;
  ASSERT_TRUE(LoadServiceKeys(settings, &service, &error)) << error;
  EXPECT_EQ(client.phone_token_key, TestKeySet(1).phone_token_key);
  EXPECT_EQ(ServiceKeyPath(settings, "client_public_key"),
            dir_ + "/conf/keys/client_public.der");
  // The defaults have no [service] values, so the path falls back to the data folder plus the
  // default file name.
  EXPECT_EQ(ServiceKeyPath(Defaults(), "update_signing_key"),
            DataFolder() + "/update_signing.b64");
}

TEST_F(KeyFilesTest, MissingServiceFileIsNamedWithItsSetting) {
  WriteSet(0);
  std::filesystem::remove(DataFolder() + "/client_public.der");
  ServiceKeys service;
  std::string error;
  EXPECT_FALSE(LoadServiceKeys(Defaults(), &service, &error));
  // Service-side messages use the [service] setting name and the same "file missing" reason as the
  // client side.
  EXPECT_EQ(error.rfind("keys: [service] client_public_key (" + DataFolder() +
                            "/client_public.der): file missing",
                        0),
            0u)
      << error;
}

}  // namespace
}  // namespace corvane
