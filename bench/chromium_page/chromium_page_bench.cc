// PlaceStartButton on a 2,000-element page shown by a real headless
// Chromium: the first placement on a freshly loaded page (whole-page
// reads, field search, the button inserted) and the repeated placement the
// document handler runs on every property change. Every page read goes
// through the page model over DevTools; the whole-page scans are batched.
// BM_OneCallSearchAndInsert is the first placement's baseline on the same
// page; compare the two within one run (--benchmark_enable_random_
// interleaving=true interleaves their repetitions). Chromium flags to try
// go in the environment's CORVANE_BENCH_CHROMIUM_FLAGS.

#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "base/mutex.h"
#include "bench/support/bench_main.h"
#include "benchmark/benchmark.h"
#include "browser/devtools/chromium_browser.h"
#include "browser/page/chromium_tab.h"
#include "core/net/service_context.h"
#include "core/text/text_convert.h"
#include "formfill/catalogue_entry.h"
#include "formfill/field_list_cache.h"
#include "formfill/form_filler.h"
#include "platform/api/page/page.h"
#include "platform/linux/clock/real_clock.h"
#include "platform/linux/clock/real_message_loop.h"
#include "platform/memory/network/memory_network.h"
#include "platform/testing/http_server/http_server.h"

namespace corvane {
namespace {

constexpr char kChromium[] = "/usr/lib/chromium/chromium";
constexpr char16_t kSite[] = u"AA00000009";
constexpr int64_t kDeadlineMs = 20000;

// html, head, body and 1,997 elements: rows of a div and three inputs.
std::string MakePage() {
  std::string html = "<!doctype html><html><head></head><body>";
  int count = 3;
  for (int row = 0; count < 2000; ++row) {
    const std::string n = std::to_string(row);
    html += "<div class='row r" + n + "'>";
    ++count;
    for (int i = 0; i < 3 && count < 2000; ++i, ++count) {
      const std::string k = n + "_" + std::to_string(i);
      html += "<input id='i" + k + "' name='n" + k + "' class='c c" + k +
              "' data-k='d" + k + "'>";
    }
    html += "</div>";
  }
  return html + "</body></html>";
}

// 16 records spread over the page, found by id, name, class and another
// attribute.
constexpr const char* kRecords[][3] = {
    {"name", "id", "i10_0"},
    {"mobile1", "id", "i100_1"},
    {"mobile2", "id", "i150_2"},
    {"mobile3", "id", "i200_0"},
    {"zip", "id", "i250_1"},
    {"addr", "id", "i300_2"},
    {"addr_detail", "name", "n350_0"},
    {"birth1", "name", "n400_1"},
    {"birth2", "name", "n450_2"},
    {"birth3", "name", "n490_0"},
    {"email1", "class", "c120_1"},
    {"email2", "class", "c220_2"},
    {"email_fixed", "class", "c480_1"},
    {"male", "data-k", "d50_0"},
    {"female", "data-k", "d330_1"},
    {"agree", "data-k", "d495_2"},
};

std::string MakeFieldList() {
  std::string json = R"({"result":{"topField":"name","fieldInfo":[)";
  for (size_t i = 0; i < std::size(kRecords); ++i) {
    if (i) json += ",";
    json += std::string(R"({"fieldName":")") + kRecords[i][0] +
            R"(","type":"text","attrName":")" + kRecords[i][1] +
            R"(","attrValue":")" + kRecords[i][2] + R"("})";
  }
  return json + "]}}";
}

// Waits for the top document's completion.
class CCompletion : public ComClass<CCompletion, IWebBrowserEvents> {
 public:
  void BeforeNavigate2(IWebBrowser*, const Variant&, const Bstr&,
                       bool*) override {}
  void NavigateComplete2(IWebBrowser*, const Variant&) override {}
  void DocumentComplete(IWebBrowser* browser, const Variant&) override {
    if (IsSameObject(browser, top.get())) ++completed;
  }
  void DownloadComplete() override {}
  void WindowStateChanged(uint32_t, uint32_t) override {}
  void OnQuit() override {}
  void NavigateError(IWebBrowser*, const Variant&, const Variant&, int32_t,
                     bool*) override {}
  void WindowClosing(bool, bool*) override {}

  ComPtr<IWebBrowser> top;
  int completed = 0;
};

