// The connection against a scripted browser end: the test plays Chromium on
// two plain pipes, reading the commands and writing replies and events.
#include "browser/devtools/devtools_connection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "browser/devtools/message_framer.h"
#include "platform/linux/clock/real_clock.h"
#include "platform/linux/clock/real_message_loop.h"

namespace corvane {
namespace {

// This bounds every poll in the test, so a command that never arrives makes ReadCommand return
// null instead of hanging the test.
constexpr int kReadDeadlineMs = 10000;

Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // A parse failure is reported together with the text and returns the null value.
  EXPECT_TRUE(
      reader->parse(text.data(), text.data() + text.size(), &value, &errors))
      << text;
  return value;
}

class DevToolsConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int commands[2];
    int replies[2];
    // The connection gets the write end of commands and the read end of replies, while the test
    // keeps the opposite ends and plays the browser.
    ASSERT_EQ(pipe2(commands, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(replies, O_CLOEXEC), 0);
    command_in_ = commands[0];
    reply_out_ = replies[1];
    connection_ =
        std::make_unique<DevToolsConnection>(commands[1], replies[0], clock_);
  }
  void TearDown() override {
    // The connection is destroyed first, then the test's own ends. An end set to -1 was already
    // closed by a test (see TheEndOfThePipeClosesEverything).
    connection_.reset();
    if (command_in_ >= 0) close(command_in_);
    if (reply_out_ >= 0) close(reply_out_);
  }

  // The next command the connection wrote; null when none came in time.
  Json::Value ReadCommand() {
    for (;;) {
      // One read can carry several framed messages, or only part of one, so messages already cut
      // are handed out from queued_ before the next read.
      if (!queued_.empty()) {
        Json::Value next = Parse(queued_.front());
        queued_.erase(queued_.begin());
        return next;
      }
      pollfd entry = {command_in_, POLLIN, 0};
      // On a timeout, end of input or a read error, the result is the null value, and the caller's
      // field checks then fail instead of the test blocking.
      if (poll(&entry, 1, kReadDeadlineMs) <= 0) return Json::Value();
      char buffer[4096];
      const ssize_t n = read(command_in_, buffer, sizeof(buffer));
      if (n <= 0) return Json::Value();
      for (auto& m : framer_.Feed(std::string_view(buffer, n))) {
        queued_.push_back(std::move(m));
      }
    }
  }

