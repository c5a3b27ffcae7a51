/*
 * Table-driven checks of the bundle_entry predicates; each failure message names the path that
 * broke.
 */
#include "updater/bundle_entry.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(BundleEntryTest, SafePathsStayInsideTheFolder) {
  static const struct {
    const char* path;
    bool safe;
  } kCases[] = {
      {"vey_lumeno.so", true},
      {"skin/Calendar/default/back.png", true},
      {"system/", true},
      {"a/./b", true},
      {"name..with..dots", true},
      {"..hidden", true},
      {"", false},
      {"/etc/passwd", false},
      {"../escape", false},
      {"a/../../escape", false},
      {"a/..", false},
      {"..", false},
      {"a\\..\\..\\escape", false},
      {"\\\\server\\share\\x", false},
      {"C:/Windows/x.dll", false},
      {"c:x", false},
      {"a/b:c", true},  // a colon further down is a plain character here
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsSafeEntryPath(c.path), c.safe) << c.path;
  }
  // Built with an explicit length of 3, since a plain C string would end at the NUL.
  EXPECT_FALSE(IsSafeEntryPath(std::string_view("a\0b", 3)));
}

TEST(BundleEntryTest, ExtensionAndFileName) {
  static const struct {
    const char* path;
    const char* extension;
    const char* file;
  } kCases[] = {
      {"dir/file.txt", "txt", "file.txt"}, {"noext", "noext", "noext"},
      {"dir.d/noext", "d/noext", "noext"}, {"ends.", "", "ends."},
      {"folder/", "folder/", ""},          {"a/b/c.tar.gz", "gz", "c.tar.gz"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(EntryExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(EntryFileName(c.path), c.file) << c.path;
  }
}

TEST(BundleEntryTest, SkipListComparesWithoutCase) {
  static const struct {
    const char* path;
    bool skippable;
  } kCases[] = {
      {"SUninstall.exe", true},
      {"suninstall.EXE", true},
      {"skin/calendar/DEFAULT/back.png", true},
      {"system/language/If you want other languages.rtf", true},
      {"system/skin/quick_menu/bg_launcher.png", true},
      {"SUninstall.dll", false},
      {"x/SUninstall.exe", false},
      {"skin\\Calendar\\default\\back.png", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsSkippableWhenLocked(c.path), c.skippable) << c.path;
  }
}

TEST(BundleEntryTest, WidgetDescriptionsNeedTheWidgetsFolderAndXml) {
  static const struct {
    const char* path;
    bool widget;
  } kCases[] = {
      {"abc/widgets/x.xml", true},   {"abc/widgets/x.XML", true},
      {"a/b/widgets/c/d.Xml", true}, {"abc/Widgets/x.xml", false},
      {"widgets/x.xml", false},      {"abc/widgets/x.xml.bak", false},
      {"abc/widgets/x.txt", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsWidgetDescription(c.path), c.widget) << c.path;
  }
}

TEST(BundleEntryTest, PlainFileNames) {
  static const struct {
    const char* name;
    bool plain;
  } kCases[] = {
      {"setup.exe", true}, {"bundle.zip", true}, {"", false},    {".", false},
      {"..", false},       {"../x.zip", false},  {"a/b", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
  }
}

}  // namespace
}  // namespace corvane
