// The tab's navigation on recorded protocol streams (replays/*.jsonl),
// played on fake sessions: each stream is one the browser sent when a
// fault of the tab showed, so each fault is checked in milliseconds
// without Chromium.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "browser/devtools/devtools_replay.h"
#include "browser/page/chromium_browser.h"
#include "browser/page/chromium_tab.h"
#include "browser/page/page_scripts.h"
#include "core/text/text_convert.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"

namespace corvane {
namespace {

// Records the tab's browser events as "BN2 <url>", "NC2 <url>", "DC <url>",
// "DownloadComplete", and at each NavigateComplete2 the document the
// browser's frame has then: "<frame> <page world>/<main world> on
// <session>", or "<frame> (no document)".
class CNavigationLog : public ComClass<CNavigationLog, IWebBrowserEvents> {
 public:
  explicit CNavigationLog(std::weak_ptr<ChromiumTab> tab)
      : tab_(std::move(tab)) {}

  void BeforeNavigate2(IWebBrowser*, const Variant& url, const Bstr&,
                       bool*) override {
    Add("BN2", url);
  }
  void NavigateComplete2(IWebBrowser* browser, const Variant& url) override {
    Add("NC2", url);
    const std::string frame =
        static_cast<CChromiumBrowser*>(browser)->frame_id();
    auto tab = tab_.lock();
    std::shared_ptr<FrameDocument> document =
        tab ? tab->DocumentOfFrame(frame) : nullptr;
    if (!document) {
      documents_at_commit.push_back(frame + " (no document)");
      return;
    }
    documents_at_commit.push_back(
        frame + " " + std::to_string(document->contexts().page_world) + "/" +
        std::to_string(document->contexts().main_world) + " on " +
        document->session()->session_id());
  }
  void DocumentComplete(IWebBrowser*, const Variant& url) override {
    Add("DC", url);
  }
  void DownloadComplete() override { entries.push_back("DownloadComplete"); }
  void WindowStateChanged(uint32_t, uint32_t) override {}
  void OnQuit() override {}
  void NavigateError(IWebBrowser*, const Variant&, const Variant&, int32_t,
                     bool*) override {}
  void WindowClosing(bool, bool*) override {}

  std::vector<std::string> entries;
  std::vector<std::string> documents_at_commit;

 private:
  void Add(const char* what, const Variant& url) {
    const Bstr* text = url.AsBstr();
    entries.push_back(std::string(what) + " " +
                      (text ? ToUtf8(text->view()) : std::string()));
  }

  std::weak_ptr<ChromiumTab> tab_;
};

std::vector<ReplayStep> ReadReplay(const std::string& name) {
  std::string error;
  std::optional<std::vector<ReplayStep>> steps =
      ReadReplayFile(std::string(CORVANE_TAB_REPLAYS) + "/" + name, &error);
  EXPECT_TRUE(steps) << error;
  return steps.value_or(std::vector<ReplayStep>());
}

// A tab attached to the replay's page session, as the browser host
// attaches one: the page's frames get theirs when their targets attach.
class TabReplayTest : public ::testing::Test {
 protected:
  void Start(std::vector<ReplayStep> steps) {
    DevToolsReplay::Hooks hooks;
    hooks.on_attach = [this](const std::shared_ptr<FakeDevToolsSession>& s) {
      if (s->target_type() == "page") {
        tab_ = ChromiumTab::Attach(s, loop_);
        log_ = MakeComObject<CNavigationLog>(tab_);
        uint32_t cookie = 0;
        ASSERT_EQ(tab_->browser()->Advise(log_.get(), &cookie), S_OK);
      } else if (tab_) {
        tab_->AttachFrameTarget(s);
      }
    };
    hooks.on_detach = [this](const std::shared_ptr<FakeDevToolsSession>& s) {
      if (tab_) tab_->DetachSession(s->session_id());
    };
    replay_ = std::make_unique<DevToolsReplay>(std::move(steps), loop_, hooks);
  }
  void Play(const std::string& name) {
    Start(ReadReplay(name));
    PlayTo("");
  }
  void PlayTo(const std::string& mark) {
    std::string error;
    ASSERT_TRUE(replay_->Play(mark, &error)) << error;
  }

  void TearDown() override {
    if (tab_) tab_->Close();
    while (loop_.RunPending()) {
    }
  }

