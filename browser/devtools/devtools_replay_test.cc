/*
 * Tests reading and playing of replay streams, where each line is one JSON step: attach, an event
 * or reply on a session, detach, or mark. ParseReplay refuses an unusable line by its number. Play
 * parses the text and builds a DevToolsReplay on a virtual loop. Its on_attach hook puts each fake
 * session on that loop, subscribes to all of its events and sends Runtime.enable. seen_ then
 * records event methods and reply outcomes in the order the loop runs them.
 */
#include "browser/devtools/devtools_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"

namespace corvane {
namespace {

// The text is refused for an event whose params are an array, an "on" step with neither event nor
// reply, text that is not JSON, or an attach without a session; a note and a blank line are
// accepted. Line numbers count from 1 and include notes.
TEST(DevToolsReplayTest, UnusableLinesAreRefusedByNumber) {
  static const struct {
    const char* text;
    // An empty error means the text must parse; otherwise parsing must fail with exactly this
    // message.
    const char* error;  // empty: parsed
  } kCases[] = {
      {"// a note\n\n{\"mark\":\"m\"}\n", ""},
      {"{\"attach\":{\"session\":\"S\",\"target\":\"T\",\"type\":\"page\"}}\n"
       "{\"on\":\"S\",\"event\":\"E\",\"params\":[]}\n",
       "replay line 2 unusable"},
      {"{\"on\":\"S\"}\n", "replay line 1 unusable"},
      {"not json\n", "replay line 1 unusable"},
      {"{\"attach\":{\"target\":\"T\"}}\n", "replay line 1 unusable"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const bool parsed = ParseReplay(c.text, &error).has_value();
    EXPECT_EQ(parsed, std::string(c.error).empty());
    if (!parsed) EXPECT_EQ(error, c.error);
  }
}

class DevToolsReplayPlayTest : public ::testing::Test {
 protected:
  bool Play(const std::string& text, std::string* error) {
    std::optional<std::vector<ReplayStep>> steps = ParseReplay(text, error);
    if (!steps) return false;
    DevToolsReplay::Hooks hooks;
    // Setting the loop before subscribing and sending makes the session's events and the reply to
    // Runtime.enable all come as tasks on loop_, in stream order.
    hooks.on_attach = [this](const std::shared_ptr<FakeDevToolsSession>& s) {
      s->SetEventLoop(&loop_);
      s->Subscribe("", [this](const DevToolsEvent& event) {
        seen_.push_back(event.method);
      });
      // The code under test asks something at attach.
      s->Send(
          "Runtime.enable", Json::Value(), [this](const DevToolsReply& reply) {
            seen_.push_back(reply.ok() ? "enabled"
                                       : "failed: " + reply.error().message);
          });
    };
    // replay_ stays a member so a test can look at its sessions after the play ends.
    replay_ = std::make_unique<DevToolsReplay>(std::move(*steps), loop_,
                                               std::move(hooks));
    return replay_->PlayToEnd(error);
  }

  // clock_ is declared before loop_ because loop_ is constructed with it, and members are built in
  // declaration order.
  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  std::unique_ptr<DevToolsReplay> replay_;
  std::vector<std::string> seen_;
};

// The reply step answers the Runtime.enable sent at attach, so "enabled" lands between the two
// loading events.
TEST_F(DevToolsReplayPlayTest, EventsAndRepliesArriveInTheStreamsOrder) {
  std::string error;
  ASSERT_TRUE(Play(
      "{\"attach\":{\"session\":\"S\",\"target\":\"T\",\"type\":\"page\"}}\n"
      "{\"on\":\"S\",\"event\":\"Page.frameStartedLoading\",\"params\":{}}\n"
      "{\"on\":\"S\",\"reply\":\"Runtime.enable\"}\n"
      "{\"on\":\"S\",\"event\":\"Page.frameStoppedLoading\"}\n",
      &error))
      << error;
  EXPECT_EQ(seen_,
            (std::vector<std::string>{"Page.frameStartedLoading", "enabled",
                                      "Page.frameStoppedLoading"}));
}

// A stream that answers what the code never sent, or names a session that
// never attached, is not the code's conversation: the play stops there.
TEST_F(DevToolsReplayPlayTest, AStreamTheCodeDidNotAskForStopsThePlay) {
  // The first reply names a method never sent. The second Runtime.enable reply finds nothing held,
  // because the first used up the only one. Session X never attached.
  static const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"{\"attach\":{\"session\":\"S\",\"target\":\"T\",\"type\":\"page\"}}\n"
       "{\"on\":\"S\",\"reply\":\"Runtime.evaluate\",\"result\":{}}\n",
       "replay line 2: nothing sent to answer with Runtime.evaluate"},
      {"{\"attach\":{\"session\":\"S\",\"target\":\"T\",\"type\":\"page\"}}\n"
       "{\"on\":\"S\",\"reply\":\"Runtime.enable\"}\n"
       "{\"on\":\"S\",\"reply\":\"Runtime.enable\"}\n",
       "replay line 3: nothing sent to answer with Runtime.enable"},
      {"{\"on\":\"X\",\"event\":\"Page.frameStartedLoading\"}\n",
       "replay line 1: no session X"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(Play(c.text, &error));
    EXPECT_EQ(error, c.error);
  }
}

// Detaching with Runtime.enable still unanswered gives its callback kClosed, and a later Call on
// the closed session fails the same way.
TEST_F(DevToolsReplayPlayTest, ADetachedSessionFailsWhatWaitedForItsReply) {
  std::string error;
  ASSERT_TRUE(Play(
      "{\"attach\":{\"session\":\"S\",\"target\":\"T\",\"type\":\"page\"}}\n"
      "{\"detach\":\"S\"}\n",
      &error))
      << error;
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0], "failed: session closed");
  EXPECT_FALSE(replay_->session("S")->attached());
  EXPECT_EQ(replay_->session("S")
                ->Call("Page.enable", Json::Value(), 100)
                .error()
                .kind,
            DevToolsError::Kind::kClosed);
}

}  // namespace
}  // namespace corvane