// A browser with one tab showing the page, and the filler's services.
class Bench {
 public:
  bool Start(std::string* error) {
    if (access(kChromium, X_OK) != 0) {
      *error = "Chromium is not installed";
      return false;
    }
    server_.Serve("/page.html", Page(MakePage()));
    ChromiumOptions options;
    options.binary = kChromium;
    options.host_resolver_rules = "MAP *.test 127.0.0.1";
    options.extra_flags = BenchChromiumFlags();
    ChromiumBrowser::Hooks hooks;
    hooks.on_attach = [this](const std::shared_ptr<DevToolsSession>& session,
                             const Json::Value& info,
                             const std::shared_ptr<DevToolsSession>&) {
      MutexLock lock(mutex_);
      if (info["type"].asString() == "page") {
        tabs_.push_back(ChromiumTab::Attach(session, loop_));
      }
    };
    chromium_ = ChromiumBrowser::Start(options, clock_, error, hooks);
    if (!chromium_) return false;
    std::shared_ptr<DevToolsSession> first = chromium_->FirstTab(error);
    if (!first) return false;
    {
      MutexLock lock(mutex_);
      for (const auto& tab : tabs_) {
        if (tab->page_session() == first) tab_ = tab;
      }
    }
    if (!tab_) return false;
    completion_ = MakeComObject<CCompletion>();
    completion_->top = tab_->browser();
    completion_->top->Advise(completion_.get(), &cookie_);
    network_.SetBody(ToUtf8(FieldListUrl(service_, kSite)), MakeFieldList());
    return true;
  }

  ~Bench() {
    if (completion_ && completion_->top) completion_->top->Unadvise(cookie_);
    if (tab_) tab_->Close();
    if (chromium_) chromium_->Close();
    PumpMessages(loop_);
  }

  // Loads the page afresh; its document, or null.
  ComPtr<IHtmlDocument> Load() {
    const int before = completion_->completed;
    const std::string url =
        "http://bench.test:" + std::to_string(server_.port()) + "/page.html";
    if (completion_->top->Navigate2(ToWide(url), Bstr()) != S_OK) {
      return nullptr;
    }
    bool expired = false;
    auto timer =
        loop_.PostDelayedTask(kDeadlineMs, [&expired] { expired = true; });
    loop_.RunUntil([&] { return expired || completion_->completed > before; });
    loop_.CancelDelayedTask(timer);
    if (expired) return nullptr;
    ComPtr<IHtmlDocument> document;
    completion_->top->get_Document(&document);
    return document;
  }

  FormFiller& filler() { return filler_; }
  std::shared_ptr<ChromiumTab> tab() { return tab_; }
  MessageLoop& loop() { return loop_; }

 private:
  static ServerResponse Page(const std::string& body) {
    ServerResponse response;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    response.body = body;
    return response;
  }

  LoopbackHttpServer server_;
  RealClock clock_;
  RealMessageLoop loop_{clock_};
  MemoryNetwork network_;
  ServiceContext service_{network_, clock_, "http://service.example.test",
                          "https://partner.example.test",
                          "https://update.example.test"};
  FieldListCache cache_;
  FormFiller filler_{service_, cache_, loop_};
  Mutex mutex_;
  std::vector<std::shared_ptr<ChromiumTab>> tabs_ GUARDED_BY(mutex_);
  std::unique_ptr<ChromiumBrowser> chromium_;
  std::shared_ptr<ChromiumTab> tab_;
  ComPtr<CCompletion> completion_;
  uint32_t cookie_ = 0;
};

Bench* shared_bench = nullptr;

Bench* GetBench(benchmark::State& state) {
  if (!shared_bench) {
    auto bench = std::make_unique<Bench>();
    std::string error;
    if (!bench->Start(&error)) {
      state.SkipWithError(("browser: " + error).c_str());
      return nullptr;
    }
    shared_bench = bench.release();
  }
  return shared_bench;
}

void BM_FirstPlacement(benchmark::State& state) {
  Bench* bench = GetBench(state);
  if (!bench) return;
  uint64_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ComPtr<IHtmlDocument> document = bench->Load();
    std::shared_ptr<FrameDocument> state_of =
        bench->tab()->DocumentOfFrame(bench->tab()->top_frame_id());
    const uint64_t before = state_of ? state_of->call_count() : 0;
    state.ResumeTiming();
    if (!document) {
      state.SkipWithError("page did not load");
      return;
    }
    if (bench->filler().PlaceStartButton(document.get(), kSite,
                                         kSiteListServiceType) != 1) {
      state.SkipWithError("placement failed");
      return;
    }
    state.PauseTiming();
    if (state_of) calls = state_of->call_count() - before;
    PumpMessages(bench->loop());
    state.ResumeTiming();
  }
  state.counters["round_trips"] = static_cast<double>(calls);
}
BENCHMARK(BM_FirstPlacement)->Unit(benchmark::kMillisecond)->Iterations(5);