  void WriteRaw(const std::string& bytes) {
    // A short write fails the test here; ASSERT in a void helper only returns from the helper.
    ASSERT_EQ(write(reply_out_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void WriteMessage(const std::string& json) { WriteRaw(FrameMessage(json)); }
  void Reply(int64_t id, const std::string& result_json) {
    // result_json is spliced in as raw text and must itself be valid JSON.
    WriteMessage("{\"id\":" + std::to_string(id) +
                 ",\"result\":" + result_json + "}");
  }
  void Attach(const std::string& session_id, const std::string& type,
              const std::string& parent_session = "") {
    // The target id is always "T-" plus the session id, and waitingForDebugger is true, so the
    // connection has a target to resume.
    std::string message =
        "{\"method\":\"Target.attachedToTarget\",\"params\":{\"sessionId\":\"" +
        session_id + "\",\"targetInfo\":{\"targetId\":\"T-" + session_id +
        "\",\"type\":\"" + type +
        "\",\"url\":\"about:blank\"},\"waitingForDebugger\":true}";
    // A parent puts the event on that parent's session. Example: Attach("W1", "worker", "S1")
    // sends targetId "T-W1" carrying sessionId "S1".
    if (!parent_session.empty()) {
      message += ",\"sessionId\":\"" + parent_session + "\"";
    }
    WriteMessage(message + "}");
  }

  RealClock clock_;
  std::unique_ptr<DevToolsConnection> connection_;
  int command_in_ = -1;
  int reply_out_ = -1;
  MessageFramer framer_;
  std::vector<std::string> queued_;
};

TEST_F(DevToolsConnectionTest, RepliesFindTheirCommandsInAnyOrderAndChunking) {
  auto browser = connection_->browser_session();
  auto first = std::async(std::launch::async,
                          [&] { return browser->Call("Browser.getVersion"); });
  // The first command is read before the second call starts, so a is known to be
  // Browser.getVersion.
  const Json::Value a = ReadCommand();
  auto second = std::async(std::launch::async, [&] {
    return browser->Call("Target.getTargets", Json::Value(Json::objectValue));
  });
  const Json::Value b = ReadCommand();
  EXPECT_EQ(a["method"], "Browser.getVersion");
  // A browser-session command has no sessionId, and params are left out when none are given but
  // sent when an object is passed.
  EXPECT_FALSE(a.isMember("sessionId"));
  EXPECT_FALSE(a.isMember("params"));
  EXPECT_EQ(b["method"], "Target.getTargets");
  EXPECT_TRUE(b["params"].isObject());
  EXPECT_NE(a["id"], b["id"]);

  // The second reply first, and both split across writes.
  const std::string both =
      FrameMessage("{\"id\":" + b["id"].asString() +
                   ",\"result\":{\"targetInfos\":[]}}") +
      FrameMessage("{\"id\":" + a["id"].asString() +
                   ",\"result\":{\"product\":\"Chrome/1.2\"}}");
  // Splitting the bytes at 5 and 35 cuts through the frames, so the connection must rebuild the
  // messages across reads, then match each reply by id even though b's comes first.
  WriteRaw(both.substr(0, 5));
  WriteRaw(both.substr(5, 30));
  WriteRaw(both.substr(35));
  const DevToolsReply version = first.get();
  const DevToolsReply targets = second.get();
  ASSERT_TRUE(version.ok());
  EXPECT_EQ(version.result()["product"], "Chrome/1.2");
  ASSERT_TRUE(targets.ok());
  EXPECT_TRUE(targets.result()["targetInfos"].isArray());
}

TEST_F(DevToolsConnectionTest, ErrorsTimeoutsAndUnreadableReplies) {
  auto browser = connection_->browser_session();
  {
    auto call = std::async(std::launch::async,
                           [&] { return browser->Call("No.such"); });
    const Json::Value command = ReadCommand();
    // An "error" object makes the call fail as kProtocol and carries its code and message.
    WriteMessage("{\"id\":" + command["id"].asString() +
                 ",\"error\":{\"code\":-32601,\"message\":\"'No.such' "
                 "wasn't found\"}}");
    const DevToolsReply reply = call.get();
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().kind, DevToolsError::Kind::kProtocol);
    EXPECT_EQ(reply.error().code, -32601);
    EXPECT_NE(reply.error().ToString().find("wasn't found"), std::string::npos);
  }
  {
    // No reply is written, so the 20 passed as the last argument runs out and the call returns
    // kTimeout without a helper thread.
    const DevToolsReply reply = browser->Call("Slow.call", {}, 20);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().kind, DevToolsError::Kind::kTimeout);
    // Its late reply is dropped; the next call gets its own.
    const Json::Value late = ReadCommand();
    // The late reply is written after the timeout, and the later blocks check that their calls
    // still get their own replies.
    Reply(late["id"].asInt64(), "{\"late\":true}");
  }
  {
    auto call = std::async(std::launch::async,
                           [&] { return browser->Call("Bad.text"); });
    const Json::Value command = ReadCommand();
    // A lone surrogate escape jsoncpp refuses.
    WriteMessage("{\"id\":" + command["id"].asString() +
                 ",\"result\":{\"value\":\"\\ud800\"}}");
    const DevToolsReply reply = call.get();
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().kind, DevToolsError::Kind::kProtocol);
  }
  {
    auto call = std::async(std::launch::async,
                           [&] { return browser->Call("Fine.call"); });
    const Json::Value command = ReadCommand();
    // After a protocol error, a timeout and an unreadable reply, a plain call still works.
    Reply(command["id"].asInt64(), "{\"n\":7}");
    const DevToolsReply reply = call.get();
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.result()["n"], 7);
  }
}

