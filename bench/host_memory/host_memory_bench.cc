// The browser host's memory for each tab beyond Chromium's own: the host
// with both add-ons runs a headless Chromium (e2e/support's harness); one
// tab is opened first so the libraries, the site list and the process-wide
// tables are in place, then more tabs on demo signup and login pages (each
// with its thread, page model, window system and add-on objects, the start
// button or icon placed). The host process's proportional set size (PSS,
// /proc/self/smaps_rollup) before and after, divided by the tabs added, is
// the figure; Chromium's processes are not counted.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "benchmark/benchmark.h"
#include "e2e/support/e2e_harness.h"

namespace corvane {
namespace {

constexpr int kTabs = 8;

// This process's PSS in kB, or -1.
long SelfPssKb() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
  }
  return -1;
}

void BM_HostMemoryPerTab(benchmark::State& state) {
  if (!ChromiumAvailable()) {
    state.SkipWithError("Chromium is not installed");
    return;
  }
  std::string error;
  E2eOptions options;
  options.addon_libraries = BuiltAddonLibraries();
  std::unique_ptr<E2eHarness> harness = E2eHarness::Start(options, &error);
  if (!harness) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<std::string> pages = {
      E2eHarness::DemoUrl("shop.example.co.kr", "join.html"),
      E2eHarness::DemoUrl("login.example.com", "index.html"),
  };
  for (auto _ : state) {
    std::vector<std::shared_ptr<HostTab>> tabs;
    auto first = harness->OpenTab(pages[0], &error);
    if (!first || !harness->SyncTab(*first).empty()) {
      state.SkipWithError(("first tab: " + error).c_str());
      return;
    }
    tabs.push_back(first);
    const long before = SelfPssKb();
    for (int i = 0; i < kTabs; ++i) {
      auto tab = harness->OpenTab(pages[i % pages.size()], &error);
      if (!tab) {
        state.SkipWithError(("tab: " + error).c_str());
        return;
      }
      harness->SyncTab(*tab);
      tabs.push_back(tab);
    }
    const long after = SelfPssKb();
    state.counters["host_kb_per_tab"] =
        static_cast<double>(after - before) / kTabs;
    state.counters["host_pss_mb"] = static_cast<double>(after) / 1024.0;
    state.PauseTiming();
    for (auto& tab : tabs) harness->CloseTab(tab);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HostMemoryPerTab)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  return corvane::RunBenchmarks(argc, argv, 3, false);
}
