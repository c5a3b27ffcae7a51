// The browser host on a real headless Chromium: every page target gets its
// own tab thread with its add-on objects, sited on the tab; browser events
// reach them on that thread; a closed tab ends them.
#include "browser/host/browser_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/com/com_object.h"
#include "base/mutex.h"
#include "browser/devtools/page_commands.h"
#include "browser/host/tab_window_tree.h"
#include "browser/windows/chromium_window.h"
#include "core/text/text_convert.h"
#include "platform/api/window/window_messages.h"
#include "platform/linux/clock/real_message_loop.h"
#include "platform/memory/files/memory_files.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "platform/testing/http_server/http_server.h"

namespace corvane {
namespace {

// The upper bound on every wait in these tests, in milliseconds.
constexpr int64_t kDeadlineMs = 20000;
constexpr char kChromium[] = "/usr/lib/chromium/chromium";

// What the fake add-ons saw, from every tab thread.
struct Journal {
  Mutex mutex;
  CondVar changed;
  std::vector<std::string> entries GUARDED_BY(mutex);
  // The ids of the threads that added entries, so a test can check that tab events arrive off the
  // test thread.
  std::set<std::thread::id> threads GUARDED_BY(mutex);

  void Add(std::string entry) {
    {
      MutexLock lock(mutex);
      entries.push_back(std::move(entry));
      threads.insert(std::this_thread::get_id());
    }
    // Signalled after the lock is released, so woken waiters can take the mutex at once.
    changed.SignalAll();
  }
  // Returns true as soon as the entry is present, however long ago it was added; otherwise it
  // sleeps until a new entry or kDeadlineMs.
  bool WaitFor(const std::string& entry, RealClock& clock) {
    const int64_t deadline = clock.NowMs() + kDeadlineMs;
    MutexLock lock(mutex);
    for (;;) {
      for (const auto& e : entries) {
        if (e == entry) return true;
      }
      const int64_t now = clock.NowMs();
      if (now >= deadline) return false;
      changed.WaitFor(mutex, std::chrono::milliseconds(deadline - now));
    }
  }
  size_t Count(const std::string& entry) {
    MutexLock lock(mutex);
    return std::count(entries.begin(), entries.end(), entry);
  }
};

// An add-on's browser-event sink: records events with the tab's name.
class CSink : public ComClass<CSink, IWebBrowserEvents> {
 public:
  CSink(Journal& journal, std::string name, MessageLoop& loop)
      : journal_(journal), name_(std::move(name)), loop_(loop) {}
  void BeforeNavigate2(IWebBrowser*, const Variant&, const Bstr&,
                       bool*) override {}
  void NavigateComplete2(IWebBrowser*, const Variant&) override {}
  void DocumentComplete(IWebBrowser* browser, const Variant& url) override {
    const Bstr* text = url.AsBstr();
    // A URL variant that holds no string is recorded with an empty suffix.
    journal_.Add(name_ + " DC " + (text ? ToUtf8(text->view()) : ""));
  }
  void DownloadComplete() override {}
  void WindowStateChanged(uint32_t, uint32_t) override {}
  void OnQuit() override { journal_.Add(name_ + " OnQuit"); }
  void NavigateError(IWebBrowser*, const Variant&, const Variant&, int32_t,
                     bool*) override {}
  void WindowClosing(bool, bool*) override {}

 private:
  Journal& journal_;
  std::string name_;
  MessageLoop& loop_;
};

// Stands in for the add-on loader: one "add-on" per tab that takes the
// site's services and browser and listens to the browser's events.
class FakeAddonSource : public TabAddonSource {
 public:
  FakeAddonSource(Journal& journal, SettingsStore& store)
      : journal_(journal), store_(store) {}

