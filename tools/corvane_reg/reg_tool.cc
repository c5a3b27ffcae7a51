/*
 * Runs one parsed corvane-reg command against a SettingsStore and writes the registry tool's
 * output to the injected streams. Run dispatches on the operation to Query, Add or Delete, and
 * Query hands recursive requests to QueryTree. Each operation opens or creates the key first and
 * turns any store status into a message through Fail, which resolves the hive's file through
 * hive_file_. Confirm is the only reader of in_ and is skipped when /f is given; success returns 0
 * and every Fail returns 1.
 */
#include "tools/corvane_reg/reg_tool.h"

#include <istream>
#include <ostream>
#include <vector>

#include "core/text/text_case.h"
#include "tools/corvane_reg/reg_format.h"

namespace corvane {
namespace {

// Builds a store path relative to the root; an empty parent means the root itself, so no leading
// backslash is added.
std::u16string Join(const std::u16string& parent, const std::u16string& child) {
  return parent.empty() ? child : parent + u"\\" + child;
}

// The name used in prompts, where the empty name stands for the default value.
std::string ValueLabel(const std::u16string& name) {
  return name.empty() ? "(Default)" : DisplayText(name);
}

}  // namespace

RegTool::RegTool(SettingsStore& store,
                 std::function<std::string(RegHive)> hive_file,
                 std::istream& in, std::ostream& out, std::ostream& err)
    : store_(store),
      hive_file_(std::move(hive_file)),
      in_(in),
      out_(out),
      err_(err) {}

int RegTool::Run(const RegArgs& args) {
  switch (args.operation) {
    case RegOperation::kHelp:
      out_ << RegUsage();
      return 0;
    case RegOperation::kQuery:
      return Query(args);
    case RegOperation::kAdd:
      return Add(args);
    case RegOperation::kDelete:
      return Delete(args);
  }
  // Reached only for an operation value that the cases above do not handle.
  return 1;
}

// For a failed store call: the message may name the hive file of args.root, which is looked up
// through HiveOf and hive_file_.
int RegTool::Fail(const RegArgs& args, LSTATUS status) {
  return Fail(RegErrorMessage(status, hive_file_(HiveOf(args.root))));
}

int RegTool::Fail(const std::string& message) {
  // Flushing out_ first keeps output that was already printed ahead of the error line when both
  // streams end up in the same place.
  out_.flush();
  err_ << "ERROR: " << message << "\n";
  return 1;
}

int RegTool::Done() {
  out_ << "The operation completed successfully.\n";
  return 0;
}

bool RegTool::Confirm(const std::string& question) {
  // Loops until it gets a recognised answer. Trailing carriage returns and spaces are stripped and
  // letter case is ignored, so "YES\r" counts as yes. Any other line asks again, and end of input
  // prints a newline and counts as No.
  while (true) {
    out_ << question << " (Yes/No)? " << std::flush;
    std::string answer;
    if (!std::getline(in_, answer)) {
      out_ << "\n";
      return false;
    }
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) {
      answer.pop_back();
    }
    answer = AsciiLower(answer);
    if (answer == "y" || answer == "yes") return true;
    if (answer == "n" || answer == "no") return false;
  }
}

int RegTool::Query(const RegArgs& args) {
  RegKey key;
  if (LSTATUS s = store_.OpenKey(args.root, args.path, KEY_READ, &key);
      s != ERROR_SUCCESS) {
    return Fail(args, s);
  }
  // The key was opened above only so that a missing or unreadable start key fails with its own
  // status; QueryTree reopens every key itself.
  if (args.recursive) return QueryTree(args);

  if (args.value_name) {
    RegValue value;
    LSTATUS s = key.QueryValue(*args.value_name, &value);
    // A missing default value (/ve) is not an error: it prints the "(value not set)" line and
    // exits 0, while a missing named value fails.
    if (s == ERROR_FILE_NOT_FOUND && args.value_name->empty()) {
      out_ << "\n"
           << args.display_key << "\n    (Default)    REG_SZ    (value not set)"
           << "\n\n";
      return 0;
    }
    if (s != ERROR_SUCCESS) return Fail(args, s);
    out_ << "\n"
         << args.display_key << "\n"
         << FormatValueLine(*args.value_name, value) << "\n\n";
    return 0;
  }

  // Both lists are read before anything is printed, so an enumeration failure produces only the
  // error line. Values are listed before subkeys, and each subkey is printed as its full display
  // name.
  std::vector<RegNamedValue> values;
  std::vector<std::u16string> subkeys;
  if (LSTATUS s = key.EnumValues(&values); s != ERROR_SUCCESS) {
    return Fail(args, s);
  }
  if (LSTATUS s = key.EnumSubKeys(&subkeys); s != ERROR_SUCCESS) {
    return Fail(args, s);
  }
  out_ << "\n" << args.display_key << "\n";
  for (const RegNamedValue& v : values) {
    out_ << FormatValueLine(v.name, v.value) << "\n";
  }
  out_ << "\n";
  for (const std::u16string& sub : subkeys) {
    out_ << args.display_key << "\\" << DisplayText(sub) << "\n";
  }
  return 0;
}

