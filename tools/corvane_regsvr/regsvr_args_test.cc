/*
 * Checks ParseRegsvrArgs and PlanRegsvrCalls together. Each accepted command line must give the
 * expected library, install command line, silent flag and call sequence. Each malformed one must
 * give the exact error text, and ExportNameOf must return the export names, with both install
 * directions sharing DllInstall.
 */
#include "tools/corvane_regsvr/regsvr_args.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Calls = std::vector<RegsvrCall>;
constexpr RegsvrCall kReg = RegsvrCall::kDllRegisterServer;
constexpr RegsvrCall kUnreg = RegsvrCall::kDllUnregisterServer;
constexpr RegsvrCall kInst = RegsvrCall::kDllInstall;
constexpr RegsvrCall kUninst = RegsvrCall::kDllUninstall;

TEST(RegsvrArgsTest, CommandLinesPlanTheirCalls) {
  static const struct {
    std::vector<std::string> args;
    std::string command_line;
    bool silent;
    Calls calls;
  } kCases[] = {
      {{"a.so"}, "", false, {kReg}},
      {{"/s", "a.so"}, "", true, {kReg}},
      {{"/u", "a.so"}, "", false, {kUnreg}},
      {{"-U", "-S", "a.so"}, "", true, {kUnreg}},
      {{"/i", "a.so"}, "", false, {kReg, kInst}},
      {{"/i:user", "a.so"}, "user", false, {kReg, kInst}},
      {{"/I:User Mode", "a.so"}, "User Mode", false, {kReg, kInst}},
      {{"/n", "/i:user", "a.so"}, "user", false, {kInst}},
      {{"/u", "/i:user", "a.so"}, "user", false, {kUninst, kUnreg}},
      {{"/u", "/n", "/i", "a.so"}, "", false, {kUninst}},
  };
  // An absolute path after /u must be taken as the library, not as an unknown option.
  RegsvrArgs absolute;
  std::string error;
  ASSERT_TRUE(ParseRegsvrArgs({"/u", "/opt/corvane/a.so"}, &absolute, &error));
  EXPECT_EQ(absolute.library, "/opt/corvane/a.so");
  EXPECT_TRUE(absolute.unregister);
  // Every case uses "a.so" as its library; the mixed-case "/I:User Mode" checks that options match
  // without regard to case while the command-line text keeps its case.
  for (const auto& c : kCases) {
    RegsvrArgs args;
    std::string error;
    ASSERT_TRUE(ParseRegsvrArgs(c.args, &args, &error)) << error;
    EXPECT_EQ(args.library, "a.so");
    EXPECT_EQ(args.install_command_line, c.command_line);
    EXPECT_EQ(args.silent, c.silent);
    EXPECT_EQ(PlanRegsvrCalls(args), c.calls) << c.args[0];
  }
}

TEST(RegsvrArgsTest, MalformedCommandLinesSayWhy) {
  static const struct {
    std::vector<std::string> args;
    const char* error;
  } kCases[] = {
      {{}, "no library given"},
      {{"/s"}, "no library given"},
      {{"a.so", "b.so"}, "more than one library given ('a.so', 'b.so')"},
      {{"/x", "a.so"}, "unknown option '/x'"},
      {{"-quiet", "a.so"}, "unknown option '-quiet'"},
      {{"/usr/lib/a.so", "/opt/b.so"},
       "more than one library given ('/usr/lib/a.so', '/opt/b.so')"},
      {{"/n", "a.so"}, "/n needs /i"},
  };
  // Paths that start with '/' count as libraries, so two of them give the two-library error rather
  // than an unknown-option error.
  for (const auto& c : kCases) {
    RegsvrArgs args;
    std::string error;
    EXPECT_FALSE(ParseRegsvrArgs(c.args, &args, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(RegsvrArgsTest, ExportNames) {
  EXPECT_STREQ(ExportNameOf(kReg), "DllRegisterServer");
  EXPECT_STREQ(ExportNameOf(kUnreg), "DllUnregisterServer");
  EXPECT_STREQ(ExportNameOf(kInst), "DllInstall");
  EXPECT_STREQ(ExportNameOf(kUninst), "DllInstall");
}

}  // namespace
}  // namespace corvane
