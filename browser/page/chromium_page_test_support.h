// Test support for the page model on a real headless Chromium: a fixture
// that starts its own browser (fresh profile, *.test names mapped to the
// loopback server), attaches a ChromiumTab to every page target and its
// out-of-process frames, and pumps the tab's loop until a condition holds
// or a deadline passes; and recording sinks, listeners and script objects.
// With CORVANE_DEVTOOLS_RECORD=<file> set, every target attached and every
// event of the tab's sessions is appended to the file as JSON lines, in the
// form the scripted fake session replays (devtools_replay.h).
#ifndef BROWSER_PAGE_CHROMIUM_PAGE_TEST_SUPPORT_H_
#define BROWSER_PAGE_CHROMIUM_PAGE_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "base/mutex.h"
#include "browser/devtools/chromium_browser.h"
#include "browser/page/chromium_tab.h"
#include "browser/page/script_call.h"
#include "core/text/text_convert.h"
#include "platform/api/page/page.h"
#include "platform/linux/clock/real_clock.h"
#include "platform/linux/clock/real_message_loop.h"
#include "platform/testing/http_server/http_server.h"

namespace corvane {

inline constexpr int64_t kPageDeadlineMs = 20000;
inline constexpr char kChromiumBinary[] = "/usr/lib/chromium/chromium";

inline ServerResponse HtmlPage(const std::string& body) {
  ServerResponse response;
  response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  response.body = body;
  return response;
}

// Records the browser events of a tab as "BN2 <url>", "NC2 <url>",
// "DC <url>", "DownloadComplete", "OnQuit", with the browsers concerned.
class CBrowserEventLog : public ComClass<CBrowserEventLog, IWebBrowserEvents> {
 public:
  void BeforeNavigate2(IWebBrowser* browser, const Variant& url, const Bstr&,
                       bool*) override {
    Add("BN2", browser, url);
  }
  void NavigateComplete2(IWebBrowser* browser, const Variant& url) override {
    Add("NC2", browser, url);
    // What an add-on finds at this moment: the browser's new document.
    ComPtr<IHtmlDocument> document;
    Bstr address;
    if (browser && browser->get_Document(&document) == S_OK && document &&
        document->get_URL(&address) == S_OK) {
      documents_at_commit.push_back(ToUtf8(address.view()));
    } else {
      documents_at_commit.push_back("(no document)");
    }
  }
  void DocumentComplete(IWebBrowser* browser, const Variant& url) override {
    Add("DC", browser, url);
  }
  void DownloadComplete() override { entries.push_back("DownloadComplete"); }
  void WindowStateChanged(uint32_t flags, uint32_t mask) override {
    entries.push_back("WindowStateChanged " + std::to_string(flags) + "/" +
                      std::to_string(mask));
  }
  void OnQuit() override { entries.push_back("OnQuit"); }
  void NavigateError(IWebBrowser*, const Variant&, const Variant&, int32_t,
                     bool*) override {}
  void WindowClosing(bool, bool*) override {}

  // The browser the last entry equal to `entry` (a BN2, NC2 or DC one)
  // named; null when there is none.
  ComPtr<IWebBrowser> BrowserOf(const std::string& entry) const {
    for (size_t i = browser_entries_.size(); i-- > 0;) {
      if (browser_entries_[i] == entry) return browsers[i];
    }
    return nullptr;
  }

  std::vector<std::string> entries;
  // One per BN2/NC2/DC entry (other entries have none, so the indexes of
  // the two lists differ once one of those came).
  std::vector<ComPtr<IWebBrowser>> browsers;
  // The address of the browser's document read at each NC2.
  std::vector<std::string> documents_at_commit;

 private:
  void Add(const char* what, IWebBrowser* browser, const Variant& url) {
    const Bstr* text = url.AsBstr();
    entries.push_back(std::string(what) + " " +
                      (text ? ToUtf8(text->view()) : std::string()));
    browser_entries_.push_back(entries.back());
    browsers.push_back(ComPtr<IWebBrowser>(browser));
  }

  std::vector<std::string> browser_entries_;
};

// Appends a tab's protocol stream to a file as replayable JSON lines:
// {"attach":{"session","target","type"}} and {"on","event","params"}.
// Thread-safe (attachments come on the reader thread, events on the loop).
class ProtocolRecorder : public std::enable_shared_from_this<ProtocolRecorder> {
 public:
  // Null when CORVANE_DEVTOOLS_RECORD is not set.
  static std::shared_ptr<ProtocolRecorder> FromEnvironment() {
    const char* path = std::getenv("CORVANE_DEVTOOLS_RECORD");
    if (!path || !*path) return nullptr;
    return std::make_shared<ProtocolRecorder>(path);
  }
  explicit ProtocolRecorder(const std::string& path)
      : out_(path, std::ios::app) {}

