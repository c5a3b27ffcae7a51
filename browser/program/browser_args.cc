/*
 * Turns the program's argument list into BrowserArgs. Plain switches set fields, value-taking
 * options consume the next argument, and any other word not starting with a dash is a URL. Step
 * flags are looked up in one table that also gives StepName its text, so a row added there is both
 * parsed and named. Each step records the timeout in force when it is read, so --timeout only
 * affects steps after it.
 */
#include "browser/program/browser_args.h"

#include <cstdlib>

namespace corvane {
namespace {

// One row per step flag; takes_value tells the parser whether the next argument belongs to the
// flag.
constexpr struct {
  const char* flag;
  StepKind kind;
  bool takes_value;
} kStepFlags[] = {
    {"--open", StepKind::kOpen, true},
    {"--click", StepKind::kClick, true},
    {"--wait", StepKind::kWait, true},
    {"--wait-gone", StepKind::kWaitGone, true},
    {"--eval", StepKind::kEval, true},
    {"--screenshot", StepKind::kScreenshot, true},
    {"--window", StepKind::kWindow, true},
    {"--tab", StepKind::kTab, false},
    {"--button", StepKind::kButton, true},
};

bool ParseSeconds(const std::string& text, int* seconds) {
  // The length cap keeps the digit string at most 99999, well inside int for atoi, before the
  // range check.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const int value = std::atoi(text.c_str());
  // Example: "0" and "99999" pass the digit test but fall outside 1..86400 and are refused.
  if (value < 1 || value > 86400) return false;
  *seconds = value;
  return true;
}

}  // namespace

const char* StepName(StepKind kind) {
  for (const auto& step : kStepFlags) {
    if (step.kind == kind) return step.flag;
  }
  // Only for a kind missing from the table.
  return "?";
}

bool ParseBrowserArgs(const std::vector<std::string>& args, BrowserArgs* out,
                      std::string* error) {
  *out = BrowserArgs();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out->help = true;
      continue;
    }
    if (arg == "--headless") {
      out->headless = true;
      continue;
    }
    if (arg == "--temp-profile") {
      out->temp_profile = true;
      continue;
    }
    // --tab has no value, so it is handled before the value lookup and the next argument is parsed
    // on its own.
    if (arg == "--tab") {
      out->steps.push_back({StepKind::kTab, "", out->timeout_seconds});
      continue;
    }
    // --timeout is not a step but also takes a value, so it joins the table's value-taking flags
    // here.
    const bool needs_value = arg == "--timeout" || [&] {
      for (const auto& step : kStepFlags) {
        if (arg == step.flag && step.takes_value) return true;
      }
      return false;
    }();
    if (needs_value) {
      // A value-taking flag as the last argument has nothing to consume.
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, so a value may start with a dash, as in
      // --eval -1.
      const std::string& value = args[++i];
      if (arg == "--timeout") {
        if (!ParseSeconds(value, &out->timeout_seconds)) {
          *error = "--timeout takes whole seconds from 1 to 86400, not '" +
                   value + "'";
          return false;
        }
        continue;
      }
      for (const auto& step : kStepFlags) {
        if (arg == step.flag) {
          // The step copies the timeout in force now; a later --timeout leaves it unchanged.
          out->steps.push_back({step.kind, value, out->timeout_seconds});
        }
      }
      continue;
    }
    // A lone "-" is not treated as an option and falls through to the URL list.
    if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg + " (see --help)";
      return false;
    }
    out->urls.push_back(arg);
  }
  return true;
}

std::string BrowserUsage() {
  return "usage: corvane-browser [--headless] [--temp-profile] "
         "[--timeout SECONDS] [URL...] [STEP...]\n"
         "Runs Chromium with the registered add-ons. URLs open in tabs.\n"
         "The profile ([browser] profile; default under the data folder)\n"
         "lasts across runs; --temp-profile and automation runs use a\n"
         "throwaway one. One corvane-browser at a time per profile.\n"
         "Automation steps run in order in the first tab, each within the\n"
         "last --timeout before it (30 seconds when none); then the program\n"
         "ends:\n"
         "  --open URL            open URL and wait for its load\n"
         "  --click SELECTOR      click the element's centre (a trusted "
         "click)\n"
         "  --wait SELECTOR       wait until an element matches\n"
         "  --wait-gone SELECTOR  wait until no element matches\n"
         "  --eval EXPRESSION     evaluate in the page (a Promise is awaited)\n"
         "                        and print the JSON result on its own line\n"
         "  --screenshot FILE     save the tab's picture as PNG\n"
         "  --window TEXT         run the next steps in the add-on window "
         "(or the\n"
         "                        other site's frame) whose page address "
         "contains\n"
         "                        TEXT (waits for it)\n"
         "  --tab                 run the next steps in the first tab again\n"
         "  --button TEXT         press the toolbar button whose text "
         "contains TEXT\n"
         "                        for the first tab\n"
         "Exit status 0 when every step succeeded, 1 with a one-line reason\n"
         "otherwise. Settings: [browser] path, flags, host_map, headless,\n"
         "profile.\n";
}

}  // namespace corvane
