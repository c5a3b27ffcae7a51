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
// only that span is measured. BM_OneCallFill is the baseline on the same
// page: the same values given by one call into the page. Compare the two
// within one run (--benchmark_enable_random_interleaving=true interleaves
// their repetitions).
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "browser/devtools/page_commands.h"
#include "browser/host/host_tab.h"
#include "browser/page/chromium_tab.h"
#include "browser/page/frame_document.h"
#include "e2e/support/e2e_harness.h"
#include "e2e/support/page_probe.h"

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

// The harness, started once; null (with the reason skipped) when it cannot.
E2eHarness* GetHarness(benchmark::State& state) {
  if (!ChromiumAvailable()) {
    state.SkipWithError("Chromium is not installed");
    return nullptr;
  }
  std::unique_ptr<E2eHarness>& harness = SharedHarness();
  if (!harness) {
    std::string error;
    E2eOptions options;
    options.addon_libraries = BuiltAddonLibraries();
    options.extra_chromium_flags = BenchChromiumFlags();
    harness = E2eHarness::Start(options, &error);
    if (!harness) {
      state.SkipWithError(("harness: " + error).c_str());
      return nullptr;
    }
  }
  return harness.get();
}

// Opens the signup page in a fresh tab (as a person opening the page), with
// the stamps recorded and the add-on's start button and script object in.
std::shared_ptr<HostTab> OpenForm(E2eHarness& harness, std::string* error) {
  Clock& clock = harness.clock();
  const std::string url =
      E2eHarness::DemoUrl("shop.example.co.kr", "/join.html");
  auto tab = harness.OpenTab(url, error);
  if (!tab) return nullptr;
  Json::Value value;
  *error = Evaluate(tab->page_session(), kRecordChanges, &value, kE2eTimeoutMs);
  if (error->empty()) {
    // The last round's overlay is gone with its document.
    *error = WaitForTargetGone(harness.chromium(), kOverlayPage, clock,
                               kE2eTimeoutMs);
  }
  if (error->empty()) {
    // The script object comes right after the button.
    *error = WaitForSelector(tab->page_session(), "#kyx_start_button", true,
                             clock, kE2eTimeoutMs);
    if (error->empty()) *error = harness.SyncTab(*tab);
  }
  return tab;
}

// Waits for the stamps of all controls; the first and the last stamp in
// last[0] and last[1].
std::string WaitForStamps(E2eHarness& harness, HostTab& tab,
                          Json::Value* last) {
  std::string error = WaitForCondition(
      tab.page_session(),
      "window.__fillStamps.size >= " + std::to_string(kControls),
      harness.clock(), kE2eTimeoutMs);
  if (!error.empty()) return error;
  return Evaluate(tab.page_session(),
                  "[Math.min(...window.__fillStamps.values()),"
                  " Math.max(...window.__fillStamps.values())]",
                  last, kE2eTimeoutMs);
}

// The calls the page model made into the tab's top document so far (asked
// on the tab's thread); 0 when unknown.
uint64_t TopDocumentCalls(HostTab& tab) {
  auto answer = std::make_shared<std::promise<uint64_t>>();
  std::future<uint64_t> calls = answer->get_future();
  tab.Post([&tab, answer] {
    const std::shared_ptr<ChromiumTab>& page = tab.page();
    std::shared_ptr<FrameDocument> document =
        page ? page->DocumentOfFrame(page->top_frame_id()) : nullptr;
    answer->set_value(document ? document->call_count() : 0);
  });
  if (calls.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    return 0;
  }
  return calls.get();
}

// The counters every case reports, summed over its rounds.
struct Spans {
  double first_total_ms = 0, per_control_total_ms = 0;
  int rounds = 0;

  // Adds one round (the start and the stamps in the page's time); the
  // iteration's time.
  double Add(double started, const Json::Value& last) {
    const double first_ms = last[0].asDouble() - started;
    const double last_ms = last[1].asDouble() - started;
    // Until the first control's change, and then per further control.
    first_total_ms += first_ms;
    per_control_total_ms += (last_ms - first_ms) / (kControls - 1);
    ++rounds;
    return last_ms / 1000.0;
  }
  void Report(benchmark::State& state) const {
    if (rounds == 0) return;
    state.counters["first_change_ms"] = first_total_ms / rounds;
    state.counters["per_control_ms"] = per_control_total_ms / rounds;
  }
};

// Ends a round that failed with what the page shows.
void SkipRound(benchmark::State& state, HostTab* tab, const char* step,
               std::string error) {
  if (tab) {
    Json::Value page_state;
    Evaluate(tab->page_session(),
             "JSON.stringify({url: location.href, frames: "
             "[...document.querySelectorAll('iframe')].map(f => f.src), "
             "stamps: window.__fillStamps ? window.__fillStamps.size : -1})",
             &page_state, kE2eTimeoutMs);
    error += " " + page_state.asString();
  }
  state.SkipWithError((std::string(step) + ": " + error).c_str());
}