// A message whose members have other types than the protocol's costs that
// message only (each of these once ended the host: jsoncpp threw on the
// reader thread). The first is logged; a reply among them fails its command.
TEST_F(DevToolsConnectionTest, MalformedMessagesAreDroppedAndTheReaderGoesOn) {
  static const struct {
    const char* json;
    // The true entries raise unusable_messages; the false entries are ignored without a count,
    // such as a detach with no text sessionId or an object with no method.
    bool counted;  // dropped as unusable (else quietly of no use)
  } kEvents[] = {
      {"{\"method\":{}}", true},
      {"{\"method\":[\"Page.x\"]}", true},
      {"{\"method\":\"Page.x\",\"sessionId\":5}", true},
      {"{\"method\":\"Page.x\",\"params\":[1]}", true},
      {"{\"id\":\"7\",\"result\":{}}", true},
      {"{\"id\":-3,\"result\":{}}", true},
      {"{\"id\":1.5,\"result\":{}}", true},
      {"{\"id\":18446744073709551615,\"result\":{}}", true},
      {"[1,2]", true},
      {"\"text\"", true},
      {"not json", true},
      {"{\"method\":\"Target.attachedToTarget\",\"params\":{\"sessionId\":{}}}",
       true},
      {"{\"method\":\"Target.attachedToTarget\",\"params\":{\"sessionId\":"
       "\"B1\",\"targetInfo\":\"x\"}}",
       true},
      {"{\"method\":\"Target.attachedToTarget\",\"params\":{\"sessionId\":"
       "\"B2\",\"targetInfo\":{\"targetId\":\"T-B2\",\"type\":7}}}",
       true},
      {"{\"method\":\"Target.attachedToTarget\",\"params\":{\"sessionId\":"
       "\"B3\",\"targetInfo\":{\"targetId\":\"T-B3\"},"
       "\"waitingForDebugger\":\"yes\"}}",
       true},
      {"{\"method\":\"Target.detachedFromTarget\",\"params\":{\"sessionId\":"
       "[]}}",
       false},
      {"{\"params\":{}}", false},
  };
  // Each of these replies names a waiting command, so besides being counted it must fail that
  // command with an "unusable reply" message.
  static const char* const kReplies[] = {
      "\"error\":\"x\"",
      "\"error\":{\"code\":\"x\",\"message\":\"m\"}",
      "\"error\":{\"code\":1e40}",
      "\"error\":{\"message\":5}",
      "\"result\":[]",
      "\"result\":\"s\"",
  };
  auto browser = connection_->browser_session();
  // Stderr is captured before anything is written, so the log check below sees every message.
  testing::internal::CaptureStderr();
  uint64_t counted = 0;
  for (const auto& c : kEvents) {
    WriteMessage(c.json);
    // Events are only written and never awaited; the good reply at the end shows that the reader
    // has got past all of them.
    counted += c.counted;
  }
  for (const char* members : kReplies) {
    // Each odd reply is sent to its own call, matched by the id read back from the command.
    auto call = std::async(std::launch::async,
                           [&] { return browser->Call("Odd.reply"); });
    const Json::Value command = ReadCommand();
    WriteMessage("{\"id\":" + command["id"].asString() + "," + members + "}");
    const DevToolsReply reply = call.get();
    ASSERT_FALSE(reply.ok()) << members;
    EXPECT_EQ(reply.error().kind, DevToolsError::Kind::kProtocol) << members;
    EXPECT_NE(reply.error().message.find("unusable reply"), std::string::npos)
        << members;
    ++counted;
  }
  // The reader goes on: a good reply after them all still finds its command.
  auto call = std::async(std::launch::async,
                         [&] { return browser->Call("Fine.call"); });
  const Json::Value command = ReadCommand();
  Reply(command["id"].asInt64(), "{\"n\":7}");
  const DevToolsReply reply = call.get();
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply.result()["n"], 7);
  // This covers every true event plus every odd reply.
  EXPECT_EQ(connection_->unusable_messages(), counted);
  EXPECT_FALSE(connection_->closed());
  for (const char* target : {"T-B1", "T-B2", "T-B3"}) {
    // The attach events with bad member types must not register their targets.
    EXPECT_EQ(connection_->FindTarget(target), nullptr) << target;
  }
  // Logged once, naming the first.
  EXPECT_NE(log.find("\"method\" is not a text"), std::string::npos) << log;
  // find equal to rfind means "corvane:" appears at most once, so only the first problem is
  // logged.
  EXPECT_EQ(log.find("corvane:"), log.rfind("corvane:")) << log;
}