  std::unique_ptr<TabAddonSet> AttachTab(IUnknown* site) override {
    // Names follow the order of AttachTab calls: the first tab attached is tab1, the next tab2.
    const std::string name = "tab" + std::to_string(++tabs_);
    ComPtr<IAddonHost> host;
    site->QueryInterface(IAddonHost::kIid, host.ReleaseAndGetAddressOf());
    ComPtr<IWebBrowser> browser;
    site->QueryInterface(IWebBrowser::kIid, browser.ReleaseAndGetAddressOf());
    // The site must carry the test's own settings store and service host; any mismatch is
    // journaled as "bad site", which the first test expects never to happen.
    if (!host || !browser || &host->settings_store() != &store_ ||
        host->settings().service_host != "http://service.example") {
      journal_.Add(name + " bad site");
      return nullptr;
    }
    auto set = std::make_unique<Set>(journal_, name);
    set->browser = browser;
    set->sink = MakeComObject<CSink>(journal_, name, host->tab_loop());
    // Advise fills cookie, and ~Set passes it to Unadvise.
    browser->Advise(set->sink.get(), &set->cookie);
    // The tab's loop is this thread's: a posted task runs here.
    const std::thread::id here = std::this_thread::get_id();
    // The task runs on the tab loop's thread and compares that thread with the one AttachTab ran
    // on.
    host->tab_loop().PostTask([this, name, here] {
      journal_.Add(name + (std::this_thread::get_id() == here
                               ? " loop on the tab thread"
                               : " loop elsewhere"));
    });
    journal_.Add(name + " attached");
    return set;
  }

 private:
  // Built on the tab thread in AttachTab; its destructor records whether it is destroyed on that
  // same thread.
  struct Set : TabAddonSet {
    Set(Journal& journal, std::string name)
        : journal(journal),
          name(std::move(name)),
          thread(std::this_thread::get_id()) {}
    ~Set() override {
      browser->Unadvise(cookie);
      journal.Add(name + (std::this_thread::get_id() == thread
                              ? " released on its thread"
                              : " released elsewhere"));
    }
    Journal& journal;
    std::string name;
    std::thread::id thread;
    ComPtr<IWebBrowser> browser;
    ComPtr<CSink> sink;
    uint32_t cookie = 0;
  };

  Journal& journal_;
  SettingsStore& store_;
  int tabs_ = 0;
};

// An add-on that looks for its browser's windows as the sign-in add-on
// does (frame, then the view under it, then the document window under
// that) and, when asked, posts typed characters to the document window.
class WindowProbeSource : public TabAddonSource {
 public:
  explicit WindowProbeSource(Journal& journal) : journal_(journal) {}

  std::unique_ptr<TabAddonSet> AttachTab(IUnknown* site) override {
    ComPtr<IAddonHost> host;
    site->QueryInterface(IAddonHost::kIid, host.ReleaseAndGetAddressOf());
    ComPtr<IWebBrowser> browser;
    site->QueryInterface(IWebBrowser::kIid, browser.ReleaseAndGetAddressOf());
    if (!host || !browser) return nullptr;
    WindowId frame = 0, tab = 0, content = 0;
    browser->get_HWND(&frame);
    browser->get_TabWindow(&tab);
    browser->get_ContentWindow(&content);
    WindowManager& windows = host->desktop().windows();
    // Walks down the frame, then the view under it, then the document window under that, and
    // checks each against get_TabWindow and get_ContentWindow; the frame must also have no parent.
    const Hwnd view = windows.FindChild(HwndFromWindowId(frame), kTabViewClass);
    const Hwnd document = windows.FindChild(view, kTabDocumentClass);
    const bool found = frame != 0 && view == HwndFromWindowId(tab) &&
                       document == HwndFromWindowId(content) &&
                       windows.GetParent(HwndFromWindowId(frame)) == Hwnd{};
    journal_.Add(found ? "windows found" : "windows missing");
    {
      MutexLock lock(mutex_);
      windows_ = &windows;
      document_ = document;
    }
    // No add-on set: there is nothing for the tab to release later.
    return nullptr;
  }

  // On the tab's thread: each character as WM_CHAR to the document window.
  void Type(const std::string& text) {
    // Needs AttachTab to have run first; the test waits for "windows found" before it posts Type.
    MutexLock lock(mutex_);
    for (char c : text) {
      windows_->PostMessage(document_, WM_CHAR, static_cast<WPARAM>(c), 1);
    }
  }

