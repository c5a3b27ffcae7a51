/*
 * Runs the registry script engine end to end against an in-memory settings store. A shared script
 * with HKCR and HKLM blocks is parsed with two replacements and run to register or unregister. The
 * resulting tree is compared as dump lines: key paths, and "path|name=TYPE:value" for values.
 * gtest builds a new fixture, and so a fresh store, for each test. Other tests use small inline
 * scripts, injected store faults, or direct parser calls to check error messages, the nesting
 * bound and quoting.
 */
#include "core/module/registry_script.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/identity/registry_value.h"
#include "core/module/settings_dump.h"
#include "platform/memory/settings_store/memory_settings_store.h"

namespace corvane {
namespace {

using Lines = std::vector<std::string>;

// Covers NoRemove and ForceRemove, a two-level key name ('Demo\Helpers'), both replacements (APPID
// in a key name and in a value), a non-ASCII text and a hex number (0x10, dumped as 16).
constexpr char kScript[] = R"(
HKCR
{
  NoRemove AppID
  {
    '%APPID%' = s 'demo'
    'demo.DLL'
    {
      val AppID = s '%APPID%'
    }
  }
  ForceRemove Demo.Thing = s 'Thing Class'
  {
    CLSID = s '{11111111-2222-3333-4444-555555555555}'
    InprocServer32 = s '%MODULE%'
    {
      val ThreadingModel = s 'Apartment'
    }
  }
}
HKLM
{
  NoRemove SOFTWARE
  {
    NoRemove 'Demo\Helpers'
    {
      ForceRemove '{11111111-2222-3333-4444-555555555555}' = s '데모'
      {
        val NoExplorer = d 1
        val Mask = d 0x10
      }
    }
  }
}
)";

// APPID becomes a key name under AppID and a value; MODULE becomes InprocServer32's default value.
ScriptReplacements Replacements() {
  return {{u"APPID", u"{AAAAAAAA-0000-0000-0000-000000000001}"},
          {u"MODULE", u"/opt/demo/demo.so"}};
}

class RegistryScriptTest : public ::testing::Test {
 protected:
  // Defaults to the shared script, machine classes and the standard replacements, so most tests
  // pass only the direction.
  HRESULT Run(bool register_keys, bool per_user = false,
              const char* text = kScript) {
    return RunRegistryScriptText(text, Replacements(), store_, register_keys,
                                 per_user);
  }
  // The dump lists one hive. HKCR entries show up under Software\Classes of the machine hive, or
  // of the user hive for a per-user run.
  Lines Machine() { return DumpSettings(store_, RegRoot::kLocalMachine); }
  Lines User() { return DumpSettings(store_, RegRoot::kCurrentUser); }