TEST_F(DevToolsConnectionTest, AttachSetsUpThenResumesTheTarget) {
  std::promise<std::string> handler_call;
  connection_->SetAttachHandler(
      [&](const std::shared_ptr<DevToolsSession>& session,
          const Json::Value& info,
          const std::shared_ptr<DevToolsSession>& parent) {
        // The handler also runs for the worker below, whose parent is S1's session.
        if (info["type"] != "page") {
          EXPECT_EQ(parent->session_id(), "S1");
          return;
        }
        EXPECT_EQ(parent->target_type(), "browser");
        EXPECT_EQ(info["url"], "about:blank");
        // Send with no callback does not wait for a reply and goes out from inside the handler.
        session->Send("Page.enable", Json::Value(), nullptr);
        // A blocking call here would wait for this very thread.
        const DevToolsReply refused = session->Call("Page.getFrameTree");
        // A refused Call fails with an error whose text contains "wrong thread" instead of
        // blocking.
        handler_call.set_value(refused.ok() ? "ok"
                                            : refused.error().ToString());
      });
  Attach("S1", "page");
  EXPECT_NE(handler_call.get_future().get().find("wrong thread"),
            std::string::npos);
  // The order tested is auto-attach first, then what the handler sent, then the resume last.
  const Json::Value auto_attach = ReadCommand();
  const Json::Value enable = ReadCommand();
  const Json::Value resume = ReadCommand();
  EXPECT_EQ(auto_attach["method"], "Target.setAutoAttach");
  EXPECT_EQ(auto_attach["sessionId"], "S1");
  EXPECT_EQ(auto_attach["params"]["flatten"], true);
  EXPECT_EQ(auto_attach["params"]["waitForDebuggerOnStart"], true);
  EXPECT_EQ(enable["method"], "Page.enable");
  EXPECT_EQ(enable["sessionId"], "S1");
  EXPECT_EQ(resume["method"], "Runtime.runIfWaitingForDebugger");
  EXPECT_EQ(resume["sessionId"], "S1");

  auto page = connection_->FindTarget("T-S1");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->session_id(), "S1");
  EXPECT_EQ(page->target_type(), "page");

  // A worker gets no auto-attach of its own, only the resume.
  Attach("W1", "worker", "S1");
  const Json::Value worker_resume = ReadCommand();
  EXPECT_EQ(worker_resume["method"], "Runtime.runIfWaitingForDebugger");
  EXPECT_EQ(worker_resume["sessionId"], "W1");
}

TEST_F(DevToolsConnectionTest, EventsReachTheirSessionOnItsLoopBeforeTheReply) {
  RealClock clock;
  RealMessageLoop loop(clock);
  Attach("S1", "page");
  // This blocks until T-S1 is registered, or until the deadline, when it returns null.
  auto page = connection_->WaitForTarget("T-S1", kReadDeadlineMs);
  ASSERT_NE(page, nullptr);
  // These two commands are drained so the next ReadCommand returns the evaluate.
  for (int i = 0; i < 2; ++i) ReadCommand();  // auto-attach, resume
  page->SetEventLoop(&loop);
  std::vector<std::string> seen;
  page->Subscribe("Runtime.bindingCalled", [&](const DevToolsEvent& event) {
    seen.push_back("binding " + event.params["payload"].asString());
  });
  // An empty method subscribes to every event of the session; the returned handle is kept for
  // Unsubscribe.
  const auto dropped = page->Subscribe("", [&](const DevToolsEvent& event) {
    seen.push_back("any " + event.method);
  });
  auto browser_events = 0;
  // The events carry sessionId S1, so this browser-session subscription must see none of them.
  connection_->browser_session()->Subscribe(
      "Runtime.bindingCalled", [&](const DevToolsEvent&) { ++browser_events; });

  auto call = std::async(std::launch::async,
                         [&] { return page->Call("Runtime.evaluate"); });
  const Json::Value command = ReadCommand();
  EXPECT_EQ(command["sessionId"], "S1");
  // Both events are written before the reply, so they have been read by the time call.get()
  // returns.
  WriteMessage(
      "{\"method\":\"Runtime.bindingCalled\",\"params\":{\"payload\":\"1\"},"
      "\"sessionId\":\"S1\"}");
  WriteMessage(
      "{\"method\":\"Runtime.bindingCalled\",\"params\":{\"payload\":\"2\"},"
      "\"sessionId\":\"S1\"}");
  Reply(command["id"].asInt64(), "{}");
  ASSERT_TRUE(call.get().ok());
  // Nothing ran on the reader thread; both events wait on the loop, and the
  // catch-all subscription is gone before they run.
  EXPECT_TRUE(seen.empty());
  // Removing the catch-all after queuing but before running shows that subscriptions are checked
  // when the loop runs the events, not when they are read.
  page->Unsubscribe(dropped);
  EXPECT_TRUE(loop.RunPending());
  EXPECT_EQ(seen, (std::vector<std::string>{"binding 1", "binding 2"}));
  EXPECT_EQ(browser_events, 0);
  page->SetEventLoop(nullptr);  // before the loop goes
}

