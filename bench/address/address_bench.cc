// Time per page address of each add-on's site-key derivation, for each
// regex engine behind the address seam. Run with repetitions and read the
// medians, e.g.
//   address_bench --benchmark_repetitions=10
//                 --benchmark_report_aggregates_only=true
// The "per_address" counter is the time for one address of the sample table
// (lowering, search and group copies included).

#include <benchmark/benchmark.h>

#include <iterator>

#include "core/address/address_samples.h"
#include "core/address/site_key.h"

namespace corvane {
namespace {

void SetPerAddress(benchmark::State& state) {
  state.counters["per_address"] =
      benchmark::Counter(static_cast<double>(std::size(kAddressSamples)),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

void BM_KyxSiteKey(benchmark::State& state, AddressEngine engine) {
  benchmark::DoNotOptimize(FindKyxSiteKey(u"http://warm.example.com/", engine));
  for (auto _ : state) {
    for (std::u16string_view address : kAddressSamples) {
      benchmark::DoNotOptimize(FindKyxSiteKey(address, engine));
    }
  }
  SetPerAddress(state);
}

void BM_VeySiteKeys(benchmark::State& state, AddressEngine engine) {
  benchmark::DoNotOptimize(
      FindVeySiteKeys(u"http://warm.example.com/", engine));
  for (auto _ : state) {
    for (std::u16string_view address : kAddressSamples) {
      benchmark::DoNotOptimize(FindVeySiteKeys(address, engine));
    }
  }
  SetPerAddress(state);
}

BENCHMARK_CAPTURE(BM_KyxSiteKey, std_wregex, AddressEngine::kStd);
BENCHMARK_CAPTURE(BM_KyxSiteKey, boost_wregex, AddressEngine::kBoost);
BENCHMARK_CAPTURE(BM_VeySiteKeys, std_wregex, AddressEngine::kStd);
BENCHMARK_CAPTURE(BM_VeySiteKeys, boost_wregex, AddressEngine::kBoost);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
