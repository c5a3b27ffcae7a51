// Downloads a large body (100 MB by default) from a loopback server:
//   BM_SendToFile      Network::Send with a sink that writes each piece to a
//                      file, as the updater stores a bundle;
//   BM_StreamToFile    the blocking stream, read in 4095-byte reads;
//   BM_CurlProgram     `curl -s -o FILE URL`, the reference.
// Counters: bytes_per_second, and peak_rss_growth_kb, the growth of the
// process's peak resident size over the run (flat means the body never sat
// in memory).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/testing/http_server/http_server.h"

// Declared so that posix_spawnp can hand curl this process's environment, including the no_proxy
// value that Server() sets.
extern char** environ;

namespace corvane {
namespace {

constexpr int64_t kBodySize = 100 * 1024 * 1024;

// Uses TMPDIR when it is set and non-empty, otherwise /tmp, and appends the pid so that runs in
// parallel do not share files. For example, "corvane-bench-send" becomes
// "/tmp/corvane-bench-send.1234".
std::string TempPath(const char* name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr && *base ? base : "/tmp") + "/" + name +
         "." + std::to_string(::getpid());
}

// ru_maxrss is a high-water mark in kilobytes on Linux and never falls. A later difference
// therefore shows only growth past the peak reached before the loop.
long PeakRssKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One server for the whole run, serving /big with a generated body.
LoopbackHttpServer& Server() {
  // Built once, on first use, and never destroyed. no_proxy keeps curl, in this process and in the
  // spawned program, from routing the loopback URL through a proxy set in the environment.
  static LoopbackHttpServer* server = [] {
    ::setenv("no_proxy", "127.0.0.1", 1);
    auto* s = new LoopbackHttpServer();
    ServerResponse response;
    response.body_length = kBodySize;
    // Repeats one 256 KiB block until kBodySize bytes are sent, trimming the last piece. 100 MiB
    // is exactly 400 blocks, so no piece is trimmed here. A failed Write ends the body early with
    // false.
    response.body_writer = [](BodyWriter& writer) {
      static const std::string block = [] {
        std::string b(256 * 1024, '\0');
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 31);
        return b;
      }();
      for (int64_t sent = 0; sent < kBodySize;) {
        size_t n = static_cast<size_t>(
            std::min<int64_t>(block.size(), kBodySize - sent));
        if (!writer.Write(block.data(), n)) return false;
        sent += static_cast<int64_t>(n);
      }
      return true;
    };
    s->Serve("/big", response);
    return s;
  }();
  return *server;
}

// Loops until each piece is fully written, because write may accept only part of it. A zero or
// negative result reports failure to the sender.
class FileSink : public HttpSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  bool OnData(const char* data, size_t size) override {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

// Bytes processed are the iterations times kBodySize. For example, 3 iterations give 300 MiB.
void Finish(benchmark::State& state, long rss_before) {
  state.SetBytesProcessed(state.iterations() * kBodySize);
  state.counters["peak_rss_growth_kb"] =
      static_cast<double>(PeakRssKb() - rss_before);
}

void BM_SendToFile(benchmark::State& state) {
  CurlNetwork network(TempPath("corvane-bench-cache"));
  const std::string path = TempPath("corvane-bench-send");
  HttpRequest request;
  request.method = "POST";  // as the bundle request
  request.url = Server().Url("/big");
  // Taken after Server() is built on the line above, so the server's generated block is not
  // counted as growth.
  long rss_before = PeakRssKb();
  for (auto _ : state) {
    int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FileSink sink(fd);
    NetResult result = network.Send(request, &sink);
    ::close(fd);
    if (!result.ok()) state.SkipWithError(result.message.c_str());
  }
  Finish(state, rss_before);
  ::unlink(path.c_str());
}

void BM_StreamToFile(benchmark::State& state) {
  CurlNetwork network(TempPath("corvane-bench-cache"));
  const std::string path = TempPath("corvane-bench-stream");
  long rss_before = PeakRssKb();
  // A single buffer, reused by every read of every iteration. Each read is capped at 4095 bytes.
  std::vector<char> buffer(4095);
  for (auto _ : state) {
    NetResult result;
    auto stream = network.OpenStream(Server().Url("/big"), &result);
    if (stream == nullptr) {
      state.SkipWithError(result.message.c_str());
      break;
    }
    int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (;;) {
      StreamRead read = stream->Read(buffer.data(), buffer.size());
      // Saves a read's bytes before checking its status, so data that arrives with the final,
      // non-kMore status is still written. A write error also ends the loop.
      if (read.bytes > 0 && ::write(fd, buffer.data(), read.bytes) < 0) break;
      if (read.status != StreamStatus::kMore) break;
    }
    ::close(fd);
  }
  Finish(state, rss_before);
  ::unlink(path.c_str());
}

void BM_CurlProgram(benchmark::State& state) {
  const std::string path = TempPath("corvane-bench-curl");
  const std::string url = Server().Url("/big");
  long rss_before = PeakRssKb();
  for (auto _ : state) {
    std::vector<std::string> args = {"curl", "-s", "-o", path, url};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks "curl" up on PATH. A nonzero return means the program could not be
    // started, which ends the loop.
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) !=
        0) {
      state.SkipWithError("curl program not found");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal or a nonzero exit marks the run as failed, but later iterations still run.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed");
    }
  }
  Finish(state, rss_before);
  ::unlink(path.c_str());
}

// Real time is used because the work waits on sockets, files and, for curl, another process, none
// of which this thread's CPU time would show.
BENCHMARK(BM_SendToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