TEST_F(DevToolsConnectionTest, SendCallbacksRunOnTheLoopInOrder) {
  RealClock clock;
  RealMessageLoop loop(clock);
  auto browser = connection_->browser_session();
  browser->SetEventLoop(&loop);
  std::vector<std::string> seen;
  browser->Send("A.a", Json::Value(), [&](const DevToolsReply& reply) {
    seen.push_back("a " + reply.result()["v"].asString());
  });
  browser->Send("B.b", Json::Value(), [&](const DevToolsReply& reply) {
    seen.push_back("b " + reply.result()["v"].asString());
  });
  const Json::Value a = ReadCommand();
  const Json::Value b = ReadCommand();
  // Ids rise in the order of Send.
  EXPECT_LT(a["id"].asInt64(), b["id"].asInt64());
  // The replies come in reverse order, and the callbacks run in reply order, "b 2" before "a 1",
  // not in send order.
  Reply(b["id"].asInt64(), "{\"v\":\"2\"}");
  Reply(a["id"].asInt64(), "{\"v\":\"1\"}");
  ASSERT_TRUE(loop.RunUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"b 2", "a 1"}));
  browser->SetEventLoop(nullptr);  // before the loop goes
}

TEST_F(DevToolsConnectionTest, DetachClosesTheSessionAndFailsItsCommands) {
  std::promise<std::string> detached;
  connection_->SetDetachHandler(
      [&](const std::shared_ptr<DevToolsSession>& session) {
        detached.set_value(session->session_id());
      });
  Attach("S1", "iframe");
  auto frame = connection_->WaitForTarget("T-S1", kReadDeadlineMs);
  ASSERT_NE(frame, nullptr);
  for (int i = 0; i < 2; ++i) ReadCommand();
  auto call = std::async(std::launch::async,
                         [&] { return frame->Call("Runtime.evaluate"); });
  ReadCommand();
  // The detach event carries no top-level sessionId, so it arrives on the browser session and
  // names S1 in its params.
  WriteMessage(
      "{\"method\":\"Target.detachedFromTarget\",\"params\":{\"sessionId\":"
      "\"S1\",\"targetId\":\"T-S1\"}}");
  // The pending evaluate fails as kClosed instead of waiting for a reply.
  const DevToolsReply reply = call.get();
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().kind, DevToolsError::Kind::kClosed);
  EXPECT_EQ(detached.get_future().get(), "S1");
  EXPECT_FALSE(frame->attached());
  EXPECT_EQ(connection_->FindTarget("T-S1"), nullptr);
  // A call made after the detach fails as kClosed at once.
  EXPECT_EQ(frame->Call("Runtime.evaluate").error().kind,
            DevToolsError::Kind::kClosed);
}

TEST_F(DevToolsConnectionTest, TheEndOfThePipeClosesEverything) {
  auto browser = connection_->browser_session();
  auto call = std::async(std::launch::async,
                         [&] { return browser->Call("Browser.getVersion"); });
  ReadCommand();
  // Closing the test's write end gives the connection end of input on its reply pipe; -1 stops
  // TearDown from closing it again.
  close(reply_out_);
  reply_out_ = -1;
  const DevToolsReply reply = call.get();
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().kind, DevToolsError::Kind::kClosed);
  // This waits for the connection to finish closing before closed() and attached() are checked.
  connection_->WaitUntilClosed();
  EXPECT_TRUE(connection_->closed());
  EXPECT_FALSE(browser->attached());
  EXPECT_EQ(browser->Call("Browser.getVersion").error().kind,
            DevToolsError::Kind::kClosed);
}

TEST_F(DevToolsConnectionTest, CloseEndsTheCommandPipe) {
  connection_->Close();
  char byte;
  pollfd entry = {command_in_, POLLIN, 0};
  // poll reports the read end ready once the write end is closed, and read then returns 0 bytes.
  ASSERT_EQ(poll(&entry, 1, kReadDeadlineMs), 1);
  EXPECT_EQ(read(command_in_, &byte, 1), 0);  // end of input for the browser
  // Once closed, calls fail as kClosed without waiting for a reply.
  EXPECT_EQ(connection_->browser_session()->Call("X.y").error().kind,
            DevToolsError::Kind::kClosed);
}

}  // namespace
}  // namespace corvane