// The baseline of the first placement: one call into the freshly loaded
// page that finds the 16 records' elements (by id, name, class and the
// other attribute, as the field list names them) and inserts a start
// button before the first one, timed as BM_FirstPlacement is.
constexpr char kSearchAndInsert[] = R"js(function(records) {
  const found = [];
  for (const [attr, value] of records) {
    let list;
    if (attr === 'id') {
      const e = document.getElementById(value);
      list = e ? [e] : [];
    } else if (attr === 'name') {
      list = document.getElementsByName(value);
    } else if (attr === 'class') {
      list = document.getElementsByClassName(value);
    } else {
      list = document.querySelectorAll('[' + attr + '="' + value + '"]');
    }
    if (list.length > 0) found.push(list[0]);
  }
  if (found.length > 0 && !document.getElementById('kyx_start_button')) {
    found[0].insertAdjacentHTML('beforebegin',
        '<span id="kyx_start_button" style="position:absolute;z-index:99">' +
        '<img src="http://service.example.test/img/start.png" alt="start" ' +
        'style="cursor:pointer" onclick="kyxbho.StartClient()"></span>');
  }
  return found.length;
})js";

void BM_OneCallSearchAndInsert(benchmark::State& state) {
  Bench* bench = GetBench(state);
  if (!bench) return;
  Json::Value args(Json::arrayValue);
  Json::Value records(Json::arrayValue);
  for (const auto& record : kRecords) {
    Json::Value pair(Json::arrayValue);
    pair.append(record[1]);
    pair.append(record[2]);
    records.append(pair);
  }
  args.append(records);
  for (auto _ : state) {
    state.PauseTiming();
    std::shared_ptr<FrameDocument> document =
        bench->Load()
            ? bench->tab()->DocumentOfFrame(bench->tab()->top_frame_id())
            : nullptr;
    state.ResumeTiming();
    std::optional<Json::Value> found =
        document ? document->CallInMainWorld(kSearchAndInsert, args, false)
                 : std::nullopt;
    if (!found || found->asInt() != static_cast<int>(std::size(kRecords))) {
      state.SkipWithError("search and insert failed");
      return;
    }
  }
}
BENCHMARK(BM_OneCallSearchAndInsert)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// What the first placement pays for the renderer's own work right after
// the load: one trivial read (the document's address, title and state), the
// first call into a freshly loaded page. Chromium lays the page out and
// paints its first frame after the load event; a call arriving meanwhile
// waits for that on the renderer's main thread.
void BM_FirstCallAfterLoad(benchmark::State& state) {
  Bench* bench = GetBench(state);
  if (!bench) return;
  for (auto _ : state) {
    state.PauseTiming();
    std::shared_ptr<FrameDocument> document =
        bench->Load()
            ? bench->tab()->DocumentOfFrame(bench->tab()->top_frame_id())
            : nullptr;
    state.ResumeTiming();
    if (!document || !document->Run("info", Json::Value(Json::arrayValue))) {
      state.SkipWithError("page did not load");
      return;
    }
  }
}
BENCHMARK(BM_FirstCallAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first whole-page summary read of a freshly loaded page, right after
// the load (arg 0), or after one trivial call has waited for the
// renderer's post-load work (arg 1): the difference is Chromium's, the
// rest is the read's own first-time cost (new handles, the reply).
void BM_FirstSummaryAfterLoad(benchmark::State& state) {
  Bench* bench = GetBench(state);
  if (!bench) return;
  const bool settled = state.range(0) != 0;
  size_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ComPtr<IHtmlDocument> document = bench->Load();
    ComPtr<IHtmlElementCollection> all;
    if (!document || document->get_all(&all) != S_OK) {
      state.SkipWithError("no document");
      return;
    }
    if (settled) {
      Bstr title;
      document->get_title(&title);
    }
    std::vector<ElementSummary> rows;
    state.ResumeTiming();
    if (all->ReadSummaries({u"data-k"}, &rows) != S_OK) {
      state.SkipWithError("read failed");
      return;
    }
    count = rows.size();
  }
  state.counters["elements"] = static_cast<double>(count);
}
BENCHMARK(BM_FirstSummaryAfterLoad)
    ->ArgName("settled")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_RepeatedPlacement(benchmark::State& state) {
  Bench* bench = GetBench(state);
  if (!bench) return;
  ComPtr<IHtmlDocument> document = bench->Load();
  if (!document || bench->filler().PlaceStartButton(
                       document.get(), kSite, kSiteListServiceType) != 1) {
    state.SkipWithError("first placement failed");
    return;
  }
  std::shared_ptr<FrameDocument> state_of =
      bench->tab()->DocumentOfFrame(bench->tab()->top_frame_id());
  uint64_t calls = 0;
  for (auto _ : state) {
    const uint64_t before = state_of->call_count();
    benchmark::DoNotOptimize(bench->filler().PlaceStartButton(
        document.get(), kSite, kSiteListServiceType));
    calls = state_of->call_count() - before;
  }
  state.counters["round_trips"] = static_cast<double>(calls);
  state.counters["fields"] =
      static_cast<double>(bench->filler().fields().size());
}
BENCHMARK(BM_RepeatedPlacement)->Unit(benchmark::kMillisecond);

