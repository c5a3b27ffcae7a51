/*
 * Drives RegTool end to end, using argument vectors parsed by ParseRegArgs, an in-memory store
 * shared by all commands of a test, and string streams for input and output. Each test runs
 * commands in sequence and checks the exact text on out_ and err_, the exit code, and what later
 * queries see, so earlier commands set up the state for later ones. Prompts are answered through
 * the input string passed to Run.
 */
#include "tools/corvane_reg/reg_tool.h"

#include <sstream>

#include "core/identity/updater_identity.h"
#include "gtest/gtest.h"
#include "platform/memory/settings_store/memory_settings_store.h"

namespace corvane {
namespace {

class RegToolTest : public ::testing::Test {
 protected:
  // Runs one command with `input` on its standard input.
  int Run(const std::vector<std::string>& args, const std::string& input = "") {
    // The output streams are cleared for each command so that every check sees only the latest
    // run; the store is not cleared, which lets one command read what an earlier one wrote.
    out_.str("");
    err_.str("");
    std::istringstream in(input);
    RegArgs parsed;
    std::string error;
    EXPECT_TRUE(ParseRegArgs(args, &parsed, &error)) << error;
    // Maps each hive to a fixed path so that error messages are predictable: the user hive gets
    // user.db and every other hive gets machine.db.
    RegTool tool(
        store_,
        [](RegHive hive) {
          return hive == RegHive::kUser ? "/hives/user.db"
                                        : "/hives/machine.db";
        },
        in, out_, err_);
    return tool.Run(parsed);
  }
  // Fails the test when the command does not exit with 0, and prints the error text.
  int RunOk(const std::vector<std::string>& args) {
    int code = Run(args);
    EXPECT_EQ(code, 0) << err_.str();
    return code;
  }