void BM_FillFromNotifyDone(benchmark::State& state) {
  E2eHarness* harness = GetHarness(state);
  if (!harness) return;
  Clock& clock = harness->clock();
  Spans spans;
  double round_trips = 0;
  for (auto _ : state) {
    std::string error;
    const char* step = "open";
    auto tab = OpenForm(*harness, &error);
    if (error.empty()) {
      step = "start";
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
    const uint64_t calls_before = error.empty() ? TopDocumentCalls(*tab) : 0;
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
    Json::Value last;
    if (error.empty()) {
      step = "fill";
      error = WaitForStamps(*harness, *tab, &last);
    }
    if (!error.empty()) {
      SkipRound(state, tab.get(), step, error);
      break;
    }
    state.SetIterationTime(spans.Add(started.asDouble(), last));
    // Until the last change, and what the overlay's closing costs after.
    round_trips = static_cast<double>(TopDocumentCalls(*tab) - calls_before);
    error = harness->CloseTab(tab);
    if (!error.empty()) {
      state.SkipWithError(("close: " + error).c_str());
      break;
    }
  }
  spans.Report(state);
  state.counters["round_trips"] = round_trips;
}
BENCHMARK(BM_FillFromNotifyDone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The baseline: the same page in the same state (a fresh tab with the
// add-on's button) and the same values, filled by one call into the page:
// per control its focus moved for real, the value, choice or check given
// through the platform's own setter, input and change dispatched, blur.
// Timed from the first step's start in the page to the last change, as
// above. The steps are put into the page first (untimed), so the same fill
// can also be made in several commands (BM_FillInCommands).
constexpr char kFillSteps[] = R"((() => {
  const values = [
    ['#user_name', '홍길동'], ['[name=tel1]', '010'], ['[name=tel2]', '1234'],
    ['[name=tel3]', '5678'], ['#zip', '04524'],
    ['#addr', '서울특별시 중구 세종대로 110'], ['#addr2', '예제빌딩 3층'],
    ['[name=birth_y]', '1990'], ['[name=birth_m]', '01'],
    ['[name=birth_d]', '02'], ['#gender_m', true],
    ['[name=email_id]', 'gildong'], ['[name=email_domain]', 'example.com'],
    ['#agree_all', true],
  ];
  const setter = (element, property) => {
    for (let p = Object.getPrototypeOf(element); p;
         p = Object.getPrototypeOf(p)) {
      const d = Object.getOwnPropertyDescriptor(p, property);
      if (d && d.set) return d.set;
    }
  };
  // Step s of the fill: control s / 5, part s % 5 (focus, value, input,
  // change, blur).
  const step = (s) => {
    const [selector, value] = values[Math.floor(s / 5)];
    const e = document.querySelector(selector);
    switch (s % 5) {
      case 0: e.focus(); break;
      case 1:
        if (value === true) {
          setter(e, 'checked').call(e, true);
        } else {
          setter(e, 'value').call(e, value);
        }
        break;
      case 2: e.dispatchEvent(new Event('input', {bubbles: true})); break;
      case 3: e.dispatchEvent(new Event('change', {bubbles: true})); break;
      case 4: e.blur(); break;
    }
  };
  // Runs steps [from, to); the time the first step started.
  window.__fillRun = (from, to) => {
    const start = performance.timeOrigin + performance.now();
    for (let s = from; s < to; ++s) step(s);
    return start;
  };
  return values.length * 5;
})())";

// Fills the form in commands of the given steps each (from the list of
// 70 steps); the page's time when the first started.
std::string FillInCommands(HostTab& tab, const std::vector<int>& sizes,
                           Json::Value* started) {
  int from = 0;
  for (int size : sizes) {
    Json::Value start;
    const std::string error =
        Evaluate(tab.page_session(),
                 "__fillRun(" + std::to_string(from) + ", " +
                     std::to_string(from + size) + ")",
                 &start, kE2eTimeoutMs);
    if (!error.empty()) return error;
    if (from == 0) *started = start;
    from += size;
  }
  return std::string();
}

// The fill made in commands of `sizes` steps, timed as above.
void RunFillInCommands(benchmark::State& state, const std::vector<int>& sizes) {
  E2eHarness* harness = GetHarness(state);
  if (!harness) return;
  Spans spans;
  for (auto _ : state) {
    std::string error;
    const char* step = "open";
    auto tab = OpenForm(*harness, &error);
    Json::Value steps;
    if (error.empty()) {
      step = "steps";
      error = Evaluate(tab->page_session(), kFillSteps, &steps, kE2eTimeoutMs);
    }
    Json::Value started;
    if (error.empty()) {
      step = "fill calls";
      error = FillInCommands(*tab, sizes, &started);
    }
    Json::Value last;
    if (error.empty()) {
      step = "fill";
      error = WaitForStamps(*harness, *tab, &last);
    }
    if (!error.empty()) {
      SkipRound(state, tab.get(), step, error);
      break;
    }
    state.SetIterationTime(spans.Add(started.asDouble(), last));
    error = harness->CloseTab(tab);
    if (!error.empty()) {
      state.SkipWithError(("close: " + error).c_str());
      break;
    }
  }
  spans.Report(state);
}

void BM_OneCallFill(benchmark::State& state) {
  RunFillInCommands(state, {kControls * 5});
}
BENCHMARK(BM_OneCallFill)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// What Chromium costs per command of a fill: the one-call fill's steps in
// 1, 2 or 5 commands per control (1: one per control; 2: the focus, then
// the rest; 5: every step alone). Each separate command that changes the
// page is its own task in the renderer, with the page's handlers' work and
// a rendering update of what changed; this is the floor for a fill that
// must read the page between steps.
void BM_FillInCommands(benchmark::State& state) {
  std::vector<int> sizes;
  const int per_control = static_cast<int>(state.range(0));
  for (int control = 0; control < kControls; ++control) {
    if (per_control == 1) {
      sizes.push_back(5);
    } else if (per_control == 2) {
      sizes.insert(sizes.end(), {1, 4});
    } else {
      sizes.insert(sizes.end(), 5, 1);
    }
  }
  RunFillInCommands(state, sizes);
}
BENCHMARK(BM_FillInCommands)
    ->ArgName("per_control")
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  return corvane::RunBenchmarks(argc, argv, 7, false,
                                [] { corvane::SharedHarness().reset(); });
}