  void RecordDetach(const DevToolsSession& session) {
    Json::Value line(Json::objectValue);
    line["detach"] = session.session_id();
    Write(line);
  }
  void Record(const std::shared_ptr<DevToolsSession>& session) {
    Json::Value attach(Json::objectValue);
    attach["session"] = session->session_id();
    attach["target"] = session->target_id();
    attach["type"] = session->target_type();
    Json::Value line(Json::objectValue);
    line["attach"] = attach;
    Write(line);
    std::weak_ptr<ProtocolRecorder> weak = weak_from_this();
    const std::string id = session->session_id();
    session->Subscribe("", [weak, id](const DevToolsEvent& event) {
      auto recorder = weak.lock();
      if (!recorder) return;
      Json::Value line(Json::objectValue);
      line["on"] = id;
      line["event"] = event.method;
      line["params"] = event.params;
      recorder->Write(line);
    });
  }

 private:
  void Write(const Json::Value& line) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    MutexLock lock(mutex_);
    out_ << Json::writeString(builder, line) << "\n";
    out_.flush();
  }

  Mutex mutex_;
  std::ofstream out_ GUARDED_BY(mutex_);
};

// Records onpropertychange as "<id of the element>.<property>".
class CChangeLog : public ComClass<CChangeLog, IHtmlDocumentEvents> {
 public:
  void onpropertychange(IHtmlEventObj* event) override {
    ComPtr<IHtmlElement> element;
    Bstr id, property;
    event->get_srcElement(&element);
    if (element) element->get_id(&id);
    event->get_propertyName(&property);
    entries.push_back(ToUtf8(id.view()) + "." + ToUtf8(property.view()));
  }
  void onmouseover(IHtmlEventObj*) override {}
  void onmouseout(IHtmlEventObj*) override {}

  bool Saw(const std::string& entry) const {
    for (const std::string& e : entries) {
      if (e == entry) return true;
    }
    return false;
  }
  std::vector<std::string> entries;
};

