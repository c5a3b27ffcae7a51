/*
 * Tests the settings loader end to end under SettingsEnvTest, which points HOME and the XDG
 * folders into a fresh temporary folder. Malformed lines must fail with one line naming the file
 * and line, and empty or missing files give defaults. Comments, case and duplicates must follow
 * the parser's rules, relative paths must resolve from the file's folder, and random input must
 * never crash. A last test checks the known-settings table itself.
 */
#include "platform/config/settings_file.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/config/known_settings.h"
#include "platform/config/settings_test_env.h"

namespace corvane {
namespace {

TEST_F(SettingsEnvTest, MalformedLinesGiveOneLineNamingFileAndLine) {
  // text is a std::string so the last case can hold a zero byte, built with an explicit length of
  // 21.
  static const struct {
    std::string text;
    int line;
    // A fragment the message must contain, not its full text.
    const char* what;
  } kCases[] = {
      {"[hosts]\nservice\n", 2, "no '='"},
      {"[hosts\nservice = http://a.example\n", 1, "unterminated section"},
      {"[]\n", 1, "empty section name"},
      {"[ho sts]\n", 1, "bad section name 'ho sts'"},
      {"[hosts] extra\n", 1, "after the section header"},
      {"[hosts]\n = http://a.example\n", 2, "empty key name"},
      {"[hosts]\nser vice = http://a.example\n", 2, "bad key name 'ser vice'"},
      {"service = http://a.example\n", 1, "before any [section]"},
      {"[hosts]\nservice =\n", 2, "[hosts] service: empty value"},
      {"[hosts]\nservice = ftp://a.example\n", 2, "http or https"},
      {"[hosts]\npartner = a.example\n", 2, "scheme://host[:port]"},
      {"[hosts]\nupdate = http://a.example/\n", 2, "trailing '/'"},
      {"[hosts]\nupdate = http://a.example/files\n", 2, "not have a path"},
      {"[hosts]\nservice = http://a.example:0\n", 2, "port"},
      {"[hosts]\nservice = http://a.example:65536\n", 2, "port"},
      {"[hosts]\nservice = http://a.example:8x\n", 2, "port"},
      {"[hosts]\nservice = http://me@a.example\n", 2, "user part"},
      {"[hosts]\nservice = http://\n", 2, "scheme://host[:port]"},
      {"[hosts]\nservice = http://a..example\n", 2, "scheme://host[:port]"},
      {"[keys]\nphone_token_key =\n", 2, "[keys] phone_token_key: empty"},
      {"[paths]\ncache = ; nothing\n", 2, "[paths] cache: empty"},
      {"[updater]\ntime_scale = fast\n", 2, "greater than zero"},
      {"[updater]\ntime_scale = 0\n", 2, "greater than zero"},
      {"[updater]\ntime_scale = -2\n", 2, "greater than zero"},
      {"[service]\nlisten = 127.0.0.1\n", 2, "host:port"},
      {"[service]\ndemo_listen = 127.0.0.1:70000\n", 2, "0 to 65535"},
      {"; note\n\n# more\n[hosts]\nservice = http://a.example\n[paths\n", 6,
       "unterminated"},
      {"[hosts]\r\npartner = http://x.example/\r\n", 2, "trailing '/'"},
      {std::string("[hosts]\nser\0vice = x\n", 21), 2, "zero byte"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Settings out;
    // A sentinel that must survive every failure, showing ParseSettings writes *out only on
    // success.
    out.service_host = "untouched";
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(
        ParseSettings(c.text, "/etc/x/test.ini", &out, &error, &warnings));
    std::string prefix =
        "settings: /etc/x/test.ini:" + std::to_string(c.line) + ": ";
    // rfind(prefix, 0) returning 0 means the error starts with 'settings: /etc/x/test.ini:N: '.
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
    // The message must fit on one line, even for CRLF input or a zero byte.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(out.service_host, "untouched");
  }
}

// Empty text still parses. Under the fixture's XDG folders every key path lands in
// dir_/data/corvane and the cache in dir_/cache/corvane, and sections stays empty because no
// header was read.
TEST_F(SettingsEnvTest, EmptyTextGivesDefaultsUnderXdgFolders) {
  Settings s;
  std::string error;
  ASSERT_TRUE(ParseSettings("", "mem", &s, &error, nullptr)) << error;
  const std::string data = dir_ + "/data/corvane";
  EXPECT_EQ(s.service_host, "http://127.0.0.1:8787");
  EXPECT_EQ(s.partner_host, "http://127.0.0.1:8787");
  EXPECT_EQ(s.update_host, "http://127.0.0.1:8787");
  EXPECT_EQ(s.service_public_key, data + "/service_public.der");
  EXPECT_EQ(s.client_private_key, data + "/client_private.der");
  EXPECT_EQ(s.phone_token_key, data + "/phone_token.key");
  EXPECT_EQ(s.update_public_key, data + "/update_public.b64");
  EXPECT_EQ(s.user_hive, data + "/user.db");
  EXPECT_EQ(s.machine_hive, data + "/machine.db");
  EXPECT_EQ(s.cache, dir_ + "/cache/corvane");
  EXPECT_TRUE(s.sections.empty());
}

// XDG_CACHE_HOME is set but relative, so, like the two unset variables, it falls back to a folder
// under the fixture's HOME.
TEST_F(SettingsEnvTest, XdgFoldersFallBackToHomeWhenUnsetOrRelative) {
  unsetenv("XDG_DATA_HOME");
  setenv("XDG_CACHE_HOME", "relative/cache", 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultDataFolder(), dir_ + "/home/.local/share/corvane");
  EXPECT_EQ(DefaultCacheFolder(), dir_ + "/home/.cache/corvane");
  EXPECT_EQ(SettingsFilePath(), dir_ + "/home/.config/corvane/settings.ini");
}

// Covers a byte order mark, whole-line and inline comments, and upper-case section and key names.
// It also covers a scheme lowered to https, and '#' and ';' kept in the cache value because no
// blank precedes them.
TEST_F(SettingsEnvTest, ValuesCommentsAndCase) {
  const std::string text =
      "\xEF\xBB\xBF; leading comment\n"
      "# another\n"
      "[HOSTS]  ; inline after header\n"
      "  Service = HTTPS://svc.corvane-demo.example:8443   ; inline\n"
      "partner=http://[::1]:9000\n"
      "update = http://files.corvane-demo.example # hash comment\n"
      "[paths]\n"
      "cache = /var/tmp/a#b;c\n"
      "[updater]\n"
      "time_scale = 0.25\n"
      "browser_process =\n"
      "[service]\n"
      "listen = 127.0.0.1:0\n";
  Settings s;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ParseSettings(text, "/cfg/settings.ini", &s, &error, &warnings))
      << error;
  // An empty warning list requires every section and key here, including the empty
  // browser_process, to be known to the table.
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(s.service_host, "https://svc.corvane-demo.example:8443");
  EXPECT_EQ(s.partner_host, "http://[::1]:9000");
  EXPECT_EQ(s.update_host, "http://files.corvane-demo.example");
  EXPECT_EQ(s.cache, "/var/tmp/a#b;c");
  EXPECT_EQ(s.Get("updater", "time_scale"), "0.25");
  EXPECT_EQ(s.Get("UPDATER", "Time_Scale"), "0.25");
  // A key present with an empty value returns "", not the fallback.
  EXPECT_EQ(s.Get("updater", "browser_process", "fallback"), "");
  EXPECT_EQ(s.Get("updater", "absent", "fallback"), "fallback");
  EXPECT_EQ(s.Get("nowhere", "absent", "fb"), "fb");
  EXPECT_EQ(s.Get("service", "listen"), "127.0.0.1:0");
  EXPECT_EQ(s.Get("hosts", "service"), "https://svc.corvane-demo.example:8443");
}

// Expects four warnings in file order: an unknown key in a known section, the unknown section
// [future] with none for its keys, an unknown key in [browser], and a repeated key. All values are
// kept, and the later service value wins.
TEST_F(SettingsEnvTest, UnknownSectionsAndKeysWarnAndAreKept) {
  const std::string text =
      "[hosts]\n"
      "servcie = http://typo.example\n"
      "[future]\n"
      "a = 1\n"
      "b = 2\n"
      "[browser]\n"
      "window = 800x600\n"
      "[hosts]\n"
      "service = http://one.example\n"
      "service = http://two.example\n";
  Settings s;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ParseSettings(text, "t.ini", &s, &error, &warnings)) << error;
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_EQ(warnings[0],
            "settings: t.ini:2: unknown key 'servcie' in [hosts] (kept, not "
            "used)");
  EXPECT_EQ(warnings[1],
            "settings: t.ini:3: unknown section [future] (kept, not used)");
  EXPECT_NE(warnings[2].find("t.ini:7: unknown key 'window' in [browser]"),
            std::string::npos);
  EXPECT_NE(warnings[3].find("t.ini:10: [hosts] service is set again"),
            std::string::npos);
  EXPECT_EQ(s.Get("hosts", "servcie"), "http://typo.example");
  EXPECT_EQ(s.Get("future", "a"), "1");
  EXPECT_EQ(s.Get("future", "b"), "2");
  EXPECT_EQ(s.Get("browser", "window"), "800x600");
  EXPECT_EQ(s.service_host, "http://two.example");
}

// Relative values join the file's folder without collapsing '..', '~/' expands to the fixture's
// HOME, and absolute values stay. A path key of [service] is resolved too and stored resolved in
// sections.
TEST_F(SettingsEnvTest, RelativePathsAreTakenFromTheFilesFolder) {
  std::string path = Write("conf/settings.ini",
                           "[keys]\n"
                           "service_public_key = keys/service_public.der\n"
                           "client_private_key = ~/private/client.der\n"
                           "phone_token_key = /abs/phone.key\n"
                           "[paths]\n"
                           "user_hive = ../hives/user.db\n"
                           "[service]\n"
                           "database = service.db\n");
  Settings s;
  std::string error;
  ASSERT_TRUE(LoadSettingsFrom(path, &s, &error, nullptr)) << error;
  const std::string conf = dir_ + "/conf";
  EXPECT_TRUE(s.file_found);
  EXPECT_EQ(s.file_path, path);
  EXPECT_EQ(s.service_public_key, conf + "/keys/service_public.der");
  EXPECT_EQ(s.client_private_key, dir_ + "/home/private/client.der");
  EXPECT_EQ(s.phone_token_key, "/abs/phone.key");
  EXPECT_EQ(s.user_hive, conf + "/../hives/user.db");
  EXPECT_EQ(s.Get("service", "database"), conf + "/service.db");
  EXPECT_EQ(s.Get("keys", "service_public_key"), s.service_public_key);
  // Values that are not given keep their defaults.
  EXPECT_EQ(s.machine_hive, dir_ + "/data/corvane/machine.db");
}

// The settings path itself is relative, so LoadSettingsFrom makes it absolute from the working
// folder and the cache value c becomes dir_/rel/c. The working folder is restored before any
// assertion can return early.
TEST_F(SettingsEnvTest, RelativeSettingsPathIsMadeAbsolute) {
  Write("rel/settings.ini", "[paths]\ncache = c\n");
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  Settings s;
  std::string error;
  bool ok = LoadSettingsFrom("rel/settings.ini", &s, &error, nullptr);
  std::filesystem::current_path(old);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(s.cache, dir_ + "/rel/c");
}

TEST_F(SettingsEnvTest, EnvironmentVariableNamesTheFile) {
  // The fixture unsets CORVANE_SETTINGS, so the XDG config path comes first.
  EXPECT_EQ(SettingsFilePath(), dir_ + "/config/corvane/settings.ini");
  std::string path =
      Write("elsewhere/my.ini", "[hosts]\nservice = http://env.example\n");
  setenv("CORVANE_SETTINGS", path.c_str(), 1);
  EXPECT_EQ(SettingsFilePath(), path);
  Settings s;
  std::string error;
  ASSERT_TRUE(LoadSettings(&s, &error, nullptr)) << error;
  EXPECT_TRUE(s.file_found);
  EXPECT_EQ(s.service_host, "http://env.example");

  // An empty variable counts as unset.
  setenv("CORVANE_SETTINGS", "", 1);
  EXPECT_EQ(SettingsFilePath(), dir_ + "/config/corvane/settings.ini");
}

// With CORVANE_SETTINGS unset, LoadSettings reads the file at the XDG config path.
TEST_F(SettingsEnvTest, XdgConfigFileIsReadWithoutTheVariable) {
  Write("config/corvane/settings.ini", "[hosts]\nupdate = http://u.example\n");
  Settings s;
  std::string error;
  ASSERT_TRUE(LoadSettings(&s, &error, nullptr)) << error;
  EXPECT_EQ(s.update_host, "http://u.example");
}

// The stale field and section must be wiped. A missing file gives full defaults, file_found false
// and file_path set to the path tried.
TEST_F(SettingsEnvTest, MissingFileMeansDefaults) {
  std::string path = dir_ + "/nothing/settings.ini";
  setenv("CORVANE_SETTINGS", path.c_str(), 1);
  Settings s;
  s.service_host = "stale";
  s.sections["stale"]["x"] = "y";
  std::string error;
  ASSERT_TRUE(LoadSettings(&s, &error, nullptr)) << error;
  EXPECT_FALSE(s.file_found);
  EXPECT_EQ(s.file_path, path);
  EXPECT_EQ(s.service_host, "http://127.0.0.1:8787");
  EXPECT_EQ(s.user_hive, dir_ + "/data/corvane/user.db");
  EXPECT_TRUE(s.sections.empty());
}

// A folder where the file should be is a 'cannot read' error, not a reason to use defaults.
TEST_F(SettingsEnvTest, UnreadableFileIsAnErrorNotDefaults) {
  std::filesystem::create_directories(dir_ + "/adir.ini");
  Settings s;
  std::string error;
  EXPECT_FALSE(LoadSettingsFrom(dir_ + "/adir.ini", &s, &error, nullptr));
  EXPECT_EQ(error.rfind("settings: " + dir_ + "/adir.ini: cannot read", 0), 0u)
      << error;
}

TEST_F(SettingsEnvTest, MalformedFileNamesItsPathAndLine) {
  std::string path = Write("bad.ini", "[hosts]\n\nservice = nonsense\n");
  Settings s;
  std::string error;
  EXPECT_FALSE(LoadSettingsFrom(path, &s, &error, nullptr));
  EXPECT_EQ(error.rfind("settings: " + path + ":3: [hosts] service: ", 0), 0u)
      << error;
}

// Random bytes shaped like settings lines: the reader must answer true or
// one error line, never crash or hang.
TEST_F(SettingsEnvTest, ArbitraryInputNeverCrashes) {
  // A fixed seed keeps the 3000 rounds repeatable. Each round joins 0 to 39 pieces that produce
  // headers, comments, CR, zero and high bytes, and any failure must still be one line starting
  // with the file name.
  std::mt19937 random(12345);
  const std::string pieces[] = {
      "[",     "]",    "=",       ";",
      "#",     "\n",   " ",       "\r",
      "hosts", "keys", "service", "http://",
      ":",     "/",    "\xFF",    std::string(1, '\0'),
      "a",     "~/",   "paths",   "cache"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int n = static_cast<int>(random() % 40);
    for (int i = 0; i < n; ++i) text += pieces[random() % std::size(pieces)];
    Settings s;
    std::string error;
    std::vector<std::string> warnings;
    if (!ParseSettings(text, "fuzz.ini", &s, &error, &warnings)) {
      EXPECT_EQ(error.rfind("settings: fuzz.ini:", 0), 0u) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
  }
}

// Every row's section and key must be lower case, since the parser lowers names before lookup.
// Each non-section row must be the one FindKnownSetting returns, so a pair listed twice fails.
TEST(KnownSettingsTest, TableRowsAreLowerCaseAndUnique) {
  for (const KnownSetting& row : KnownSettings()) {
    for (char c : row.section) EXPECT_FALSE(c >= 'A' && c <= 'Z');
    for (char c : row.key) EXPECT_FALSE(c >= 'A' && c <= 'Z');
    if (row.kind == SettingKind::kSection) continue;
    EXPECT_EQ(FindKnownSetting(row.section, row.key), &row)
        << row.section << " " << row.key;
  }
  // browser must be a known section yet have no row for an empty key.
  EXPECT_TRUE(IsKnownSection("browser"));
  EXPECT_EQ(FindKnownSetting("browser", ""), nullptr);
}

}  // namespace
}  // namespace corvane
