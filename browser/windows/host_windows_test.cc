// The browser host with its tabs' windows in Chromium: an add-on of a tab
// opens a window with a hosted browser on the tab's desktop; it shows its
// page in a Chromium window of its own, which is not taken for a tab.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "base/mutex.h"
#include "browser/host/browser_host.h"
#include "core/text/text_convert.h"
#include "platform/memory/files/memory_files.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "platform/testing/http_server/http_server.h"

namespace corvane {
namespace {

// Each WaitFor call gets 20 seconds of its own from when it starts.
constexpr int64_t kDeadlineMs = 20000;
// The test is skipped when no executable is at this path.
constexpr char kChromium[] = "/usr/lib/chromium/chromium";

// What the add-on saw, from the tab's thread.
struct Journal {
  // Guards entries and backs the condition variable; tests read entries under it too.
  Mutex mutex;
  CondVar changed;
  std::vector<std::string> entries GUARDED_BY(mutex);

  // Entries are only ever added, so a WaitFor for an entry recorded earlier returns at once.
  void Add(std::string entry) {
    {
      MutexLock lock(mutex);
      entries.push_back(std::move(entry));
    }
    // Signalled after the lock is released, waking every waiter to rescan.
    changed.SignalAll();
  }
  bool WaitFor(const std::string& entry, Clock& clock) {
    const int64_t deadline = clock.NowMs() + kDeadlineMs;
    MutexLock lock(mutex);
    // The whole list is rescanned after every wake, so spurious wakeups and unrelated entries just
    // lead to another wait with the remaining time.
    for (;;) {
      for (const auto& e : entries) {
        if (e == entry) return true;
      }
      const int64_t now = clock.NowMs();
      // Returns false once the deadline is reached without the entry.
      if (now >= deadline) return false;
      changed.WaitFor(mutex, std::chrono::milliseconds(deadline - now));
    }
  }
};

// A browser event sink that records only DocumentComplete, as "window DC " plus the URL, or an
// empty URL when the variant is not a string.
class CSink : public ComClass<CSink, IWebBrowserEvents> {
 public:
  explicit CSink(Journal& journal) : journal_(journal) {}
  void BeforeNavigate2(IWebBrowser*, const Variant&, const Bstr&,
                       bool*) override {}
  void NavigateComplete2(IWebBrowser*, const Variant&) override {}
  void DocumentComplete(IWebBrowser*, const Variant& url) override {
    const Bstr* text = url.AsBstr();
    journal_.Add("window DC " + (text ? ToUtf8(text->view()) : ""));
  }
  void DownloadComplete() override {}
  void WindowStateChanged(uint32_t, uint32_t) override {}
  void OnQuit() override {}
  void NavigateError(IWebBrowser*, const Variant&, const Variant&, int32_t,
                     bool*) override {}
  void WindowClosing(bool, bool*) override {}

 private:
  Journal& journal_;
};

// An add-on that opens, on its tab's desktop, a shown window with a hosted
// browser on `url`, and reports what the desktop's screen is.
class WindowAddonSource : public TabAddonSource {
 public:
  WindowAddonSource(Journal& journal, std::string url)
      : journal_(journal), url_(std::move(url)) {}

  // Runs for each tab's site. A site without IAddonHost gets no add-on set.
  std::unique_ptr<TabAddonSet> AttachTab(IUnknown* site) override {
    ComPtr<IAddonHost> host;
    site->QueryInterface(IAddonHost::kIid, host.ReleaseAndGetAddressOf());
    if (!host) return nullptr;
    auto set = std::make_unique<Set>();
    WindowManager& windows = host->desktop().windows();
    WindowParams params;
    params.class_name = u"AddonPopup";
    params.style = WS_POPUP | WS_CAPTION;
    // The popup's own rectangle on the desktop; the hosted browser then fills its client area, or
    // an empty rectangle if none is reported.
    params.rect = {20, 30, 340, 270};
    set->windows = &windows;
    set->top = windows.CreateWindow(std::move(params));
    set->control = host->hosted_browsers().CreateHostedBrowser(
        set->top, 1, windows.GetClientRect(set->top).value_or(Rect{}));
    // Records "no browser" but still returns the set, so its destructor destroys the top window.
    if (!set->control || !set->control->browser()) {
      journal_.Add("no browser");
      return set;
    }
    set->sink = MakeComObject<CSink>(journal_);
    set->browser = set->control->browser();
    // The sink is advised before Navigate2, so the page's DocumentComplete cannot be missed.
    set->browser->Advise(set->sink.get(), &set->cookie);
    windows.ShowWindow(set->top, ShowCommand::kShowNoActivate);
    set->browser->Navigate2(ToWide(url_), Bstr());
    // "screen known" is recorded only when the desktop's display reports a non-empty work area.
    if (!host->desktop().display().DesktopWorkArea().IsEmpty()) {
      journal_.Add("screen known");
    }
    return set;
  }

 private:
  struct Set : TabAddonSet {
    // Order matters: unadvise the sink, release the hosted browser, then destroy its top window if
    // it still exists.
    ~Set() override {
      if (browser) browser->Unadvise(cookie);
      control.reset();
      if (windows && windows->IsWindow(top)) windows->DestroyWindow(top);
    }
    WindowManager* windows = nullptr;
    Hwnd top;
    std::unique_ptr<HostedBrowser> control;
    ComPtr<IWebBrowser> browser;
    ComPtr<CSink> sink;
    // Cookie from Advise, used by the destructor to unadvise.
    uint32_t cookie = 0;
  };

  Journal& journal_;
  std::string url_;
};

TEST(HostWindowsTest, AnAddonWindowShowsItsPageInChromiumAndIsNoTab) {
  if (access(kChromium, X_OK) != 0) {
    GTEST_SKIP() << "Chromium is not installed at " << kChromium;
  }
  // A loopback server gives the window a real HTTP page to load.
  LoopbackHttpServer server;
  ASSERT_TRUE(server.ok());
  ServerResponse page;
  page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  page.body = "<title>w</title><p>window page</p>";
  server.Serve("/window.html", page);
  const std::string url = server.Url("/window.html");

  RealClock clock;
  MemorySettingsStore store;
  MemoryNetwork network;
  MemoryFiles files;
  FakeUuidSource uuids;
  // In-memory services; the add-on addresses are example hosts and are never fetched by this test.
  HostServices services{
      store,
      network,
      clock,
      uuids,
      files,
      AddonSettings{"http://service.example", "http://partner.example",
                    "http://update.example"},
      CryptoKeys{}};
  Journal journal;
  WindowAddonSource source(journal, url);
  ChromiumOptions options;
  options.binary = kChromium;
  std::string error;
  // The source is handed to the host, which attaches it to tabs through AttachTab.
  auto host = BrowserHost::Start(options, services, clock, &source, &error);
  ASSERT_NE(host, nullptr) << error;
  ASSERT_NE(host->FirstTab(&error), nullptr) << error;

  // Seeing DocumentComplete for the server's URL shows that the popup's hosted browser loaded its
  // page.
  ASSERT_TRUE(journal.WaitFor("window DC " + url, clock));
  EXPECT_TRUE(journal.WaitFor("screen known", clock));
  // The window's page target got no tab (and no add-on) of its own.
  EXPECT_EQ(host->open_tab_count(), 1u);
  {
    // entries is guarded by the mutex, so the count is taken under the lock.
    MutexLock lock(journal.mutex);
    EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(),
                         "no browser"),
              0);
  }
  // The host shuts down while the journal and source still exist.
  host->Shutdown();
}

}  // namespace
}  // namespace corvane