  MemorySettingsStore store_;
};

// The script's SOFTWARE and the store's existing Software show up as one key, so no separate
// SOFTWARE line appears.
TEST_F(RegistryScriptTest, RegistersKeysValuesAndReplacements) {
  ASSERT_EQ(Run(true), S_OK);
  const Lines expected = {
      "Software\\Demo",
      "Software\\Demo\\Helpers",
      "Software\\Demo\\Helpers\\{11111111-2222-3333-4444-555555555555}",
      "Software\\Demo\\Helpers\\{11111111-2222-3333-4444-555555555555}|"
      "=REG_SZ:데모",
      "Software\\Demo\\Helpers\\{11111111-2222-3333-4444-555555555555}|"
      "Mask=REG_DWORD:16",
      "Software\\Demo\\Helpers\\{11111111-2222-3333-4444-555555555555}|"
      "NoExplorer=REG_DWORD:1",
      "Software",
      "Software\\Classes",
      "Software\\Classes\\AppID",
      "Software\\Classes\\AppID\\demo.DLL",
      "Software\\Classes\\AppID\\demo.DLL|AppID=REG_SZ:"
      "{AAAAAAAA-0000-0000-0000-000000000001}",
      "Software\\Classes\\AppID\\{AAAAAAAA-0000-0000-0000-000000000001}",
      "Software\\Classes\\AppID\\{AAAAAAAA-0000-0000-0000-000000000001}|"
      "=REG_SZ:demo",
      "Software\\Classes\\Demo.Thing",
      "Software\\Classes\\Demo.Thing\\CLSID",
      "Software\\Classes\\Demo.Thing\\CLSID|=REG_SZ:"
      "{11111111-2222-3333-4444-555555555555}",
      "Software\\Classes\\Demo.Thing\\InprocServer32",
      "Software\\Classes\\Demo.Thing\\InprocServer32|=REG_SZ:/opt/demo/demo.so",
      "Software\\Classes\\Demo.Thing\\InprocServer32|"
      "ThreadingModel=REG_SZ:Apartment",
      "Software\\Classes\\Demo.Thing|=REG_SZ:Thing Class",
  };
  Lines machine = Machine();
  // The expected lines are written in script order and sorted here to match the dump's order.
  Lines sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(machine, sorted);
}

TEST_F(RegistryScriptTest,
       RegisteringTwiceLeavesOneSetAndForceRemoveDropsStrays) {
  ASSERT_EQ(Run(true), S_OK);
  const Lines once = Machine();
  // A stray key under a ForceRemove key is gone after the second run.
  RegKey stray;
  // A key the script never wrote, placed inside the ForceRemove key Demo.Thing.
  ASSERT_EQ(store_.CreateKey(RegRoot::kClassesRoot, u"Demo.Thing\\Stray",
                             KEY_ALL_ACCESS, &stray, nullptr),
            ERROR_SUCCESS);
  // ForceRemove deletes Demo.Thing's whole tree before writing it again, so Stray goes and the
  // dump matches the first run exactly.
  ASSERT_EQ(Run(true), S_OK);
  EXPECT_EQ(Machine(), once);
}

TEST_F(RegistryScriptTest, UnregisterKeepsNoRemoveParentsAndForeignKeys) {
  RegKey foreign;
  ASSERT_EQ(store_.CreateKey(RegRoot::kClassesRoot, u"AppID\\{Other}",
                             KEY_ALL_ACCESS, &foreign, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(Run(true), S_OK);
  // AppID is NoRemove, so only its two script subkeys go and {Other} stays. The NoRemove
  // 'Demo\Helpers' keeps both levels. Demo.Thing and the ForceRemove GUID key are removed with
  // their trees.
  ASSERT_EQ(Run(false), S_OK);
  const Lines expected = {
      "Software",
      "Software\\Classes",
      "Software\\Classes\\AppID",
      "Software\\Classes\\AppID\\{Other}",
      "Software\\Demo",
      "Software\\Demo\\Helpers",
  };
  EXPECT_EQ(Machine(), expected);
  // Unregistering again finds nothing to remove and is not an error.
  EXPECT_EQ(Run(false), S_OK);
}

TEST_F(RegistryScriptTest, PlainKeyWithForeignSubkeyStaysWithoutOurValues) {
  constexpr char kPlain[] = R"(HKCU { Shared = s 'ours' { val Mine = d 7 } })";
  ASSERT_EQ(Run(true, false, kPlain), S_OK);
  RegKey other;
  ASSERT_EQ(store_.CreateKey(RegRoot::kCurrentUser, u"Shared\\Theirs",
                             KEY_ALL_ACCESS, &other, nullptr),
            ERROR_SUCCESS);
  // Shared has no flag and holds a subkey it did not write, so it stays. Its default value and
  // Mine are still removed, which is why the expected dump has no value lines for it.
  ASSERT_EQ(Run(false, false, kPlain), S_OK);
  EXPECT_EQ(User(), (Lines{"Shared", "Shared\\Theirs", "Software",
                           "Software\\Classes"}));
}

TEST_F(RegistryScriptTest, PerUserPutsClassesRootIntoUserHive) {
  // Per-user runs send HKCR to kClassesRootUser, and the machine classes root stays untouched.
  ASSERT_EQ(Run(true, true), S_OK);
  RegKey key;
  EXPECT_EQ(
      store_.OpenKey(RegRoot::kClassesRootUser, u"Demo.Thing", KEY_READ, &key),
      ERROR_SUCCESS);
  EXPECT_EQ(
      store_.OpenKey(RegRoot::kClassesRoot, u"Demo.Thing", KEY_READ, &key),
      ERROR_FILE_NOT_FOUND);
  // HKLM entries go to the machine hive either way.
  EXPECT_EQ(store_.OpenKey(RegRoot::kLocalMachine, u"SOFTWARE\\Demo\\Helpers",
                           KEY_READ, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(Run(false, true), S_OK);
  EXPECT_EQ(
      store_.OpenKey(RegRoot::kClassesRootUser, u"Demo.Thing", KEY_READ, &key),
      ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryScriptTest, ReplacementValueStaysText) {
  // A path with quotes and braces cannot change the script's structure.
  ScriptReplacements replacements = Replacements();
  // If replacement happened before reading, this text would close the quote and open an HKLM block
  // that creates Evil.
  replacements[u"MODULE"] = u"/tmp/a' } HKLM { Evil = s 'x";
  ASSERT_EQ(RunRegistryScriptText(kScript, replacements, store_, true, false),
            S_OK);
  RegKey key;
  ASSERT_EQ(store_.OpenKey(RegRoot::kClassesRoot, u"Demo.Thing\\InprocServer32",
                           KEY_READ, &key),
            ERROR_SUCCESS);
  std::u16string text;
  ASSERT_EQ(ReadStringValue(key, u"", 260, &text, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(text, u"/tmp/a' } HKLM { Evil = s 'x");
  // Evil would exist only if the replaced text had been read as script.
  EXPECT_EQ(store_.OpenKey(RegRoot::kLocalMachine, u"Evil", KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryScriptTest, DeleteFlagRemovesOnRegisterOnly) {
  RegKey old;
  ASSERT_EQ(store_.CreateKey(RegRoot::kCurrentUser, u"Old\\Deep",
                             KEY_ALL_ACCESS, &old, nullptr),
            ERROR_SUCCESS);
  constexpr char kDelete[] = "HKCU { Delete Old }";
  // Delete removes Old together with its subkey Deep and writes nothing back, so only the store's
  // base keys are left.
  ASSERT_EQ(Run(true, false, kDelete), S_OK);
  EXPECT_EQ(User(), (Lines{"Software", "Software\\Classes"}));
}

TEST_F(RegistryScriptTest, PercentPercentIsOnePercent) {
  // %% yields one percent sign, and %MODULE% in the same text is still replaced.
  ASSERT_EQ(Run(true, false, "HKCU { K = s '100%% %MODULE%' }"), S_OK);
  EXPECT_EQ(User(), (Lines{"K", "K|=REG_SZ:100% /opt/demo/demo.so", "Software",
                           "Software\\Classes"}));
}

TEST_F(RegistryScriptTest, SyntaxErrorsAreReportedWithTheLine) {
  static const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"HKXX { }", "line 1: expected a root (HKCR, HKLM or HKCU)"},
      {"HKCU\n{\n  K = s 'open", "line 3: unterminated quoted text"},
      {"HKCU { K = x 'a' }", "line 1: expected a value type (s or d)"},
      {"HKCU { K = d 'twelve' }", "line 1: bad number 'twelve'"},
      {"HKCU { K { val V 'a' } }", "line 1: expected '=' after the value name"},
      {"HKCU { K = s '%NOPE%' }", "line 1: unknown replacement %NOPE%"},
      {"HKCU { K = s '50%' }", "line 1: unpaired '%'"},
      {"HKCU { K ", "line 1: missing '}'"},
      {"HKCU K", "line 1: expected '{' after the root"},
      {"HKCU { '' }", "line 1: empty key name"},
  };
  for (const auto& c : kCases) {
    RegistryScript script;
    std::string error;
    EXPECT_EQ(ParseRegistryScript(c.text, Replacements(), &script, &error),
              DISP_E_EXCEPTION)
        << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(script.roots.empty());
  }
}

// Nesting is bounded: a script of 20,000 nested keys once overflowed the
// stack; one level past the bound is refused with the line it starts on.
TEST_F(RegistryScriptTest, NestingDeeperThanTheBoundIsRefused) {
  auto nested = [](int levels) {
    std::string text = "HKCU {";
    for (int i = 1; i < levels; ++i) text += "\nK {";
    return text + std::string(levels, '}');
  };
  static const struct {
    int levels;
    HRESULT hr;
  } kCases[] = {
      {kMaxScriptDepth, S_OK},
      {kMaxScriptDepth + 1, DISP_E_EXCEPTION},
      {20000, DISP_E_EXCEPTION},
  };
  for (const auto& c : kCases) {
    RegistryScript script;
    std::string error;
    EXPECT_EQ(ParseRegistryScript(nested(c.levels), {}, &script, &error), c.hr)
        << c.levels;
    if (c.hr == S_OK) {
      EXPECT_TRUE(error.empty());
      continue;
    }
    EXPECT_EQ(error, "line " + std::to_string(kMaxScriptDepth + 1) +
                         ": keys nested deeper than 64 levels");
  }
}

TEST_F(RegistryScriptTest, QuotedTextDoublesQuotes) {
  EXPECT_EQ(QuoteScriptText("it's"), "'it''s'");
  RegistryScript script;
  // A round trip through the parser gives back the original text. A null error pointer is
  // accepted.
  ASSERT_EQ(
      ParseRegistryScript("HKCU { K = s " + QuoteScriptText("it's") + " }", {},
                          &script, nullptr),
      S_OK);
  ASSERT_EQ(script.roots.size(), 1u);
  EXPECT_EQ(script.roots[0].keys[0].default_value->text, u"it's");
}

TEST_F(RegistryScriptTest, RegistrationStopsAtFirstFailingWrite) {
  MemorySettingsStore::Faults faults;
  // Every key creation fails with access denied, and RunRegistryScript answers it converted to an
  // HRESULT.
  faults.fail_create = true;
  faults.error = ERROR_ACCESS_DENIED;
  store_.SetFaults(faults);
  EXPECT_EQ(Run(true), HresultFromWin32(ERROR_ACCESS_DENIED));
  store_.SetFaults({});
  // The first write already failed, so only the store's base keys remain.
  EXPECT_EQ(Machine(), (Lines{"Software", "Software\\Classes"}));
}

}  // namespace
}  // namespace corvane
