// The command line of corvane-browser:
//
//   corvane-browser [--headless] [--temp-profile] [--timeout SECONDS]
//                   [URL...] [STEP...]
//
// --temp-profile runs on a throwaway profile folder (removed at the end)
// instead of the lasting one of [browser] profile; automation runs (any
// step given) always do.
//
// URLs open in tabs for people to use. The automation steps run in the
// order given, in the first tab, each within the timeout in force where it
// stands (the last --timeout before it; 30 s when none is):
//   --open URL           navigate and wait for the page's load
//   --click SELECTOR     a trusted mouse click at the element's centre
//   --wait SELECTOR      until an element matches
//   --wait-gone SELECTOR until no element matches
//   --eval EXPRESSION    evaluate in the top document, await a Promise,
//                        print the JSON result on its own line
//   --screenshot FILE    the tab's picture as PNG
//   --window TEXT        the steps after it run in the add-on window (or
//                        the out-of-process frame) whose page address
//                        contains TEXT (waits for it)
//   --tab                the steps after it run in the first tab again
//   --button TEXT        press the add-ons' toolbar button whose text
//                        contains TEXT, for the first tab
//
// Pure parsing; any thread.
#ifndef BROWSER_PROGRAM_BROWSER_ARGS_H_
#define BROWSER_PROGRAM_BROWSER_ARGS_H_

#include <optional>
#include <string>
#include <vector>

namespace corvane {

enum class StepKind {
  kOpen,
  kClick,
  kWait,
  kWaitGone,
  kEval,
  kScreenshot,
  kWindow,
  kTab,
  kButton,
};

struct AutomationStep {
  StepKind kind;
  std::string argument;
  int timeout_seconds = 30;

  bool operator==(const AutomationStep&) const = default;
};

struct BrowserArgs {
  bool help = false;
  // Set by --headless; nullopt leaves it to the settings.
  std::optional<bool> headless;
  bool temp_profile = false;
  // The last --timeout given (30 without one): the URLs' load timeout.
  int timeout_seconds = 30;
  std::vector<std::string> urls;
  std::vector<AutomationStep> steps;
};

// False with a one-line *error for an unknown option, a missing value or a
// timeout that is not a whole number of seconds from 1 to 86400.
bool ParseBrowserArgs(const std::vector<std::string>& args, BrowserArgs* out,
                      std::string* error);

// The --help text.
std::string BrowserUsage();

// "--open", "--click", ... for messages.
const char* StepName(StepKind kind);

}  // namespace corvane

#endif  // BROWSER_PROGRAM_BROWSER_ARGS_H_