 private:
  Journal& journal_;
  Mutex mutex_;
  WindowManager* windows_ GUARDED_BY(mutex_) = nullptr;
  Hwnd document_ GUARDED_BY(mutex_);
};

class BrowserHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kChromium, X_OK) != 0) {
      GTEST_SKIP() << "Chromium is not installed at " << kChromium;
    }
    // The loopback server must be up before any test serves pages from it.
    ASSERT_TRUE(server_.ok());
    ServerResponse page;
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    page.body = "<title>p</title><p>page</p>";
    server_.Serve("/page.html", page);
  }

  RealClock clock_;
  LoopbackHttpServer server_;
  MemorySettingsStore store_;
  MemoryNetwork network_;
  MemoryFiles files_;
  FakeUuidSource uuids_;
  HostServices services_{
      store_,
      network_,
      clock_,
      uuids_,
      files_,
      AddonSettings{"http://service.example", "http://partner.example",
                    "http://update.example"},
      CryptoKeys{}};
  Journal journal_;
  FakeAddonSource source_{journal_, store_};
};

TEST_F(BrowserHostTest, EachTabHasItsThreadAddonsAndEvents) {
  ChromiumOptions options;
  options.binary = kChromium;
  std::string error;
  auto host = BrowserHost::Start(options, services_, clock_, &source_, &error);
  ASSERT_NE(host, nullptr) << error;
  auto first = host->FirstTab(&error);
  ASSERT_NE(first, nullptr) << error;
  // The first tab's add-ons attach on its own thread, and tasks posted to its loop run there too.
  ASSERT_TRUE(journal_.WaitFor("tab1 attached", clock_));
  ASSERT_TRUE(journal_.WaitFor("tab1 loop on the tab thread", clock_));

  // Navigating the tab's browser (on its thread) brings DocumentComplete
  // to the add-on.
  const std::string url = server_.Url("/page.html");
  // Navigate posts to the tab's loop, so the navigation and its DocumentComplete both happen on
  // the tab thread.
  first->Navigate(url);
  ASSERT_TRUE(journal_.WaitFor("tab1 DC " + url, clock_));

  // OpenTab starts the tab blank and navigates only after AttachTab, so tab2 sees the whole load.
  auto second = host->OpenTab(url, &error);
  ASSERT_NE(second, nullptr) << error;
  ASSERT_TRUE(journal_.WaitFor("tab2 attached", clock_));
  ASSERT_TRUE(journal_.WaitFor("tab2 DC " + url, clock_));
  EXPECT_EQ(host->open_tab_count(), 2u);
  {
    MutexLock lock(journal_.mutex);
    // No journal entry came from the test thread, and at least two distinct threads wrote entries.
    EXPECT_EQ(journal_.threads.count(std::this_thread::get_id()), 0u);
    EXPECT_GE(journal_.threads.size(), 2u);  // one thread per tab
  }

  // Closing the second tab's target: OnQuit, then its add-ons released on
  // its thread, and the thread ends.
  Json::Value params(Json::objectValue);
  params["targetId"] = second->target_id();
  // Closes the target through the browser session, just as a user closing the tab would detach its
  // page session.
  ASSERT_TRUE(host->chromium()
                  .browser_session()
                  ->Call("Target.closeTarget", params)
                  .ok());
  ASSERT_TRUE(journal_.WaitFor("tab2 released on its thread", clock_));
  EXPECT_TRUE(journal_.WaitFor("tab2 OnQuit", clock_));
  // Drops the test's reference, so the tab held in ended_ is the last one and ReapEndedTabs really
  // joins its thread.
  second.reset();
  // The thread still closes the page model after releasing the add-ons.
  ASSERT_TRUE(host->WaitForEndedTabs(1, 20000));
  EXPECT_EQ(host->ReapEndedTabs(), 1u);
  EXPECT_EQ(host->open_tab_count(), 1u);
  // tab1 is still open, so its add-ons are untouched.
  EXPECT_EQ(journal_.Count("tab1 released on its thread"), 0u);

  host->Shutdown();
  // Shutdown ends and joins tab1, which releases its add-ons on its own thread after OnQuit.
  EXPECT_EQ(journal_.Count("tab1 released on its thread"), 1u);
  EXPECT_EQ(journal_.Count("tab1 OnQuit"), 1u);
  EXPECT_EQ(journal_.Count("tab1 bad site") + journal_.Count("tab2 bad site"),
            0u);
  EXPECT_TRUE(first->ended());
}

