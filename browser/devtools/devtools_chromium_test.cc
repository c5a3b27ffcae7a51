// The transport against a real headless Chromium and pages served on the
// loopback interface. Each test starts its own browser with a fresh profile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "browser/devtools/chromium_browser.h"
#include "browser/devtools/event_waiter.h"
#include "browser/devtools/page_commands.h"
#include "platform/linux/clock/real_clock.h"
#include "platform/linux/clock/real_message_loop.h"
#include "platform/testing/http_server/http_server.h"

namespace corvane {
namespace {

// One limit for navigations, evaluations and attach waits, long enough for a cold browser start on
// a busy machine.
constexpr int64_t kDeadlineMs = 20000;
// The same path as ChromiumOptions's default binary; SetUp skips every test when it cannot be run.
constexpr char kChromium[] = "/usr/lib/chromium/chromium";

ServerResponse Html(const std::string& body) {
  ServerResponse response;
  response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  response.body = body;
  return response;
}

// The ids of the running processes whose command line names `text`.
std::vector<pid_t> ProcessesMentioning(const std::string& text) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only the numeric entries of /proc are processes; names such as "self" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Another process may end while it is read (the machine runs other
    // work): a failed read skips it. (A stream's read throws then.)
    const int fd =
        open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string cmdline;
    char buffer[4096];
    ssize_t got = 0;
    // The profile path is part of the --user-data-dir argument, so a substring match on the raw
    // command line finds Chromium and every helper started with that argument.
    while ((got = read(fd, buffer, sizeof(buffer))) > 0) {
      cmdline.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    // A read that failed partway leaves a partial command line, so the process is skipped rather
    // than matched on it.
    if (got < 0) continue;
    if (cmdline.find(text) != std::string::npos)
      found.push_back(std::stoi(name));
  }
  return found;
}

class DevToolsChromiumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kChromium, X_OK) != 0) {
      GTEST_SKIP() << "Chromium is not installed at " << kChromium;
    }
    // The loopback server must be up before any test serves pages from it; this runs only when
    // Chromium exists.
    ASSERT_TRUE(server_.ok());
  }

  void Start(ChromiumBrowser::Hooks hooks = {}) {
    ChromiumOptions options;
    options.binary = kChromium;
    options.headless = true;
    options.host_resolver_rules = "MAP frames.example 127.0.0.1";
    std::string error;
    browser_ =
        ChromiumBrowser::Start(options, clock_, &error, std::move(hooks));
    ASSERT_NE(browser_, nullptr) << error;
  }

  std::shared_ptr<DevToolsSession> OpenBlankTab() {
    std::string error;
    auto tab = browser_->OpenTab("about:blank", &error);
    EXPECT_NE(tab, nullptr) << error;
    return tab;
  }

  std::string Evaluate(const std::shared_ptr<DevToolsSession>& session,
                       const std::string& expression) {
    Json::Value value;
    const std::string error =
        EvaluateJson(session, expression, kDeadlineMs, &value);
    EXPECT_EQ(error, "") << expression;
    // A string comes back bare; any other value goes through toStyledString, which ends with a
    // newline, so 42 becomes "42\n".
    return value.isString() ? value.asString() : value.toStyledString();
  }

  RealClock clock_;
  LoopbackHttpServer server_;
  std::unique_ptr<ChromiumBrowser> browser_;
};