  MemorySettingsStore store_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(RegToolTest, AddThenQueryAValue) {
  RunOk({"add", "HKCU\\Software\\Corvane\\Mirelo", "/v", "version", "/t",
         "REG_SZ", "/d", "1.3.8.0", "/f"});
  EXPECT_EQ(out_.str(), "The operation completed successfully.\n");
  // A query with /v prints a blank line, the full key name with the root spelled out, the value
  // line, and a closing blank line.
  RunOk({"query", "HKCU\\Software\\Corvane\\Mirelo", "/v", "version"});
  EXPECT_EQ(out_.str(),
            "\nHKEY_CURRENT_USER\\Software\\Corvane\\Mirelo\n"
            "    version    REG_SZ    1.3.8.0\n\n");
  EXPECT_EQ(err_.str(), "");
  // The updater reads what the installation wrote.
  EXPECT_EQ(ReadUpdaterInstalledVersion(store_), u"1.3.8.0");
}

TEST_F(RegToolTest, QueryListsValuesThenSubkeys) {
  RunOk({"add", "HKLM\\Software\\P", "/ve", "/d", "default text"});
  RunOk({"add", "HKLM\\Software\\P", "/v", "Flags", "/t", "REG_DWORD", "/d",
         "255"});
  RunOk({"add", "HKLM\\Software\\P\\Sub2"});
  RunOk({"add", "HKLM\\Software\\P\\sub1"});
  // The path is typed in lower case and the display name keeps that case. 255 is shown as 0xff,
  // and sub1 is listed before Sub2 although Sub2 was created first, so subkeys are not listed in
  // creation order.
  RunOk({"query", "hklm\\software\\p"});
  EXPECT_EQ(out_.str(),
            "\nHKEY_LOCAL_MACHINE\\software\\p\n"
            "    (Default)    REG_SZ    default text\n"
            "    Flags    REG_DWORD    0xff\n"
            "\n"
            "HKEY_LOCAL_MACHINE\\software\\p\\sub1\n"
            "HKEY_LOCAL_MACHINE\\software\\p\\Sub2\n");
}

TEST_F(RegToolTest, RecursiveQueries) {
  RunOk({"add", "HKCR\\CLSID\\{A}\\InprocServer32", "/ve", "/d", "lib.so"});
  RunOk({"add", "HKCR\\CLSID\\{A}\\InprocServer32", "/v", "ThreadingModel",
         "/d", "Apartment"});
  RunOk({"add", "HKCR\\CLSID\\{A}\\Programmable"});
  RunOk({"add", "HKCR\\CLSID\\{B}", "/ve", "/d", "B Class"});
  // A recursive listing prints every key with parents first, including keys without values, and
  // ends with a blank line. With /ve, only keys that hold a default value appear, followed by the
  // match count.
  RunOk({"query", "HKCR\\CLSID", "/s"});
  EXPECT_EQ(out_.str(),
            "\nHKEY_CLASSES_ROOT\\CLSID\n"
            "\nHKEY_CLASSES_ROOT\\CLSID\\{A}\n"
            "\nHKEY_CLASSES_ROOT\\CLSID\\{A}\\InprocServer32\n"
            "    (Default)    REG_SZ    lib.so\n"
            "    ThreadingModel    REG_SZ    Apartment\n"
            "\nHKEY_CLASSES_ROOT\\CLSID\\{A}\\Programmable\n"
            "\nHKEY_CLASSES_ROOT\\CLSID\\{B}\n"
            "    (Default)    REG_SZ    B Class\n"
            "\n");
  RunOk({"query", "HKCR\\CLSID", "/ve", "/s"});
  EXPECT_EQ(out_.str(),
            "\nHKEY_CLASSES_ROOT\\CLSID\\{A}\\InprocServer32\n"
            "    (Default)    REG_SZ    lib.so\n"
            "\nHKEY_CLASSES_ROOT\\CLSID\\{B}\n"
            "    (Default)    REG_SZ    B Class\n"
            "\nEnd of search: 2 match(es) found.\n");
  // A search with no match exits with 1.
  EXPECT_EQ(Run({"query", "HKCR\\CLSID", "/v", "absent", "/s"}), 1);
  // HKCR is the machine hive's classes key.
  RunOk({"query", "HKLM\\Software\\Classes\\CLSID\\{B}", "/ve"});
  // The keys added through HKCR are not visible under HKCU's classes path.
  EXPECT_EQ(Run({"query", "HKCU\\Software\\Classes\\CLSID"}), 1);
}

TEST_F(RegToolTest, DefaultValueNotSet) {
  RunOk({"add", "HKCU\\Software\\E"});
  // /ve on a key without a default value prints the not-set line and exits with 0.
  RunOk({"query", "HKCU\\Software\\E", "/ve"});
  EXPECT_EQ(out_.str(),
            "\nHKEY_CURRENT_USER\\Software\\E\n"
            "    (Default)    REG_SZ    (value not set)\n\n");
}

TEST_F(RegToolTest, OverwriteAsksUnlessForced) {
  static const struct {
    const char* input;
    int exit_code;
    const char* final_value;
    int prompts;
  } kCases[] = {
      {"y\n", 0, "new", 1},          {"YES\n", 0, "new", 1},
      {"n\n", 1, "old", 1},          {"", 1, "old", 1},
      {"maybe\nyes\n", 0, "new", 2}, {"maybe\n", 1, "old", 2},
  };
  // Before each case, the value is reset to "old" with /f. "maybe" is not an answer, so the prompt
  // repeats; end of input after it counts as No, which gives two prompts and exit code 1.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    RunOk({"add", "HKCU\\K", "/v", "site-code", "/d", "old", "/f"});
    int code = Run({"add", "HKCU\\K", "/v", "site-code", "/d", "new"}, c.input);
    EXPECT_EQ(code, c.exit_code);
    std::string out = out_.str();
    int prompts = 0;
    // Counts occurrences of the prompt, moving one character past each hit.
    for (size_t pos = 0;
         (pos = out.find("Value site-code exists, overwrite (Yes/No)? ",
                         pos)) != std::string::npos;
         ++pos) {
      ++prompts;
    }
    EXPECT_EQ(prompts, c.prompts) << out;
    // Every refusal, including end of input, gives the same cancelled message.
    if (code != 0) {
      EXPECT_EQ(err_.str(),
                "ERROR: The operation was cancelled by the user.\n");
    }
    RunOk({"query", "HKCU\\K", "/v", "site-code"});
    EXPECT_NE(out_.str().find(std::string("REG_SZ    ") + c.final_value),
              std::string::npos);
  }
  // A new value needs no question.
  EXPECT_EQ(Run({"add", "HKCU\\K", "/v", "fresh", "/d", "x"}, ""), 0);
}

TEST_F(RegToolTest, DeleteKeysAndValues) {
  RunOk({"add", "HKCU\\Software\\D\\Sub", "/v", "a", "/d", "1"});
  RunOk({"add", "HKCU\\Software\\D", "/v", "b", "/d", "2"});

  // A refusal prints only the prompt, with no newline and no success line.
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\D", "/v", "b"}, "n\n"), 1);
  EXPECT_EQ(out_.str(), "Delete the registry value b (Yes/No)? ");
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\D", "/v", "b"}, "y\n"), 0);
  EXPECT_EQ(Run({"query", "HKCU\\Software\\D", "/v", "b"}), 1);
  EXPECT_EQ(err_.str(),
            "ERROR: The system was unable to find the specified registry key "
            "or value.\n");
  // The value is gone by now, so even a forced delete fails.
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\D", "/v", "b", "/f"}), 1);

  // Refusing the key deletion leaves the subtree in place, as the query of Sub's value shows. The
  // forced delete then removes D together with its subkey, and a second forced delete fails
  // because D no longer exists.
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\D"}, "no\n"), 1);
  EXPECT_NE(out_.str().find("Permanently delete the registry key "
                            "HKEY_CURRENT_USER\\Software\\D (Yes/No)? "),
            std::string::npos);
  RunOk({"query", "HKCU\\Software\\D\\Sub", "/v", "a"});
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\D", "/f"}), 0);
  EXPECT_EQ(Run({"query", "HKCU\\Software\\D"}), 1);
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\D", "/f"}), 1);

  // Deleting a bare root fails with "Invalid key name."; for HKCR only the exit code is checked.
  EXPECT_EQ(Run({"delete", "HKCU", "/f"}), 1);
  EXPECT_EQ(err_.str(), "ERROR: Invalid key name.\n");
  EXPECT_EQ(Run({"delete", "HKCR", "/f"}), 1);
}

TEST_F(RegToolTest, ErrorsAreOneLineAndChangeNothing) {
  // Bad REG_DWORD text is rejected before the key would be created, and the query that follows
  // confirms that it was not created.
  EXPECT_EQ(Run({"add", "HKCU\\N", "/v", "n", "/t", "REG_DWORD", "/d", "x1"}),
            1);
  EXPECT_NE(err_.str().find("ERROR: Invalid REG_DWORD data 'x1'"),
            std::string::npos);
  EXPECT_EQ(Run({"query", "HKCU\\N"}), 1) << "the key was not created";

  static const struct {
    MemorySettingsStore::Faults faults;
    std::vector<std::string> args;
    const char* error;
  } kCases[] = {
      {{.fail_open = true, .error = ERROR_BADDB},
       {"query", "HKCU\\Software"},
       "ERROR: The hive file '/hives/user.db' is corrupt or is not a settings "
       "hive.\n"},
      {{.fail_create = true, .error = ERROR_CANTOPEN},
       {"add", "HKLM\\Software\\X"},
       "ERROR: The hive file '/hives/machine.db' cannot be opened or "
       "created.\n"},
      {{.fail_write = true, .error = ERROR_ACCESS_DENIED},
       {"add", "HKCU\\Software", "/v", "x", "/f"},
       "ERROR: Access is denied.\n"},
  };
  // Each fault injected into the store must produce one exact error line and no output. The hive
  // path appears only for the BADDB and CANTOPEN statuses, and it is the file of the hive that the
  // command's root belongs to.
  for (const auto& c : kCases) {
    store_.SetFaults(c.faults);
    EXPECT_EQ(Run(c.args), 1);
    EXPECT_EQ(err_.str(), c.error);
    EXPECT_EQ(out_.str(), "");
  }
}

}  // namespace
}  // namespace corvane
