/*
 * Tests reading the [browser] section from settings text and recording the browser version in an
 * in-memory settings store.
 */
#include "browser/program/browser_settings.h"

#include <gtest/gtest.h>

#include "browser/program/browser_version_record.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "signin/browser_version.h"

namespace corvane {
namespace {

// Parses text as a settings file and reads it. path is set to "unread" first and to "refused" when
// reading fails, so callers can tell a refusal apart from a result.
BrowserSettings Read(const std::string& text, std::string* error) {
  Settings settings;
  std::vector<std::string> warnings;
  EXPECT_TRUE(ParseSettings(text, "t.ini", &settings, error, &warnings))
      << *error;
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  BrowserSettings out;
  out.path = "unread";
  if (!ReadBrowserSettings(settings, &out, error)) out.path = "refused";
  return out;
}

TEST(BrowserSettingsTest, ReadsTheBrowserSection) {
  std::string error;
  const BrowserSettings defaults = Read("", &error);
  EXPECT_EQ(defaults.path, "/usr/lib/chromium/chromium");
  EXPECT_TRUE(defaults.flags.empty());
  EXPECT_EQ(defaults.host_map, "");
  EXPECT_FALSE(defaults.headless);

  // Extra spaces and a tab around flags must give no empty flags, and headless must accept mixed
  // case.
  const BrowserSettings set = Read(
      "[browser]\npath = /opt/chromium/chrome\n"
      "flags =  --lang=ko\t --window-size=800,600 \n"
      "host_map = MAP *.example 127.0.0.1:8788\nheadless = Yes\n",
      &error);
  EXPECT_EQ(set.path, "/opt/chromium/chrome");
  EXPECT_EQ(set.flags,
            (std::vector<std::string>{"--lang=ko", "--window-size=800,600"}));
  EXPECT_EQ(set.host_map, "MAP *.example 127.0.0.1:8788");
  EXPECT_TRUE(set.headless);
}

TEST(BrowserSettingsTest, HeadlessTakesYesAndNoWords) {
  static const struct {
    const char* value;
    bool ok;
    bool headless;
  } kCases[] = {
      {"true", true, true},    {"ON", true, true},  {"1", true, true},
      {"false", true, false},  {"no", true, false}, {"0", true, false},
      {"maybe", false, false}, {"2", false, false},
  };
  for (const auto& c : kCases) {
    std::string error;
    const BrowserSettings s =
        Read(std::string("[browser]\nheadless = ") + c.value + "\n", &error);
    // A refused read shows as path "refused", and its error must quote the bad value.
    EXPECT_EQ(s.path != "refused", c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(s.headless, c.headless) << c.value;
    } else {
      EXPECT_NE(error.find(c.value), std::string::npos) << error;
    }
  }
}

TEST(BrowserVersionRecordTest, TheSignInProbeReadsWhatTheHostWrote) {
  MemorySettingsStore store;
  ASSERT_EQ(RecordBrowserVersion(store, "156.0.8078.149"), ERROR_SUCCESS);
  EXPECT_EQ(ReadBrowserVersionText(store), u"156.0.8078.149");
  // A second start replaces the value.
  ASSERT_EQ(RecordBrowserVersion(store, "157.0.1.2"), ERROR_SUCCESS);
  const auto text = ReadBrowserVersionText(store);
  ASSERT_TRUE(text.has_value());
  // The replaced value must still parse to its major version, 157.
  EXPECT_EQ(ParseBrowserMajorVersion(*text), 157);

  MemorySettingsStore broken;
  // A store whose key creation fails must make RecordBrowserVersion return a failure status.
  broken.SetFaults({.fail_create = true});
  EXPECT_NE(RecordBrowserVersion(broken, "156.0"), ERROR_SUCCESS);
}

}  // namespace
}  // namespace corvane
