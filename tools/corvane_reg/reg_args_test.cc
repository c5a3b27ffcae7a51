/*
 * Checks ParseRegArgs against a table of accepted command lines with every expected field, a table
 * of rejected ones with part of the expected error, and help given with no key.
 */
#include "tools/corvane_reg/reg_args.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(RegArgsTest, ParsesCommands) {
  // Each row states every RegArgs field, so a changed default or a stray field assignment is
  // caught. The rows cover upper-case words and switches, '-' switches, the long and short root
  // names, a trailing backslash, a non-ASCII key name, a bare root, and an empty /d that must give
  // an empty string rather than nullopt.
  static const struct {
    std::vector<std::string> args;
    RegOperation operation;
    RegRoot root;
    std::u16string path;
    std::string display;
    std::optional<std::u16string> value_name;
    bool recursive;
    RegType type;
    std::optional<std::string> data;
    bool force;
  } kCases[] = {
      {{"query", "HKCU\\Software\\Corvane\\Mirelo", "/v", "version"},
       RegOperation::kQuery,
       RegRoot::kCurrentUser,
       u"Software\\Corvane\\Mirelo",
       "HKEY_CURRENT_USER\\Software\\Corvane\\Mirelo",
       u"version",
       false,
       REG_SZ,
       std::nullopt,
       false},
      {{"ADD", "HKEY_CURRENT_USER\\Software\\Corvane\\Mirelo", "/V", "version",
        "/T", "reg_sz", "/D", "1.3.8.0", "/F"},
       RegOperation::kAdd,
       RegRoot::kCurrentUser,
       u"Software\\Corvane\\Mirelo",
       "HKEY_CURRENT_USER\\Software\\Corvane\\Mirelo",
       u"version",
       false,
       REG_SZ,
       "1.3.8.0",
       true},
      {{"add", "hklm\\Software\\X", "-ve", "-t", "REG_DWORD", "-d", "0x10"},
       RegOperation::kAdd,
       RegRoot::kLocalMachine,
       u"Software\\X",
       "HKEY_LOCAL_MACHINE\\Software\\X",
       u"",
       false,
       REG_DWORD,
       "0x10",
       false},
      {{"query", "HKCR\\CLSID\\", "/s"},
       RegOperation::kQuery,
       RegRoot::kClassesRoot,
       u"CLSID",
       "HKEY_CLASSES_ROOT\\CLSID",
       std::nullopt,
       true,
       REG_SZ,
       std::nullopt,
       false},
      {{"delete", "HKEY_CLASSES_ROOT\\AppID\\파를로", "/f"},
       RegOperation::kDelete,
       RegRoot::kClassesRoot,
       u"AppID\\파를로",
       "HKEY_CLASSES_ROOT\\AppID\\파를로",
       std::nullopt,
       false,
       REG_SZ,
       std::nullopt,
       true},
      {{"query", "HKLM"},
       RegOperation::kQuery,
       RegRoot::kLocalMachine,
       u"",
       "HKEY_LOCAL_MACHINE",
       std::nullopt,
       false,
       REG_SZ,
       std::nullopt,
       false},
      {{"add", "HKCU\\K", "/v", "bin", "/t", "REG_BINARY", "/d", ""},
       RegOperation::kAdd,
       RegRoot::kCurrentUser,
       u"K",
       "HKEY_CURRENT_USER\\K",
       u"bin",
       false,
       REG_BINARY,
       "",
       false},
  };
  // The key argument labels each row in failure messages.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[1]);
    RegArgs args;
    std::string error;
    // An ASSERT inside the loop ends the whole test at the first row that fails to parse, skipping
    // the rows after it.
    ASSERT_TRUE(ParseRegArgs(c.args, &args, &error)) << error;
    EXPECT_EQ(args.operation, c.operation);
    EXPECT_EQ(args.root, c.root);
    EXPECT_EQ(args.path, c.path);
    EXPECT_EQ(args.display_key, c.display);
    EXPECT_EQ(args.value_name, c.value_name);
    EXPECT_EQ(args.recursive, c.recursive);
    EXPECT_EQ(args.type, c.type);
    EXPECT_EQ(args.data, c.data);
    EXPECT_EQ(args.force, c.force);
  }
}

// Each row must be rejected with a message containing the given fragment; an unknown /t type gets
// its own message, and every other row except the key errors gets the shared syntax text.
TEST(RegArgsTest, RejectsBadSyntax) {
  static const struct {
    std::vector<std::string> args;
    const char* error_part;
  } kCases[] = {
      {{}, "Invalid syntax"},
      {{"query"}, "Invalid syntax"},
      {{"copy", "HKCU\\A"}, "Invalid syntax"},
      {{"query", "HKCX\\A"}, "Invalid key name"},
      {{"query", "\\\\server\\HKLM\\A"}, "Invalid key name"},
      {{"query", "Software\\A"}, "Invalid key name"},
      {{"query", "HKCU\\A", "/v"}, "Invalid syntax"},
      {{"query", "HKCU\\A", "/v", "x", "/ve"}, "Invalid syntax"},
      {{"query", "HKCU\\A", "/v", "x", "/v", "y"}, "Invalid syntax"},
      {{"query", "HKCU\\A", "/f"}, "Invalid syntax"},
      {{"query", "HKCU\\A", "/t", "REG_SZ"}, "Invalid syntax"},
      {{"add", "HKCU\\A", "/s"}, "Invalid syntax"},
      {{"add", "HKCU\\A", "/v", "x", "/t", "REG_MULTI_SZ"}, "Unsupported type"},
      {{"add", "HKCU\\A", "/d"}, "Invalid syntax"},
      {{"delete", "HKCU\\A", "/d", "x"}, "Invalid syntax"},
      {{"delete", "HKCU\\A", "extra"}, "Invalid syntax"},
  };
  for (const auto& c : kCases) {
    RegArgs args;
    std::string error;
    // The whole argument list is printed so the failing row can be identified.
    EXPECT_FALSE(ParseRegArgs(c.args, &args, &error))
        << testing::PrintToString(c.args);
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

// "/?" is the only argument, so no operation or key is needed.
TEST(RegArgsTest, HelpNeedsNoKey) {
  RegArgs args;
  std::string error;
  ASSERT_TRUE(ParseRegArgs({"/?"}, &args, &error));
  EXPECT_EQ(args.operation, RegOperation::kHelp);
}

}  // namespace
}  // namespace corvane