// Every key of the subtree, parents first: with /v or /ve only the keys
// that hold the value, then a count of the matches.
int RegTool::QueryTree(const RegArgs& args) {
  // path is relative to the root and is what OpenKey takes; display is the printed name built from
  // args.display_key, so it keeps the letter case the user typed.
  struct Pending {
    std::u16string path;
    std::string display;
  };
  // An explicit stack replaces recursion. Children are pushed in reverse so that they pop in their
  // enumerated order, which gives a depth-first listing with parents first.
  std::vector<Pending> stack = {{args.path, args.display_key}};
  int matches = 0;
  bool first = true;
  while (!stack.empty()) {
    Pending current = std::move(stack.back());
    stack.pop_back();
    RegKey key;
    LSTATUS s = store_.OpenKey(args.root, current.path, KEY_READ, &key);
    // Only the starting key must exist. A subkey that vanished between enumeration and opening is
    // skipped, and so is one deleted while its contents were being read.
    if (s == ERROR_FILE_NOT_FOUND && !first) continue;  // deleted meanwhile
    if (s != ERROR_SUCCESS) return Fail(args, s);
    first = false;

    std::vector<RegNamedValue> values;
    std::vector<std::u16string> subkeys;
    s = key.EnumValues(&values);
    if (s == ERROR_SUCCESS) s = key.EnumSubKeys(&subkeys);
    if (s == ERROR_KEY_DELETED) continue;
    if (s != ERROR_SUCCESS) return Fail(args, s);

    if (args.value_name) {
      // Names are matched without regard to case; /ve asks for the empty name, which matches the
      // default value.
      std::u16string wanted = UnicodeLower(*args.value_name);
      for (const RegNamedValue& v : values) {
        if (UnicodeLower(v.name) != wanted) continue;
        out_ << "\n"
             << current.display << "\n"
             << FormatValueLine(v.name, v.value) << "\n";
        ++matches;
      }
    } else {
      out_ << "\n" << current.display << "\n";
      for (const RegNamedValue& v : values) {
        out_ << FormatValueLine(v.name, v.value) << "\n";
      }
    }
    for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it) {
      stack.push_back(
          {Join(current.path, *it), current.display + "\\" + DisplayText(*it)});
    }
  }
  if (args.value_name) {
    // A search with no match fails with the same not-found status as a single-key query.
    if (matches == 0) return Fail(args, ERROR_FILE_NOT_FOUND);
    out_ << "\nEnd of search: " << matches << " match(es) found.\n";
  } else {
    out_ << "\n";
  }
  return 0;
}

int RegTool::Add(const RegArgs& args) {
  RegData data;
  if (args.value_name) {
    std::string error;
    // The data is parsed before the key is created, so bad /d text leaves the store unchanged.
    // Without /d the empty string is parsed, which gives, for example, a REG_DWORD of 0.
    if (!ParseRegData(args.type, args.data.value_or(""), &data, &error)) {
      return Fail(error);
    }
  } else if (args.data) {
    return Fail("/d needs /v or /ve.");
  }
  RegKey key;
  if (LSTATUS s =
          store_.CreateKey(args.root, args.path, KEY_ALL_ACCESS, &key, nullptr);
      s != ERROR_SUCCESS) {
    return Fail(args, s);
  }
  // Without /v or /ve, the command only ensures that the key exists.
  if (!args.value_name) return Done();

  // Only an existing value triggers the question. A not-found status proceeds without asking, and
  // any other query failure stops the command before anything is written.
  if (!args.force) {
    RegValue existing;
    LSTATUS s = key.QueryValue(*args.value_name, &existing);
    if (s == ERROR_SUCCESS && !Confirm("Value " + ValueLabel(*args.value_name) +
                                       " exists, overwrite")) {
      return Fail("The operation was cancelled by the user.");
    }
    if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return Fail(args, s);
  }
  if (LSTATUS s = WriteRegData(key, *args.value_name, data);
      s != ERROR_SUCCESS) {
    return Fail(args, s);
  }
  return Done();
}

int RegTool::Delete(const RegArgs& args) {
  RegKey key;
  if (LSTATUS s = store_.OpenKey(args.root, args.path, KEY_ALL_ACCESS, &key);
      s != ERROR_SUCCESS) {
    return Fail(args, s);
  }
  if (!args.value_name) {
    // An empty path is the root itself, which is refused.
    if (args.path.empty()) return Fail("Invalid key name.");
    // The handle is released before the question is asked and before DeleteTree removes the key
    // and everything under it.
    key.Close();
    if (!args.force &&
        !Confirm("Permanently delete the registry key " + args.display_key)) {
      return Fail("The operation was cancelled by the user.");
    }
    if (LSTATUS s = store_.DeleteTree(args.root, args.path);
        s != ERROR_SUCCESS) {
      return Fail(args, s);
    }
    return Done();
  }
  // The value must exist before the question is asked, so deleting an absent value fails without a
  // prompt, even with /f.
  RegValue existing;
  if (LSTATUS s = key.QueryValue(*args.value_name, &existing);
      s != ERROR_SUCCESS) {
    return Fail(args, s);
  }
  if (!args.force &&
      !Confirm("Delete the registry value " + ValueLabel(*args.value_name))) {
    return Fail("The operation was cancelled by the user.");
  }
  if (LSTATUS s = key.DeleteValue(*args.value_name); s != ERROR_SUCCESS) {
    return Fail(args, s);
  }
  return Done();
}

}  // namespace corvane