TEST_F(DevToolsChromiumTest, OpensAPageAndReadsItsTitle) {
  server_.Serve("/title.html",
                Html("<!doctype html><title>안녕 Corvane</title><p>hi</p>"));
  Start();
  EXPECT_FALSE(browser_->version().empty());
  // version is the product after its slash, so a leading digit shows the split found the number
  // part.
  EXPECT_TRUE(isdigit(static_cast<unsigned char>(browser_->version()[0])))
      << browser_->product();
  std::string error;
  EXPECT_NE(browser_->FirstTab(&error), nullptr) << error;

  auto tab = OpenBlankTab();
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->target_type(), "page");
  ASSERT_EQ(
      NavigateAndWait(tab, server_.Url("/title.html"), clock_, kDeadlineMs),
      "");
  EXPECT_EQ(Evaluate(tab, "document.title"), "안녕 Corvane");
  // A Promise is awaited; an exception is an error with its message.
  EXPECT_EQ(Evaluate(tab, "new Promise(r => setTimeout(() => r('late'), 1))"),
            "late");
  Json::Value value;
  EXPECT_NE(EvaluateJson(tab, "throw new Error('boom')", kDeadlineMs, &value)
                .find("boom"),
            std::string::npos);

  // A navigation started some other way (here by the page's own script)
  // is waited for until the new document's load.
  server_.Serve("/second.html", Html("<title>second</title>"));
  const std::string second = server_.Url("/second.html");
  // The lambda starts the navigation from page script without waiting; StartNavigationAndWait
  // returns "" once the document at `second` has loaded.
  ASSERT_EQ(StartNavigationAndWait(
                tab,
                [&] {
                  Json::Value params(Json::objectValue);
                  params["expression"] = "location.href = " + JsString(second);
                  tab->Send("Runtime.evaluate", params, nullptr);
                },
                second, clock_, kDeadlineMs),
            "");
  EXPECT_EQ(Evaluate(tab, "document.title"), "second");
}

TEST_F(DevToolsChromiumTest, CrossSiteFrameAttachesAsItsOwnTarget) {
  server_.Serve(
      "/outer.html",
      Html("<title>outer</title><iframe src='http://frames.example:" +
           std::to_string(server_.port()) + "/inner.html'></iframe>"));
  server_.Serve("/inner.html", Html("<title>inner</title>"));
  Mutex mutex;
  std::vector<std::pair<std::string, std::string>> attached;  // type, parent
  std::promise<std::shared_ptr<DevToolsSession>> frame;
  // The hooks go in at Start, before auto-attach, so the iframe's attach reaches them; the mutex
  // guards `attached`, since it is filled from the hook and read at the end of the test.
  Start({[&](const std::shared_ptr<DevToolsSession>& session,
             const Json::Value& info,
             const std::shared_ptr<DevToolsSession>& parent) {
           MutexLock lock(mutex);
           attached.push_back({info["type"].asString(), parent->target_type()});
           if (info["type"] == "iframe") frame.set_value(session);
         },
         nullptr});
  auto tab = OpenBlankTab();
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(
      NavigateAndWait(tab, server_.Url("/outer.html"), clock_, kDeadlineMs),
      "");
  auto future = frame.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::milliseconds(kDeadlineMs)),
            std::future_status::ready);
  auto frame_session = future.get();
  EXPECT_EQ(frame_session->target_type(), "iframe");
  // The frame has a session of its own on the same connection, distinct from the tab's.
  EXPECT_NE(frame_session->session_id(), tab->session_id());
  // The outer load waited for the frame's document.
  EXPECT_EQ(Evaluate(frame_session, "document.title"), "inner");
  EXPECT_EQ(Evaluate(frame_session, "location.host"),
            "frames.example:" + std::to_string(server_.port()));
  EXPECT_EQ(Evaluate(tab, "document.title"), "outer");
  MutexLock lock(mutex);
  EXPECT_NE(
      std::find(attached.begin(), attached.end(),
                std::make_pair(std::string("iframe"), std::string("page"))),
      attached.end());
}