  std::shared_ptr<FakeDevToolsSession> Session(const std::string& id) {
    return replay_->session(id);
  }
  // The commands sent on a session whose method is `method`.
  std::vector<Json::Value> Sent(const std::string& session,
                                const std::string& method) {
    std::vector<Json::Value> params;
    for (const auto& command : Session(session)->commands()) {
      if (command.method == method) params.push_back(command.params);
    }
    return params;
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  std::unique_ptr<DevToolsReplay> replay_;
  std::shared_ptr<ChromiumTab> tab_;
  ComPtr<CNavigationLog> log_;
};

// Every change of site starts a new renderer process whose worlds are
// numbered from 1 again: each commit still finds the new document, with
// the worlds reported after the commit event.
TEST_F(TabReplayTest, TopLevelProcessSwapsFindTheNewDocumentAtEachCommit) {
  Play("process_swap_top.jsonl");
  EXPECT_EQ(log_->documents_at_commit,
            (std::vector<std::string>{
                "TOP 4/3 on page", "F1 6/5 on page",     // a.html
                "TOP 8/7 on page", "F2 10/9 on page",    // b.html
                "TOP 2/1 on page", "F3 4/3 on page",     // c.html: new process
                "TOP 2/1 on page", "F4 4/3 on page"}));  // d.html: again
  const std::vector<std::string> last(log_->entries.end() - 7,
                                      log_->entries.end());
  EXPECT_EQ(last, (std::vector<std::string>{
                      "BN2 http://one.test:8000/d.html",
                      "NC2 http://one.test:8000/d.html", "BN2 about:srcdoc",
                      "NC2 about:srcdoc", "DC about:srcdoc", "DownloadComplete",
                      "DC http://one.test:8000/d.html"}));
  std::shared_ptr<FrameDocument> top = tab_->DocumentOfFrame("TOP");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->origin(), "http://one.test:8000");
  EXPECT_FALSE(tab_->IsLoading());
}

// A cross-site frame swaps out of the page's process into its own target:
// its document is the one its own session reports (worlds 1 and 2 there),
// not the page process's first one, and its commit comes after the page's.
TEST_F(TabReplayTest, FrameSwappedIntoItsOwnProcessGetsItsOwnDocument) {
  Play("process_swap_frame.jsonl");
  EXPECT_EQ(log_->entries,
            (std::vector<std::string>{"BN2 http://top.test:8000/outer.html",
                                      "NC2 http://top.test:8000/outer.html",
                                      "BN2 http://other.test:8000/inner.html",
                                      "NC2 http://other.test:8000/inner.html",
                                      "DC http://other.test:8000/inner.html",
                                      "DownloadComplete",
                                      "DC http://top.test:8000/outer.html"}));
  EXPECT_EQ(log_->documents_at_commit,
            (std::vector<std::string>{"TOP 4/3 on page", "F1 2/1 on frame1"}));
  std::shared_ptr<FrameDocument> frame = tab_->DocumentOfFrame("F1");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->origin(), "http://other.test:8000");
  // The frame's worlds got their bindings on the frame's own session.
  bool page_binding = false;
  for (const Json::Value& params : Sent("frame1", "Runtime.addBinding")) {
    if (params["name"].asString() == ChromiumTab::kPageBinding &&
        params["executionContextId"].asInt() == 2) {
      page_binding = true;
    }
  }
  EXPECT_TRUE(page_binding);

  // A page-script world the page's process reports for the frame later
  // belongs to a document the frame left: the frame keeps its own (context
  // ids are per process; taking it would send the frame's calls to the
  // page's process).
  Json::Value late(Json::objectValue);
  late["context"]["id"] = 7;
  late["context"]["name"] = ChromiumTab::kPageWorld;
  late["context"]["origin"] = "http://top.test:8000";
  late["context"]["auxData"]["isDefault"] = false;
  late["context"]["auxData"]["frameId"] = "F1";
  Session("page")->Emit("Runtime.executionContextCreated", late);
  while (loop_.RunPending()) {
  }
  ASSERT_TRUE(tab_->DocumentOfFrame("F1"));
  EXPECT_EQ(tab_->DocumentOfFrame("F1")->contexts().page_world, 2);
  EXPECT_EQ(tab_->DocumentOfFrame("F1")->session()->session_id(), "frame1");
}

// "Contexts cleared" after the new document's worlds: the document stays
// when the browser says its world is still there, and ends when it is not.
TEST_F(TabReplayTest, ContextsClearedAfterTheNewWorldsAsksBeforeEndingThem) {
  static const struct {
    const char* name;
    bool world_gone;
    bool document_stays;
  } kCases[] = {
      {"world still there", false, true},
      {"world gone", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ReplayStep> steps = ReadReplay("contexts_cleared_late.jsonl");
    for (ReplayStep& step : steps) {
      if (step.kind == ReplayStep::Kind::kReply && c.world_gone) {
        step.error = "Cannot find context with specified id";
      }
    }
    Start(std::move(steps));
    PlayTo("");
    EXPECT_EQ(log_->documents_at_commit,
              (std::vector<std::string>{"TOP 4/3 on page", "TOP 2/1 on page"}));
    // One question per "cleared", about the new page-script world.
    const std::vector<Json::Value> asked = Sent("page", "Runtime.evaluate");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0]["contextId"].asInt(), 2);
    EXPECT_EQ(tab_->DocumentOfFrame("TOP") != nullptr, c.document_stays);
    EXPECT_EQ(log_->entries.back(), "DC http://two.test:8000/c.html");
    TearDown();
    tab_ = nullptr;
  }
}

