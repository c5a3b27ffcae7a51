// The fill of the demo shop's signup form (14 controls from 15 field
// records: text, tel split in three, three selects, radios, e-mail split,
// checkbox) on real headless Chromium through the browser host and the
// add-on, against the stand-in service started in-process.
//
// Each iteration opens the page, starts the client overlay and waits until
// it shows the profile; then, in the overlay's frame, the profile goes to
// the add-on (PutUserInfo) and the clock starts just before NotifyDone(0).
// It stops at the last change the page's own listeners see (the time
// stamps of both processes come from the same system clock). Manual time:
// only that span is measured.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/bench_main.h"
#include "e2e/support/e2e_harness.h"
#include "e2e/support/page_probe.h"
#include "platform/chromium/devtools/page_commands.h"

namespace corvane {
namespace {

constexpr char kOverlayPage[] = "/html/kyx_view.html";
constexpr int kControls = 14;

// Stamps every change and click of the form's controls in the page.
constexpr char kRecordChanges[] = R"((() => {
  window.__fillStamps = new Map();
  for (const kind of ['change', 'click']) {
    document.addEventListener(kind, (e) => {
      const t = e.target;
      if (!t.matches || !t.matches('form input, form select')) return;
      if (t.type === 'radio' || t.type === 'checkbox' || kind === 'change') {
        window.__fillStamps.set(t.name || t.id,
                                performance.timeOrigin + performance.now());
      }
    }, true);
  }
  return true;
})())";

// One harness for every repetition, ended by main.
std::unique_ptr<E2eHarness>& SharedHarness() {
  static std::unique_ptr<E2eHarness> harness;
  return harness;
}

void BM_FillFromNotifyDone(benchmark::State& state) {
  if (!ChromiumAvailable()) {
    state.SkipWithError("Chromium is not installed");
    return;
  }
  std::string error;
  std::unique_ptr<E2eHarness>& harness = SharedHarness();
  if (!harness) {
    E2eOptions options;
    options.addon_libraries = BuiltAddonLibraries();
    harness = E2eHarness::Start(options, &error);
  }
  if (!harness) {
    state.SkipWithError(("harness: " + error).c_str());
    return;
  }
  Clock& clock = harness->clock();
  const std::string url =
      E2eHarness::DemoUrl("shop.example.co.kr", "/join.html");
  double first_total_ms = 0, per_control_total_ms = 0;
  int rounds = 0;
  for (auto _ : state) {
    // A fresh tab each time, as a person opening the page.
    Json::Value value;
    const char* step = "open";
    auto tab = harness->OpenTab(url, &error);
    if (tab) {
      step = "record";
      error =
          Evaluate(tab->page_session(), kRecordChanges, &value, kE2eTimeoutMs);
    }
    if (error.empty()) {
      // The last round's overlay is gone with its document.
      step = "old overlay";
      error = WaitForTargetGone(harness->chromium(), kOverlayPage, clock,
                                kE2eTimeoutMs);
    }
    if (error.empty()) {
      step = "start";
      // The script object comes right after the button.
      error = WaitForSelector(tab->page_session(), "#kyx_start_button", true,
                              clock, kE2eTimeoutMs);
      if (error.empty()) error = harness->SyncTab(*tab);
    }
    if (error.empty()) {
      error = ClickSelector(tab->page_session(),
                            "#kyx_start_button img[onclick*='StartClient']",
                            clock, kE2eTimeoutMs);
    }
    std::shared_ptr<DevToolsSession> frame;
    if (error.empty()) {
      step = "overlay";
      frame = WaitForTargetSession(harness->chromium(), kOverlayPage,
                                   TargetKind::kFrame, clock, kE2eTimeoutMs,
                                   &error);
    }
    if (frame) {
      step = "client ready";
      error = WaitForCondition(frame,
                               "!document.getElementById('confirm').disabled",
                               clock, kE2eTimeoutMs);
    }
    Json::Value started;
    if (error.empty()) {
      step = "notify";
      error = Evaluate(frame, R"((async () => {
  const target = kyxTarget(false);
  const info = await cvPost('/api/user_info', {userId: 'demo'});
  await cvCall(target, 'PutUserInfo', JSON.stringify(info));
  const start = performance.timeOrigin + performance.now();
  // The call is sent at once; its frame goes with the overlay it closes,
  // so the start is answered without waiting for it.
  cvCall(target, 'NotifyDone', 0).catch(() => {});
  return start;
})())",
                       &started, kE2eTimeoutMs);
    }
    if (error.empty()) {
      step = "fill";
      error = WaitForCondition(
          tab->page_session(),
          "window.__fillStamps.size >= " + std::to_string(kControls), clock,
          kE2eTimeoutMs);
    }
    Json::Value last;
    if (error.empty()) {
      step = "stamps";
      error = Evaluate(tab->page_session(),
                       "[Math.min(...window.__fillStamps.values()),"
                       " Math.max(...window.__fillStamps.values())]",
                       &last, kE2eTimeoutMs);
    }
    if (!error.empty()) {
      if (!tab) {
        state.SkipWithError((std::string(step) + ": " + error).c_str());
        break;
      }
      Json::Value page_state;
      Evaluate(tab->page_session(),
               "JSON.stringify({url: location.href, frames: "
               "[...document.querySelectorAll('iframe')].map(f => f.src), "
               "stamps: window.__fillStamps ? window.__fillStamps.size : -1})",
               &page_state, kE2eTimeoutMs);
      error += " " + page_state.asString();
      state.SkipWithError((std::string(step) + ": " + error).c_str());
      break;
    }
    const double first_ms = last[0].asDouble() - started.asDouble();
    const double last_ms = last[1].asDouble() - started.asDouble();
    state.SetIterationTime(last_ms / 1000.0);
    // Until the first control's change, and then per further control.
    first_total_ms += first_ms;
    per_control_total_ms += (last_ms - first_ms) / (kControls - 1);
    ++rounds;
    error = harness->CloseTab(tab);
    if (!error.empty()) {
      state.SkipWithError(("close: " + error).c_str());
      break;
    }
  }
  if (rounds > 0) {
    state.counters["first_change_ms"] = first_total_ms / rounds;
    state.counters["per_control_ms"] = per_control_total_ms / rounds;
  }
}
BENCHMARK(BM_FillFromNotifyDone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  return corvane::RunBenchmarks(argc, argv, 7, false,
                                [] { corvane::SharedHarness().reset(); });
}
