// The bulk read of a 5,000-element page (tag, id, name, class and type of
// every element) through the page-model layer, against reading the same
// texts call by call.
#include <string>

#include "bench/support/bench_main.h"
#include "benchmark/benchmark.h"
#include "platform/api/page/page.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/testing/page/tab_driver.h"

namespace corvane {
namespace {

// html, head, body and 4,997 elements inside: 5,000 in all.
std::string MakePage() {
  // html, head and body count as the first 3 elements.
  std::string html = "<html><head></head><body>";
  int count = 3;
  // Each full form adds 10 elements: the form and 9 children. 499 forms bring the count to 4993,
  // and the last form takes only 6 children to reach exactly 5000.
  for (int form = 0; count < 5000; ++form) {
    html += "<form id='f" + std::to_string(form) + "'>";
    ++count;
    for (int i = 0; i < 9 && count < 5000; ++i, ++count) {
      const std::string n = std::to_string(form) + "_" + std::to_string(i);
      // Children 0, 3 and 6 are divs with only a class. The others are text inputs with an id,
      // name, type and class, so only some elements answer every field.
      html += i % 3 == 0 ? "<div class='row c" + n + "'>"
                         : "<input id='i" + n + "' name='n" + n +
                               "' type='text' class='c'>";
      if (i % 3 == 0) html += "</div>";
    }
    html += "</form>";
  }
  return html + "</body></html>";
}

// Members are built in the order they are declared, so clock exists before loop takes it and loop
// exists before driver takes it.
struct Tab {
  Tab() : loop(clock), driver(loop) {
    driver.AddPage(u"http://bench.example.test/", MakePage());
    driver.Load(u"http://bench.example.test/");
    ComPtr<IHtmlDocument> doc;
    driver.browser()->get_Document(&doc);
    doc->get_all(&all);
  }
  VirtualClock clock;
  VirtualMessageLoop loop;
  TabDriver driver;
  ComPtr<IHtmlElementCollection> all;
};

void BM_BulkReadSummaries(benchmark::State& state) {
  Tab tab;
  std::vector<ElementSummary> summaries;
  for (auto _ : state) {
    // Reads into the same vector each time, so its storage is reused after the first iteration.
    tab.all->ReadSummaries({}, &summaries);
    benchmark::DoNotOptimize(summaries.data());
  }
  state.counters["elements"] = static_cast<double>(summaries.size());
}
BENCHMARK(BM_BulkReadSummaries)->Unit(benchmark::kMillisecond);

void BM_CallByCallReads(benchmark::State& state) {
  Tab tab;
  int32_t length = 0;
  // The length is read once, so the timed loop measures only the per-element calls.
  tab.all->get_length(&length);
  for (auto _ : state) {
    for (int32_t i = 0; i < length; ++i) {
      ComPtr<IHtmlElement> element;
      tab.all->item(i, &element);
      Bstr tag, id, class_name, name, type;
      element->get_tagName(&tag);
      element->get_id(&id);
      element->get_className(&class_name);
      element->getAttribute(u"name", &name);
      // Only input elements answer As<IHtmlInputElement>, so type stays empty for html, head,
      // body, form and div.
      if (auto input = element.As<IHtmlInputElement>()) input->get_type(&type);
      benchmark::DoNotOptimize(type);
    }
  }
  state.counters["elements"] = length;
}
BENCHMARK(BM_CallByCallReads)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  return corvane::RunBenchmarks(argc, argv, 9, true);
}
