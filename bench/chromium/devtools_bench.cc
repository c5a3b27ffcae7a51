// Costs of the DevTools transport: one command's round trip into a page of
// a real headless Chromium (blocking Call), many commands pipelined with
// Send, and splitting the pipe's bytes into messages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>

#include "base/mutex.h"
#include "browser/devtools/chromium_browser.h"
#include "browser/devtools/message_framer.h"
#include "platform/linux/clock/real_clock.h"

namespace corvane {
namespace {

constexpr char kChromium[] = "/usr/lib/chromium/chromium";

// One browser and one blank tab for the whole run.
struct Browser {
  RealClock clock;
  std::unique_ptr<ChromiumBrowser> chromium;
  std::shared_ptr<DevToolsSession> tab;
  std::string error;

  Browser() {
    if (access(kChromium, X_OK) != 0) {
      error = "Chromium is not installed";
      return;
    }
    ChromiumOptions options;
    options.binary = kChromium;
    chromium = ChromiumBrowser::Start(options, clock, &error);
    if (chromium) tab = chromium->OpenTab("about:blank", &error);
  }
};

Browser& SharedBrowser() {
  static Browser* browser = new Browser();
  return *browser;
}

Json::Value EvaluateParams() {
  Json::Value params(Json::objectValue);
  params["expression"] = "1 + 1";
  params["returnByValue"] = true;
  return params;
}

void BM_CallRoundTrip(benchmark::State& state) {
  Browser& browser = SharedBrowser();
  if (!browser.tab) {
    state.SkipWithError(browser.error.c_str());
    return;
  }
  const Json::Value params = EvaluateParams();
  for (auto _ : state) {
    const DevToolsReply reply = browser.tab->Call("Runtime.evaluate", params);
    if (!reply.ok()) {
      state.SkipWithError(reply.error().ToString().c_str());
      return;
    }
  }
}
BENCHMARK(BM_CallRoundTrip)->Unit(benchmark::kMicrosecond);

// state.range(0) commands sent back to back, then every reply awaited.
void BM_PipelinedSends(benchmark::State& state) {
  Browser& browser = SharedBrowser();
  if (!browser.tab) {
    state.SkipWithError(browser.error.c_str());
    return;
  }
  const Json::Value params = EvaluateParams();
  const int64_t count = state.range(0);
  for (auto _ : state) {
    Mutex mutex;
    CondVar done;
    int64_t replies = 0;
    for (int64_t i = 0; i < count; ++i) {
      browser.tab->Send("Runtime.evaluate", params, [&](const DevToolsReply&) {
        MutexLock lock(mutex);
        if (++replies == count) done.Signal();
      });
    }
    MutexLock lock(mutex);
    while (replies != count) done.Wait(mutex);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PipelinedSends)
    ->Arg(100)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

// 64 KiB reads of a stream of 300-byte messages.
void BM_FramerFeed(benchmark::State& state) {
  std::string message(299, 'x');
  message.front() = '{';
  message.back() = '}';
  std::string stream;
  while (stream.size() < (1 << 20)) stream += FrameMessage(message);
  for (auto _ : state) {
    MessageFramer framer;
    size_t messages = 0;
    for (size_t at = 0; at < stream.size(); at += 65536) {
      messages +=
          framer.Feed(std::string_view(stream).substr(at, 65536)).size();
    }
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_FramerFeed);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
