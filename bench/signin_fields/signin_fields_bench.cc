// FindLoginFields on a page without a login form, the search's worst case
// (no container succeeds), and on the same page with a login form in its
// last block (every form before it is scanned). 5,000 elements: ten wrapper
// divs around blocks of a div, form, fieldset, table, row, cell, list and two
// text inputs (one of them id-like, so every scan keeps looking for a password
// input).
#include <string>

#include "benchmark/benchmark.h"
#include "core/text/text_convert.h"
#include "platform/api/page/page.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/page/memory_document.h"
#include "platform/memory/page/memory_page.h"
#include "signin/login_field_controller.h"
#include "signin/site_table.h"
#include "signin/site_table_data.h"

namespace corvane {
namespace {

constexpr int kElements = 5000;
constexpr int kWrappers = 10;

// with_login: the last block's second input is a password input.
std::string MakePage(bool with_login) {
  std::string html = "<html><head></head><body>";
  int count = 3;
  for (int i = 0; i < kWrappers; ++i, ++count) html += "<div class=wrap>";
  for (int block = 0; count < kElements; ++block) {
    const std::string n = std::to_string(block);
    const bool last = count + 11 >= kElements;
    const std::string second = with_login && last
                                   ? "<input type=password name=pw>"
                                   : "<input name=q" + n + ">";
    // div form fieldset table tbody tr td dl dd input input: 11 elements.
    html += "<div><form><fieldset><table><tr><td><dl><dd><input name=user_" +
            n + ">" + second + "</dd></dl></td></tr></table>" +
            "</fieldset></form></div>";
    count += 11;
  }
  for (int i = 0; i < kWrappers; ++i) html += "</div>";
  return html + "</body></html>";
}

// state.range(0): 1 when the page has a login form in its last block.
void BM_FindLoginFields(benchmark::State& state) {
  const bool with_login = state.range(0) != 0;
  VirtualClock clock;
  VirtualMessageLoop loop(clock);
  SiteTable table;
  for (SiteEntry& entry : MakeBuiltinSiteEntries()) {
    table.Insert(std::move(entry));
  }
  auto page =
      MemoryPage::Create(loop, u"https://www.fictional-portal-a.com/login",
                         MakePage(with_login), DocumentOptions{});
  ComPtr<IHtmlDocument> document(page->Document());
  int32_t elements = 0;
  ComPtr<IHtmlElementCollection> all;
  document->get_all(&all);
  all->get_length(&elements);
  LoginFieldController controller(table);
  controller.MatchPage(document.get());
  for (auto _ : state) {
    bool found = controller.FindLoginFields(document.get(), nullptr, nullptr);
    benchmark::DoNotOptimize(found);
    if (found != with_login) state.SkipWithError("unexpected result");
  }
  state.counters["elements"] = elements;
}
BENCHMARK(BM_FindLoginFields)
    ->ArgName("login_form")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
