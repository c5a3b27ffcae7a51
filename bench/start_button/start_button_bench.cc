// PlaceStartButton as the document handler repeats it (one placement per
// property change of the page): a 5,000-element page, a 16-record field
// list found by id, name, class and other attributes, the list served from
// the cache after the first fetch.
#include <string>

#include "bench/support/bench_main.h"
#include "benchmark/benchmark.h"
#include "core/net/service_context.h"
#include "core/text/text_convert.h"
#include "formfill/catalogue_entry.h"
#include "formfill/field_list_cache.h"
#include "formfill/form_filler.h"
#include "platform/api/page/page.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/network/memory_network.h"
#include "platform/testing/page/tab_driver.h"

namespace corvane {
namespace {

constexpr char16_t kSite[] = u"AA00000009";

// html, head, body and 4,997 elements: rows of a div and three inputs.
std::string MakePage() {
  std::string html = "<html><head></head><body>";
  int count = 3;
  for (int row = 0; count < 5000; ++row) {
    const std::string n = std::to_string(row);
    html += "<div class='row r" + n + "'>";
    ++count;
    for (int i = 0; i < 3 && count < 5000; ++i, ++count) {
      const std::string k = n + "_" + std::to_string(i);
      html += "<input id='i" + k + "' name='n" + k + "' class='c c" + k +
              "' data-k='d" + k + "'>";
    }
    html += "</div>";
  }
  return html + "</body></html>";
}

// 16 records spread over the page: 6 by id, 4 by name, 3 by class, 3 by
// another attribute.
std::string MakeFieldList() {
  static const char* kRecords[][3] = {
      {"name", "id", "i10_0"},
      {"mobile1", "id", "i200_1"},
      {"mobile2", "id", "i400_2"},
      {"mobile3", "id", "i600_0"},
      {"zip", "id", "i800_1"},
      {"addr", "id", "i1000_2"},
      {"addr_detail", "name", "n1100_0"},
      {"birth1", "name", "n1150_1"},
      {"birth2", "name", "n1200_2"},
      {"birth3", "name", "n1240_0"},
      {"email1", "class", "c300_1"},
      {"email2", "class", "c700_2"},
      {"email_fixed", "class", "c1240_1"},
      {"male", "data-k", "d50_0"},
      {"female", "data-k", "d900_1"},
      {"agree", "data-k", "d1240_2"},
  };
  std::string json = R"({"result":{"topField":"name","fieldInfo":[)";
  for (size_t i = 0; i < std::size(kRecords); ++i) {
    if (i) json += ",";
    json += std::string(R"({"fieldName":")") + kRecords[i][0] +
            R"(","type":"text","attrName":")" + kRecords[i][1] +
            R"(","attrValue":")" + kRecords[i][2] + R"("})";
  }
  return json + "]}}";
}

void BM_RepeatedPlacement(benchmark::State& state) {
  VirtualClock clock;
  VirtualMessageLoop loop(clock);
  TabDriver driver(loop);
  MemoryNetwork network;
  ServiceContext service{network, clock, "http://service.example.test",
                         "https://partner.example.test",
                         "https://update.example.test"};
  network.SetBody(ToUtf8(FieldListUrl(service, kSite)), MakeFieldList());
  FieldListCache cache;
  FormFiller filler(service, cache, loop);
  driver.AddPage(u"http://bench.example.test/", MakePage());
  driver.Load(u"http://bench.example.test/");
  ComPtr<IHtmlDocument> document;
  driver.browser()->get_Document(&document);

  const int32_t kType = kSiteListServiceType;
  if (filler.PlaceStartButton(document.get(), kSite, kType) != 1) {
    state.SkipWithError("first placement failed");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        filler.PlaceStartButton(document.get(), kSite, kType));
  }
  state.counters["fields"] = static_cast<double>(filler.fields().size());
  // Downloads of the field list over the whole run: one, by the first
  // placement; the repeated ones are served from the cache.
  state.counters["fetches"] = static_cast<double>(
      network.CallCount(NetworkCall::Kind::kDownloadToCache) +
      network.CallCount(NetworkCall::Kind::kOpenStream));
}
BENCHMARK(BM_RepeatedPlacement)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  return corvane::RunBenchmarks(argc, argv, 9, true);
}