// A script object with members Echo(text, document) and Fail(); records
// each call's origin and document argument.
class CEchoObject : public ComClass<CEchoObject, IDispatch> {
 public:
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override {
    if (name == u"Echo") {
      *id = 1;
    } else if (name == u"Fail") {
      *id = 2;
    } else {
      return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  HRESULT Invoke(DISPID id, uint16_t, std::span<const Variant> args,
                 Variant* result) override {
    const ScriptCaller* caller = CurrentScriptCaller();
    origins.push_back(caller ? caller->origin : "(none)");
    if (id == 2) return E_ACCESSDENIED;
    if (args.size() != 2 || !args[0].AsBstr()) return DISP_E_BADPARAMCOUNT;
    documents.push_back(args[1].AsDispatch());
    *result = Variant(u"echo:" + args[0].AsBstr()->str());
    return S_OK;
  }

  std::vector<std::string> origins;
  std::vector<ComPtr<IDispatch>> documents;
};

class ChromiumPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kChromiumBinary, X_OK) != 0) {
      GTEST_SKIP() << "Chromium is not installed at " << kChromiumBinary;
    }
    ASSERT_TRUE(server_.ok());
    ChromiumOptions options;
    options.binary = kChromiumBinary;
    options.headless = true;
    options.host_resolver_rules = "MAP *.test 127.0.0.1";
    ChromiumBrowser::Hooks hooks;
    hooks.on_attach = [this](const std::shared_ptr<DevToolsSession>& session,
                             const Json::Value& info,
                             const std::shared_ptr<DevToolsSession>& parent) {
      MutexLock lock(mutex_);
      const std::string type = info["type"].asString();
      if (type == "page") {
        tabs_.push_back(ChromiumTab::Attach(session, loop_));
        if (recorder_) recorder_->Record(session);
      } else if (type == "iframe" && parent) {
        for (const auto& tab : tabs_) {
          if (tab->OwnsSession(parent->session_id())) {
            tab->AttachFrameTarget(session);
            if (recorder_) recorder_->Record(session);
          }
        }
      }
    };
    hooks.on_detach = [this](const std::shared_ptr<DevToolsSession>& session) {
      MutexLock lock(mutex_);
      for (const auto& tab : tabs_) {
        if (tab->OwnsSession(session->session_id())) {
          if (recorder_) recorder_->RecordDetach(*session);
          tab->DetachSession(session->session_id());
        }
      }
    };
    std::string error;
    chromium_ = ChromiumBrowser::Start(options, clock_, &error, hooks);
    ASSERT_NE(chromium_, nullptr) << error;
    std::shared_ptr<DevToolsSession> first = chromium_->FirstTab(&error);
    ASSERT_NE(first, nullptr) << error;
    {
      MutexLock lock(mutex_);
      for (const auto& tab : tabs_) {
        if (tab->page_session() == first) tab_ = tab;
      }
    }
    ASSERT_NE(tab_, nullptr);
    browser_ = tab_->browser();
    chromium_->browser_session()->Subscribe(
        "", [this](const DevToolsEvent& event) {
          MutexLock lock(mutex_);
          Json::StreamWriterBuilder builder;
          builder["indentation"] = "";
          browser_log_.push_back(
              std::to_string(clock_.NowMs()) + " " + event.method + " " +
              Json::writeString(builder, event.params).substr(0, 300));
        });
    tab_->page_session()->Subscribe("", [this](const DevToolsEvent& event) {
      if (event.method != "Page.lifecycleEvent") {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        protocol_log_.push_back(
            std::to_string(clock_.NowMs()) + " " + event.method + " " +
            Json::writeString(builder, event.params).substr(0, 200));
      }
    });
    events_ = MakeComObject<CBrowserEventLog>();
    ASSERT_EQ(browser_->Advise(events_.get(), &browser_cookie_), S_OK);
  }

  void TearDown() override {
    if (browser_) browser_->Unadvise(browser_cookie_);
    browser_ = nullptr;
    if (tab_) tab_->Close();
    tab_ = nullptr;
    if (chromium_) chromium_->Close();
    {
      MutexLock lock(mutex_);
      tabs_.clear();
    }
    PumpMessages(loop_);
  }

  // Pumps the tab's loop until done() or the deadline; false at the
  // deadline.
  bool PumpUntil(const std::function<bool()>& done,
                 int64_t deadline_ms = kPageDeadlineMs) {
    bool expired = false;
    const MessageLoop::DelayedTaskId timer =
        loop_.PostDelayedTask(deadline_ms, [&expired] { expired = true; });
    const bool ok =
        loop_.RunUntil([&] { return expired || done(); }) && !expired;
    loop_.CancelDelayedTask(timer);
    return ok;
  }

  // Serves `html` at `path` and loads it in the tab; true once the top
  // document completed.
  bool Load(const std::string& path, const std::string& html,
            const std::string& host = "top.test") {
    server_.Serve(path, HtmlPage(html));
    return LoadUrl(UrlOn(host, path));
  }
  bool LoadUrl(const std::string& url) {
    events_->entries.clear();
    events_->browsers.clear();
    events_->documents_at_commit.clear();
    if (browser_->Navigate2(ToWide(url), Bstr()) != S_OK) return false;
    const std::string done = "DC " + url;
    const bool loaded = PumpUntil([&] {
      for (const std::string& e : events_->entries) {
        if (e == done) return true;
      }
      return false;
    });
    if (!loaded) {
      {
        MutexLock lock(mutex_);
        for (const std::string& e : browser_log_) {
          ADD_FAILURE() << "browser session event: " << e;
        }
      }
      for (const std::string& e : protocol_log_) {
        ADD_FAILURE() << "protocol event: " << e;
      }
      for (const std::string& e : events_->entries) {
        ADD_FAILURE() << "browser event while loading " << url << ": " << e;
      }
      return false;
    }
    // The completed page's document is the browser's from then on.
    if (!TopDocument()) {
      for (const std::string& e : protocol_log_) {
        ADD_FAILURE() << "protocol event: " << e;
      }
      ADD_FAILURE() << "no top document after " << done;
      return false;
    }
    return true;
  }
  std::string UrlOn(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(server_.port()) + path;
  }

  ComPtr<IHtmlDocument> TopDocument() {
    ComPtr<IHtmlDocument> document;
    browser_->get_Document(&document);
    return document;
  }
  ComPtr<IHtmlElement> ById(IHtmlDocument* document, std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    if (document) document->getElementById(id, &element);
    return element;
  }
  // Evaluates an expression in the page's own world of `document`; its
  // JSON text ("" on failure).
  std::string Eval(IHtmlDocument* document, const std::string& expression) {
    ComPtr<IHtmlWindow> window;
    if (!document || document->get_parentWindow(&window) != S_OK) return "";
    Variant result;
    if (window->execScript(ToWide("JSON.stringify(" + expression + ")"),
                           u"javascript", &result) != S_OK) {
      return "";
    }
    const Bstr* text = result.AsBstr();
    return text ? ToUtf8(text->view()) : "";
  }

  LoopbackHttpServer server_;
  RealClock clock_;
  RealMessageLoop loop_{clock_};
  std::vector<std::string> protocol_log_;
  std::vector<std::string> browser_log_;
  std::shared_ptr<ProtocolRecorder> recorder_ =
      ProtocolRecorder::FromEnvironment();
  Mutex mutex_;
  std::vector<std::shared_ptr<ChromiumTab>> tabs_ GUARDED_BY(mutex_);
  std::unique_ptr<ChromiumBrowser> chromium_;
  std::shared_ptr<ChromiumTab> tab_;
  ComPtr<IWebBrowser> browser_;
  ComPtr<CBrowserEventLog> events_;
  uint32_t browser_cookie_ = 0;
};

}  // namespace corvane

#endif  // BROWSER_PAGE_CHROMIUM_PAGE_TEST_SUPPORT_H_