// The renderer reported none of the new document's worlds: at
// DOMContentLoaded the tab switches the runtime events off and on (the
// bindings given again), and the worlds that come then make the document
// the browser's at its commit.
TEST_F(TabReplayTest, WorldsNotReportedAreAskedForOnceBeforeTheCommit) {
  Start(ReadReplay("worlds_reported_when_asked.jsonl"));
  PlayTo("content loaded");
  EXPECT_EQ(log_->entries.back(), "BN2 http://other.test:8000/second.html");
  PlayTo("");
  EXPECT_EQ(log_->entries,
            (std::vector<std::string>{
                "BN2 http://top.test:8000/first.html",
                "NC2 http://top.test:8000/first.html", "DownloadComplete",
                "DC http://top.test:8000/first.html",
                "BN2 http://other.test:8000/second.html",
                "NC2 http://other.test:8000/second.html", "DownloadComplete",
                "DC http://other.test:8000/second.html"}));
  EXPECT_EQ(log_->documents_at_commit,
            (std::vector<std::string>{"TOP 4/3 on page", "TOP 2/1 on page"}));
  // Asked once (the load event did not ask again); the new worlds got
  // their bindings by id after that.
  std::vector<std::string> switches;
  for (const std::string& m : Session("page")->MethodsSent(0)) {
    if (m == "Runtime.enable" || m == "Runtime.disable") switches.push_back(m);
  }
  EXPECT_EQ(switches,
            (std::vector<std::string>{"Runtime.enable", "Runtime.disable",
                                      "Runtime.enable"}));
}

// No world comes even when asked: the commit is raised once the browser
// answered, and the load completes after it (the tab does not wait for
// the worlds forever).
TEST_F(TabReplayTest, WorldsNeverReportedCommitWhenTheBrowserAnswered) {
  Start(ReadReplay("worlds_never_reported.jsonl"));
  PlayTo("stopped");
  EXPECT_EQ(log_->entries.back(), "BN2 http://other.test:8000/second.html");
  EXPECT_EQ(Session("page")->held_replies(), 1u);
  std::shared_ptr<FrameDocument> old_document = tab_->DocumentOfFrame("TOP");
  PlayTo("");
  // The page that was left is not handed on as the new one: it ended with
  // the commit, and the frame has no document until new worlds come.
  if (old_document) EXPECT_TRUE(old_document->closed());
  EXPECT_EQ(tab_->DocumentOfFrame("TOP"), nullptr);
  const std::vector<std::string> last(log_->entries.end() - 3,
                                      log_->entries.end());
  EXPECT_EQ(last,
            (std::vector<std::string>{
                "NC2 http://other.test:8000/second.html", "DownloadComplete",
                "DC http://other.test:8000/second.html"}));
}

// The page script's world came without the script: the tab gave it its
// binding by id, and the first read puts the script in and reads again.
TEST_F(TabReplayTest, AWorldWithoutItsScriptGetsItAtTheFirstRead) {
  Play("world_without_script.jsonl");
  std::shared_ptr<FrameDocument> document = tab_->DocumentOfFrame("TOP");
  ASSERT_TRUE(document);
  bool page_binding = false, main_binding = false;
  for (const Json::Value& params : Sent("page", "Runtime.addBinding")) {
    const int context = params["executionContextId"].asInt();
    if (params["name"].asString() == ChromiumTab::kPageBinding) {
      page_binding = page_binding || context == 4;
    } else {
      main_binding = main_binding || context == 3;
    }
  }
  EXPECT_TRUE(page_binding);
  EXPECT_TRUE(main_binding);

  const size_t before = Session("page")->commands().size();
  Json::Value args(Json::arrayValue);
  args.append("a");
  std::optional<Json::Value> element = document->Run("byId", args);
  ASSERT_TRUE(element);
  EXPECT_EQ((*element)[1].asString(), "INPUT");
  const auto& commands = Session("page")->commands();
  ASSERT_EQ(commands.size(), before + 3);
  EXPECT_EQ(commands[before].method, "Runtime.callFunctionOn");
  EXPECT_EQ(commands[before + 1].method, "Runtime.evaluate");
  EXPECT_EQ(commands[before + 1].params["contextId"].asInt(), 4);
  EXPECT_EQ(commands[before + 1].params["expression"].asString(),
            std::string(PageWorldScript()));
  EXPECT_EQ(commands[before + 2].method, "Runtime.callFunctionOn");
}

// A frame reports before its parent's new document has its worlds: the
// frame's navigation waits, so the parent's NavigateComplete2 comes first
// and finds its document, and the frame's follows in browser order.
TEST_F(TabReplayTest, ChildFrameReportingBeforeItsParentCommitsWaitsForIt) {
  Play("child_before_parent_commit.jsonl");
  EXPECT_EQ(log_->entries,
            (std::vector<std::string>{"BN2 http://top.test:8000/parent.html",
                                      "NC2 http://top.test:8000/parent.html",
                                      "BN2 http://top.test:8000/child.html",
                                      "NC2 http://top.test:8000/child.html",
                                      "DC http://top.test:8000/child.html",
                                      "DownloadComplete",
                                      "DC http://top.test:8000/parent.html"}));
  EXPECT_EQ(log_->documents_at_commit,
            (std::vector<std::string>{"TOP 4/3 on page", "F1 6/5 on page"}));
}

}  // namespace
}  // namespace corvane
