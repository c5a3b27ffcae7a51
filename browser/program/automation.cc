/*
 * Carries out parsed automation steps against DevTools sessions. RunAutomationSteps walks the list
 * in order and handles --window, --tab and --button itself, because they change the page steps run
 * in or act outside it. Every other step goes to RunStep with whichever session is current.
 * RunStep maps each page step onto one devtools call bounded by the step's timeout and reports
 * failure as a reason string, empty on success. The first failure stops the run.
 */
#include "browser/program/automation.h"

#include <fstream>

#include "browser/devtools/json_read.h"
#include "browser/devtools/page_commands.h"

namespace corvane {

std::string RunStep(const std::shared_ptr<DevToolsSession>& tab,
                    const AutomationStep& step, Clock& clock, std::ostream& out,
                    const OpenPage& open) {
  // Seconds become milliseconds in 64 bits before they are passed on; the default 30 s gives
  // 30000.
  const int64_t timeout_ms = int64_t{step.timeout_seconds} * 1000;
  switch (step.kind) {
    case StepKind::kOpen:
      // An OpenPage from the caller takes over --open; without one the session itself navigates
      // and waits.
      if (open) return open(step.argument, timeout_ms);
      return NavigateAndWait(tab, step.argument, clock, timeout_ms);
    case StepKind::kClick:
      return ClickSelector(tab, step.argument, clock, timeout_ms);
    case StepKind::kWait:
      return WaitForSelector(tab, step.argument, true, clock, timeout_ms);
    case StepKind::kWaitGone:
      return WaitForSelector(tab, step.argument, false, clock, timeout_ms);
    case StepKind::kEval: {
      Json::Value value;
      const std::string error =
          EvaluateJson(tab, step.argument, timeout_ms, &value);
      if (!error.empty()) return error;
      // Flushed so the printed line is out before the next step runs.
      out << CompactJson(value) << "\n" << std::flush;
      return "";
    }
    case StepKind::kScreenshot: {
      std::string png;
      const std::string error = CaptureScreenshot(tab, timeout_ms, &png);
      if (!error.empty()) return error;
      std::ofstream file(step.argument, std::ios::binary | std::ios::trunc);
      file.write(png.data(), static_cast<std::streamsize>(png.size()));
      file.close();
      // Checked after close, so a failed open, write or final flush all give this one reason.
      if (!file) return "cannot write " + step.argument;
      return "";
    }
    case StepKind::kWindow:
    case StepKind::kTab:
    case StepKind::kButton:
      // These change which page runs steps or act outside it, so only RunAutomationSteps handles
      // them.
      return "only runs in a step list";
  }
  // Reached only for a kind value outside the enum's listed cases.
  return "unknown step";
}

std::string RunAutomationSteps(const std::shared_ptr<DevToolsSession>& tab,
                               const std::vector<AutomationStep>& steps,
                               Clock& clock, std::ostream& out,
                               const OpenPage& open,
                               const FindWindowPage& find_window,
                               const PressButton& press_button) {
  // The session steps run in: it starts as the first tab, --window switches it to a window page
  // and --tab switches it back.
  std::shared_ptr<DevToolsSession> current = tab;
  for (const AutomationStep& step : steps) {
    std::string error;
    if (step.kind == StepKind::kWindow) {
      if (!find_window) {
        error = "no windows to look in";
      } else if (auto window = find_window(step.argument,
                                           int64_t{step.timeout_seconds} * 1000,
                                           &error)) {
        current = std::move(window);
      } else if (error.empty()) {
        error = "no such window";
      }
    } else if (step.kind == StepKind::kTab) {
      current = tab;
    } else if (step.kind == StepKind::kButton) {
      error = press_button ? press_button(step.argument,
                                          int64_t{step.timeout_seconds} * 1000)
                           : "no toolbar to press";
    } else {
      error = RunStep(current, step, clock, out,
                      current == tab ? open : OpenPage());
    }
    if (!error.empty()) {
      // Later steps do not run once one fails.
      return std::string(StepName(step.kind)) + " " + step.argument + ": " +
             error;
    }
  }
  return "";
}

}  // namespace corvane
