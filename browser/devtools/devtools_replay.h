// DevToolsReplay: plays a recorded DevTools protocol stream on fake
// sessions (FakeDevToolsSession), so what drives the sessions (the page
// model's tab) runs through a browser's exact sequence of events without a
// browser.
//
// A replay is JSON lines, one step each:
//   {"attach":{"session":"S","target":"T","type":"page"}}  a target attached
//   {"detach":"S"}                                 the target's session ended
//   {"on":"S","event":"Page.frameNavigated","params":{...}}        an event
//   {"on":"S","reply":"Runtime.enable","result":{}}   answers the oldest
//   {"on":"S","reply":"Runtime.evaluate","error":"No such context"}  Send
//                                   of that method still held on S
//   {"on":"S","answer":"Runtime.callFunctionOn","result":{...}}  what the
//                                   next Call of that method on S answers
//   {"mark":"committed"}             a point the test can play up to
// Blank lines and lines starting with "//" are notes. The page tests write
// such streams from a real Chromium (CORVANE_DEVTOOLS_RECORD).
//
// Play runs the loop's pending tasks after every step, as a tab that pumps
// between the browser's messages. A reply with nothing held, or a step
// naming a session not attached, stops the play with an error: the code
// under test did not send what the browser answered.
//
// Threads: the loop's thread only. The replay owns its sessions (shared
// with the code under test); `loop` must outlive it.
#ifndef BROWSER_DEVTOOLS_DEVTOOLS_REPLAY_H_
#define BROWSER_DEVTOOLS_DEVTOOLS_REPLAY_H_

#include <json/json.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/devtools/fake_devtools_session.h"
#include "platform/api/message_loop.h"

namespace corvane {

struct ReplayStep {
  enum class Kind { kAttach, kDetach, kEvent, kReply, kAnswer, kMark };
  Kind kind = Kind::kEvent;
  int line = 0;
  std::string session;               // attach, detach, event, reply
  std::string target;                // attach
  std::string type;                  // attach
  std::string method;                // event, reply, answer
  std::string mark;                  // mark
  Json::Value params;                // event params, reply and answer result
  std::optional<std::string> error;  // a reply or answer that failed
};

// The steps of a replay's text; nullopt (with `error` naming the line) when
// a line is not one of the forms above.
std::optional<std::vector<ReplayStep>> ParseReplay(std::string_view text,
                                                   std::string* error);
// The same from a file.
std::optional<std::vector<ReplayStep>> ReadReplayFile(const std::string& path,
                                                      std::string* error);

class DevToolsReplay {
 public:
  struct Hooks {
    // A session was attached (before any of its events).
    std::function<void(const std::shared_ptr<FakeDevToolsSession>&)> on_attach;
    // A session ended (after it was closed).
    std::function<void(const std::shared_ptr<FakeDevToolsSession>&)> on_detach;
  };

  DevToolsReplay(std::vector<ReplayStep> steps, MessageLoop& loop, Hooks hooks);

  // Plays the steps not played yet up to the mark `mark` (to the end when
  // empty). False with `error` set when a step could not be played, or the
  // mark is not ahead.
  bool Play(const std::string& mark, std::string* error);
  bool PlayToEnd(std::string* error) { return Play("", error); }

  // A session attached by the replay; null when none by that id.
  std::shared_ptr<FakeDevToolsSession> session(const std::string& id) const;

 private:
  bool PlayStep(const ReplayStep& step, std::string* error);

  std::vector<ReplayStep> steps_;
  size_t next_ = 0;
  MessageLoop& loop_;
  Hooks hooks_;
  std::map<std::string, std::shared_ptr<FakeDevToolsSession>> sessions_;
};

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_DEVTOOLS_REPLAY_H_
