// RegTool: carries out one corvane-reg command on a settings store.
//
// Prints to `out` what the Windows registry tool prints (a blank line, the
// key's full name, its value lines, ...) and "The operation completed
// successfully." after a change. Without /f, `add` over an existing value
// and `delete` ask on `out` and read the answer (Yes/No) from `in`; end of
// input counts as No. Errors are one line "ERROR: ..." on `err`.
// Used on the program's one thread.
#ifndef TOOLS_CORVANE_REG_REG_TOOL_H_
#define TOOLS_CORVANE_REG_REG_TOOL_H_

#include <functional>
#include <iosfwd>
#include <string>

#include "platform/api/settings_store.h"
#include "tools/corvane_reg/reg_args.h"

namespace corvane {

class RegTool {
 public:
  // `hive_file` names the file of a hive, for error messages.
  RegTool(SettingsStore& store, std::function<std::string(RegHive)> hive_file,
          std::istream& in, std::ostream& out, std::ostream& err);

  // Returns the exit code: 0 on success, 1 on any error or a refusal.
  int Run(const RegArgs& args);

 private:
  int Query(const RegArgs& args);
  int QueryTree(const RegArgs& args);
  int Add(const RegArgs& args);
  int Delete(const RegArgs& args);
  bool Confirm(const std::string& question);
  int Fail(const RegArgs& args, LSTATUS status);
  int Fail(const std::string& message);
  int Done();

  SettingsStore& store_;
  std::function<std::string(RegHive)> hive_file_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace corvane

#endif  // TOOLS_CORVANE_REG_REG_TOOL_H_