TEST_F(DevToolsChromiumTest, EventsBeforeAReplyAreQueuedWhenTheCallReturns) {
  Start();
  auto tab = OpenBlankTab();
  ASSERT_NE(tab, nullptr);
  RealClock clock;
  RealMessageLoop loop(clock);
  // With an event loop set, subscribed handlers run only from that loop; events that arrived
  // before Call's reply are queued, so `logged` stays empty until RunPending, which delivers all
  // five in order.
  tab->SetEventLoop(&loop);
  std::vector<std::string> logged;
  tab->Subscribe("Runtime.consoleAPICalled", [&](const DevToolsEvent& event) {
    logged.push_back(event.params["args"][0]["value"].asString());
  });
  ASSERT_TRUE(tab->Call("Runtime.enable").ok());
  Json::Value value;
  ASSERT_EQ(
      EvaluateJson(tab, "for (let i = 0; i < 5; ++i) console.log('m' + i); 1",
                   kDeadlineMs, &value),
      "");
  EXPECT_TRUE(logged.empty());  // nothing ran off the loop
  loop.RunPending();
  EXPECT_EQ(logged, (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4"}));
  tab->SetEventLoop(nullptr);
}

TEST_F(DevToolsChromiumTest, CallsFailAsTimeoutOrProtocolErrorAndGoOn) {
  Start();
  auto tab = OpenBlankTab();
  ASSERT_NE(tab, nullptr);
  const DevToolsReply unknown = tab->Call("No.suchMethod");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind, DevToolsError::Kind::kProtocol);
  Json::Value params(Json::objectValue);
  params["expression"] = "new Promise(() => {})";
  params["awaitPromise"] = true;
  // A Promise that never settles with a 50 ms limit fails as a timeout; the evaluation after it
  // shows the session still works.
  const DevToolsReply forever = tab->Call("Runtime.evaluate", params, 50);
  ASSERT_FALSE(forever.ok());
  EXPECT_EQ(forever.error().kind, DevToolsError::Kind::kTimeout);
  EXPECT_EQ(Evaluate(tab, "6 * 7"), "42\n");
}

TEST_F(DevToolsChromiumTest, ClosingThePipeEndsChromiumAndItsChildren) {
  server_.Serve("/page.html", Html("<title>p</title>"));
  Start();
  auto tab = OpenBlankTab();
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(
      NavigateAndWait(tab, server_.Url("/page.html"), clock_, kDeadlineMs), "");
  const pid_t pid = browser_->pid();
  const std::string profile = browser_->profile_dir();
  // The profile path finds Chromium and its helpers; pidfds opened now stay tied to those exact
  // processes, so a later reuse of a pid cannot confuse the check.
  const std::vector<pid_t> family = ProcessesMentioning(profile);
  ASSERT_NE(std::find(family.begin(), family.end(), pid), family.end());
  EXPECT_GT(family.size(), 1u);  // the renderer and helpers
  std::vector<int> pidfds;
  for (pid_t member : family) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, member, 0));
    if (fd >= 0) pidfds.push_back(fd);
  }

  // A command waiting when the pipe closes fails as closed.
  Json::Value params(Json::objectValue);
  params["expression"] = "new Promise(() => {})";
  params["awaitPromise"] = true;
  // This call blocks on another thread until Close fails it with kClosed.
  auto waiting = std::async(std::launch::async, [&] {
    return tab->Call("Runtime.evaluate", params, kDeadlineMs);
  });
  const int status = browser_->Close();
  // WIFEXITED shows Chromium ended by itself after its command pipe closed, rather than by the
  // SIGKILL sent on timeout.
  EXPECT_TRUE(WIFEXITED(status)) << status;  // it quit, it was not killed
  EXPECT_EQ(waiting.get().error().kind, DevToolsError::Kind::kClosed);
  EXPECT_FALSE(tab->attached());
  // Signal 0 only tests whether the pid exists; Close has reaped it, so kill fails.
  EXPECT_EQ(kill(pid, 0), -1);

  for (int fd : pidfds) {
    pollfd entry = {fd, POLLIN, 0};
    // Each pidfd becomes readable once its process has ended; poll returns 0 only if one is still
    // running at the deadline.
    EXPECT_EQ(poll(&entry, 1, kDeadlineMs), 1) << "a child outlived Chromium";
    close(fd);
  }
  browser_.reset();
  // The destructor removes the profile folder because Start made it; Close alone leaves it in
  // place.
  EXPECT_FALSE(std::filesystem::exists(profile));
}

}  // namespace
}  // namespace corvane