// One input of a freshly loaded page; null (the benchmark skipped) when
// there is none.
ComPtr<IHtmlElement> OneElementOfAFreshPage(benchmark::State& state) {
  Bench* bench = GetBench(state);
  if (!bench) return nullptr;
  ComPtr<IHtmlDocument> document = bench->Load();
  ComPtr<IHtmlElement> element;
  if (!document || document->getElementById(u"i10_0", &element) != S_OK) {
    state.SkipWithError("no element");
    return nullptr;
  }
  return element;
}

// One round trip: a single attribute read.
void BM_SingleRead(benchmark::State& state) {
  ComPtr<IHtmlElement> element = OneElementOfAFreshPage(state);
  if (!element) return;
  for (auto _ : state) {
    Bstr id;
    element->get_id(&id);
    benchmark::DoNotOptimize(id);
  }
}
BENCHMARK(BM_SingleRead)->Unit(benchmark::kMillisecond);

// A queued write sent with the next read: one command (a focus moved and
// an attribute read), to set beside BM_SingleRead.
void BM_WriteWithRead(benchmark::State& state) {
  ComPtr<IHtmlElement> element = OneElementOfAFreshPage(state);
  if (!element) return;
  for (auto _ : state) {
    element->focus();
    Bstr id;
    element->get_id(&id);
    benchmark::DoNotOptimize(id);
  }
}
BENCHMARK(BM_WriteWithRead)->Unit(benchmark::kMillisecond);

// The whole page in one batched read.
void BM_BulkRead(benchmark::State& state) {
  Bench* bench = GetBench(state);
  if (!bench) return;
  ComPtr<IHtmlDocument> document = bench->Load();
  ComPtr<IHtmlElementCollection> all;
  if (!document || document->get_all(&all) != S_OK) {
    state.SkipWithError("no document");
    return;
  }
  std::vector<ElementSummary> rows;
  for (auto _ : state) {
    all->ReadSummaries({u"data-k"}, &rows);
    benchmark::DoNotOptimize(rows);
  }
  state.counters["elements"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_BulkRead)->Unit(benchmark::kMillisecond);

// The batched read's round trip alone: the page's answer as JSON, no
// element objects made.
void BM_BulkReadRoundTrip(benchmark::State& state) {
  Bench* bench = GetBench(state);
  if (!bench) return;
  if (!bench->Load()) {
    state.SkipWithError("no document");
    return;
  }
  std::shared_ptr<FrameDocument> document =
      bench->tab()->DocumentOfFrame(bench->tab()->top_frame_id());
  Json::Value args(Json::arrayValue);
  args.append(Json::Value(Json::objectValue));
  args[0]["k"] = "all";
  args.append(Json::Value(Json::arrayValue));
  args[1].append("data-k");
  for (auto _ : state) {
    std::optional<Json::Value> rows = document->Run("summaries", args);
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_BulkReadRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  return corvane::RunBenchmarks(argc, argv, 5, true,
                                [] { delete corvane::shared_bench; });
}