TEST_F(BrowserHostTest, TabHasBrowserWindowsWhoseKeysReachThePage) {
  ServerResponse page;
  page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  // The oninput handler copies the value into data-typed, so the selector below matches only once
  // the typed characters reach the page as input.
  page.body =
      "<input id=name autofocus "
      "oninput=\"this.setAttribute('data-typed', this.value)\">";
  server_.Serve("/input.html", page);
  WindowProbeSource source(journal_);
  ChromiumOptions options;
  options.binary = kChromium;
  std::string error;
  auto host = BrowserHost::Start(options, services_, clock_, &source, &error);
  ASSERT_NE(host, nullptr) << error;
  auto tab = host->FirstTab(&error);
  ASSERT_NE(tab, nullptr) << error;
  ASSERT_TRUE(journal_.WaitFor("windows found", clock_));

  ASSERT_EQ(NavigateAndWait(tab->page_session(), server_.Url("/input.html"),
                            clock_, kDeadlineMs),
            "");
  Json::Value focused;
  ASSERT_EQ(EvaluateJson(tab->page_session(),
                         "document.getElementById('name').focus(), "
                         "document.activeElement.id",
                         kDeadlineMs, &focused),
            "");
  ASSERT_EQ(focused.asString(), "name");
  // Type runs on the tab's thread and posts one WM_CHAR per character to the document window the
  // probe found.
  tab->Post([&source] { source.Type("ab"); });
  EXPECT_EQ(WaitForSelector(tab->page_session(), "input[data-typed='ab']", true,
                            clock_, kDeadlineMs),
            "");
  // The test's reference is dropped first, so Shutdown's join is not left waiting on a tab the
  // test still holds.
  tab.reset();
  host->Shutdown();
}

// Chromium puts a new tab into the window last made active; while an
// add-on's window is open that may be the add-on's window.
TEST_F(BrowserHostTest, TabOpenedWhileAnAddonWindowIsOpenGetsItsOwnWindow) {
  ChromiumOptions options;
  options.binary = kChromium;
  std::string error;
  auto host = BrowserHost::Start(options, services_, clock_, &source_, &error);
  ASSERT_NE(host, nullptr) << error;
  ASSERT_NE(host->FirstTab(&error), nullptr) << error;
  RealMessageLoop loop(clock_);
  std::unique_ptr<ChromiumWindow> window =
      ChromiumWindow::Open(host->chromium().connection(), loop,
                           Rect{40, 40, 340, 240}, /*visible=*/true, &error);
  ASSERT_NE(window, nullptr) << error;

  auto tab = host->OpenTab(server_.Url("/page.html"), &error);
  ASSERT_NE(tab, nullptr) << error;
  Json::Value which(Json::objectValue);
  which["targetId"] = tab->target_id();
  const DevToolsReply found = host->chromium().browser_session()->Call(
      "Browser.getWindowForTarget", which);
  ASSERT_TRUE(found.ok()) << found.error().ToString();
  // The tab lives in a different window and did not take on the add-on window's 300 width.
  EXPECT_NE(found.result()["windowId"].asInt64(), window->window_id());
  EXPECT_NE(found.result()["bounds"]["width"].asInt(), 300);

  tab.reset();
  // The window closes before Shutdown closes Chromium under it.
  window.reset();
  host->Shutdown();
}

}  // namespace
}  // namespace corvane
