// Time per FindSiteEntriesForAddress on a catalogue of 100,000 site
// addresses of which 1,000 are contained keys, next to the literal lookup
// (exact, then one substring search per contained key in load order, then
// the site key) on the same catalogue. Run with repetitions and read the
// medians, e.g.
//   site_catalogue_bench --benchmark_repetitions=10
//                        --benchmark_report_aggregates_only=true
// Cases: a miss (no step answers), a late contained-key hit (only the last
// contained key occurs), an early contained hit, an exact hit and a
// site-key hit.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/address/site_key.h"
#include "core/net/service_context.h"
#include "core/text/text_convert.h"
#include "formfill/site_catalogue.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/network/memory_network.h"

namespace corvane {
namespace {

constexpr int kSites = 100000;
constexpr int kContainedKeys = 1000;

std::u16string SiteUrl(int i) {
  return ToWide("https://shop" + std::to_string(i) +
                ".example.com/member/join.html");
}
std::u16string ContainedKey(int j) {
  return ToWide("partner" + std::to_string(j) + ".example.net/promo");
}

// One catalogue for every benchmark: 99,000 exact addresses and 1,000
// contained keys, loaded (the network answers nothing).
struct Fixture {
  Fixture() : catalogue(service) {
    for (int i = 0; i < kSites - kContainedKeys; ++i) {
      CatalogueEntry entry;
      entry.site_code = ToWide("AA" + std::to_string(i));
      catalogue.AddEntry(SiteUrl(i), entry);
    }
    for (int j = 0; j < kContainedKeys; ++j) {
      CatalogueEntry entry;
      entry.site_code = ToWide("_ZZ" + std::to_string(j));
      entry.service_type = kChannelServiceType;
      catalogue.AddEntry(ContainedKey(j), entry);
      catalogue.AddContainedKey(ContainedKey(j));
    }
    catalogue.EnsureLoaded();
  }
  VirtualClock clock;
  MemoryNetwork network;
  ServiceContext service{network, clock, "https://service.example.com",
                         "https://partner.example.com",
                         "https://update.example.com"};
  SiteCatalogue catalogue;
};

Fixture& Shared() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

// The lookup as written step by step, on the same table.
const CatalogueEntryList* LiteralFind(const SiteCatalogue& catalogue,
                                      std::u16string_view address) {
  if (address.empty()) return nullptr;
  if (const CatalogueEntryList* exact = catalogue.FindExact(address)) {
    return exact;
  }
  if (catalogue.has_contained_keys()) {
    for (const std::u16string& key : catalogue.contained_keys()) {
      if (address.find(key) != std::u16string_view::npos) {
        return catalogue.FindExact(key);
      }
    }
  }
  const std::optional<std::u16string> key = FindKyxSiteKey(address);
  return key ? catalogue.FindExact(*key) : nullptr;
}

const std::u16string kMiss =
    u"https://www.unknown-store.example.org/goods/view.html?no=12345&ref=main";
const std::u16string kLateContained =
    u"https://www.partner999.example.net/promo/landing.html?utm=mail";
const std::u16string kEarlyContained =
    u"https://www.partner0.example.net/promo/landing.html?utm=mail";
const std::u16string kExact = SiteUrl(54321);
const std::u16string kSiteKey = SiteUrl(54321) + u"?step=2&agree=y";

const std::u16string& AddressOf(int which) {
  switch (which) {
    case 0:
      return kMiss;
    case 1:
      return kLateContained;
    case 2:
      return kEarlyContained;
    case 3:
      return kExact;
    default:
      return kSiteKey;
  }
}

const char* NameOf(int which) {
  static const char* const kNames[] = {"miss", "late_contained",
                                       "early_contained", "exact", "site_key"};
  return kNames[which];
}

// Both lookups must give the same list, or the comparison means nothing.
void CheckSame(int which) {
  Fixture& f = Shared();
  const std::u16string& address = AddressOf(which);
  const CatalogueEntryList* fast =
      f.catalogue.FindSiteEntriesForAddress(address);
  if (fast != LiteralFind(f.catalogue, address) ||
      (which == 0) != (fast == nullptr)) {
    std::fprintf(stderr, "lookups disagree for %s\n", NameOf(which));
    std::abort();
  }
}

void BM_FindSiteEntries(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  CheckSame(which);
  SiteCatalogue& catalogue = Shared().catalogue;
  const std::u16string& address = AddressOf(which);
  for (auto _ : state) {
    benchmark::DoNotOptimize(catalogue.FindSiteEntriesForAddress(address));
  }
  state.SetLabel(NameOf(which));
}

void BM_LiteralFind(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  CheckSame(which);
  SiteCatalogue& catalogue = Shared().catalogue;
  const std::u16string& address = AddressOf(which);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LiteralFind(catalogue, address));
  }
  state.SetLabel(NameOf(which));
}

BENCHMARK(BM_FindSiteEntries)->DenseRange(0, 4);
BENCHMARK(BM_LiteralFind)->DenseRange(0, 4);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
