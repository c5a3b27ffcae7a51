// Bundle download through the update run's DataRequest (worker thread,
// 4096-byte blocks with one progress message each, posted to a real loop)
// against `curl -s -o` of the same 100 MB file from the same loopback
// server, in the same run. The server generates the body from one 1 MiB
// block, so neither side holds the file in memory; the peak resident size
// before and after the DataRequest runs shows that its memory stays flat.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/clock/real_clock.h"
#include "platform/linux/clock/real_message_loop.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/linux/files/linux_files.h"
#include "platform/testing/http_server/http_server.h"
#include "platform/window_model/memory_window_system.h"
#include "updater/keplo_ids.h"
#include "updater/update_requests.h"
#include "updater/worker_threads.h"

namespace corvane {
namespace {

constexpr int64_t kBundleSize = 100 << 20;

// Peak resident size of this process in KiB (VmHWM).
int64_t PeakRssKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

struct Fixture {
  Fixture() : block(1 << 20, 'k') {
    for (size_t i = 0; i < block.size(); ++i) {
      block[i] = static_cast<char>('a' + (i * 7919) % 26);
    }
    LinuxFiles files;
    root = files.MakeUniqueFolder(files.TempFolder(), "download_bench");
    ServerResponse response;
    response.body_length = kBundleSize;
    response.body_writer = [this](BodyWriter& out) {
      for (int64_t sent = 0; sent < kBundleSize;
           sent += static_cast<int64_t>(block.size())) {
        if (!out.Write(block.data(), block.size())) return false;
      }
      return true;
    };
    server.Serve("/data/b.zip", response);
  }
  ~Fixture() { std::filesystem::remove_all(root); }

  std::string block;
  std::string root;
  LoopbackHttpServer server;
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

void BM_DataRequest(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  CurlNetwork network(fixture.root + "cache");
  LinuxFiles files;
  RealClock clock;
  RealMessageLoop loop(clock);
  MemoryWindowSystem desktop(loop);
  int64_t progress_messages = 0;
  bool done = false;
  bool ok = false;
  WindowParams params;
  params.proc = [&](const Message& m) -> std::optional<LRESULT> {
    if (m.message == UM_DATA_PROGRESS) ++progress_messages;
    if (m.message == UM_DATA_RESULT) {
      done = true;
      ok = m.wparam != 0;
    }
    return 0;
  };
  Hwnd window = desktop.windows().CreateWindow(std::move(params));
  const int64_t rss_before = PeakRssKib();
  for (auto _ : state) {
    RunValues values;
    RequestEnv env{&network,           &files, &values,
                   &desktop.windows(), window, fixture.root};
    done = false;
    ThreadWorkers workers;
    DataRequest request(env, fixture.server.Url("/data/b.zip"), "b.zip",
                        kBundleSize, kBundleSize);
    workers.Start([&request] { request.Run(); },
                  [&request] { request.PostFailure(); });
    loop.RunUntil([&] { return done; });
    workers.JoinAll();
    if (!ok) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(state.iterations() * kBundleSize);
  state.counters["progress_msgs"] =
      static_cast<double>(progress_messages) / state.iterations();
  state.counters["peak_rss_growth_KiB"] =
      static_cast<double>(PeakRssKib() - rss_before);
}

void BM_CurlToFile(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  const std::string command = "curl -s -o " + fixture.root + "curl.zip " +
                              fixture.server.Url("/data/b.zip");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * kBundleSize);
}

BENCHMARK(BM_DataRequest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_CurlToFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
