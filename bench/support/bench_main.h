// The main of a benchmark program whose cases repeat by default: the
// program's own count of repetitions goes in front of the command line, so
// a --benchmark_repetitions given there (parsed later) still decides, and
// --benchmark_report_aggregates_only=false shows every repetition.
//
// Header only; used from a program's main, on its main thread.
#ifndef BENCH_SUPPORT_BENCH_MAIN_H_
#define BENCH_SUPPORT_BENCH_MAIN_H_

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace corvane {

// Chromium flags to compare, space-separated in the environment's
// CORVANE_BENCH_CHROMIUM_FLAGS; none when it is not set.
inline std::vector<std::string> BenchChromiumFlags() {
  std::vector<std::string> flags;
  if (const char* text = std::getenv("CORVANE_BENCH_CHROMIUM_FLAGS")) {
    std::istringstream words(text);
    for (std::string flag; words >> flag;) flags.push_back(flag);
  }
  return flags;
}

// Runs the registered benchmarks with `repetitions` unless the command line
// says otherwise (and their aggregates only, unless `aggregates_only` is
// false or the command line says otherwise); `before_shutdown` (may be
// null) runs after the last one. The program's exit status.
inline int RunBenchmarks(int argc, char** argv, int repetitions,
                         bool aggregates_only = true,
                         void (*before_shutdown)() = nullptr) {
  std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
  std::string aggregates = std::string("--benchmark_report_aggregates_only=") +
                           (aggregates_only ? "true" : "false");
  std::vector<char*> args;
  args.push_back(argv[0]);
  args.push_back(repeat.data());
  args.push_back(aggregates.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (before_shutdown) before_shutdown();
  benchmark::Shutdown();
  return 0;
}

}  // namespace corvane

#endif  // BENCH_SUPPORT_BENCH_MAIN_H_
