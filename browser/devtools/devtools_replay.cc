/*
 * Reads replay text into ReplaySteps line by line and plays them on FakeDevToolsSessions kept by
 * session id. ParseReplay skips notes, turns every other line into a step through ParseStep, and
 * stops at the first line it cannot use. Play walks steps_ from next_, so each call resumes where
 * the previous one stopped, and it drains the loop after every played step. Attach steps create
 * and register sessions; every other session step looks up its session in sessions_ and fails when
 * that session is not there.
 */
#include "browser/devtools/devtools_replay.h"

#include <fstream>
#include <sstream>

#include "browser/devtools/json_read.h"

namespace corvane {
namespace {

std::optional<ReplayStep> ParseStep(const Json::Value& line) {
  if (!line.isObject()) return std::nullopt;
  ReplayStep step;
  // The forms are tried in order (attach, detach, mark, then the "on" forms), so a line holding
  // both "attach" and "event" is read as an attach.
  if (const Json::Value& attach = JsonField(line, "attach");
      attach.isObject()) {
    step.kind = ReplayStep::Kind::kAttach;
    step.session = JsonStringField(attach, "session");
    step.target = JsonStringField(attach, "target");
    step.type = JsonStringField(attach, "type");
    // Only the session is required; an attach may leave its target and type empty.
    if (step.session.empty()) return std::nullopt;
    return step;
  }
  if (std::optional<std::string> detach =
          JsonString(JsonField(line, "detach"))) {
    step.kind = ReplayStep::Kind::kDetach;
    step.session = *detach;
    return step;
  }
  if (std::optional<std::string> mark = JsonString(JsonField(line, "mark"))) {
    step.kind = ReplayStep::Kind::kMark;
    step.mark = *mark;
    return step;
  }
  step.session = JsonStringField(line, "on");
  if (step.session.empty()) return std::nullopt;
  if (std::optional<std::string> event = JsonString(JsonField(line, "event"))) {
    step.kind = ReplayStep::Kind::kEvent;
    step.method = *event;
    step.params = JsonField(line, "params");
    if (step.params.isNull()) step.params = Json::objectValue;
    // The event params may be absent or null (both become {}), but any other non-object rejects
    // the line.
    return step.params.isObject() ? std::optional(step) : std::nullopt;
  }
  std::optional<std::string> reply = JsonString(JsonField(line, "reply"));
  std::optional<std::string> answer = JsonString(JsonField(line, "answer"));
  if (reply || answer) {
    // When a line names both "reply" and "answer", it is read as a reply.
    step.kind = reply ? ReplayStep::Kind::kReply : ReplayStep::Kind::kAnswer;
    step.method = reply ? *reply : *answer;
    step.params = JsonField(line, "result");
    if (step.params.isNull()) step.params = Json::objectValue;
    step.error = JsonString(JsonField(line, "error"));
    return step;
  }
  return std::nullopt;
}

DevToolsReply ReplyOf(const ReplayStep& step) {
  if (!step.error) return DevToolsReply::Ok(step.params);
  DevToolsError failure;
  // A failed step keeps only its error text; the code is this fixed -32000 whatever the recording
  // held.
  failure.code = -32000;
  failure.message = *step.error;
  return DevToolsReply::Failed(failure);
}

}  // namespace

std::optional<std::vector<ReplayStep>> ParseReplay(std::string_view text,
                                                   std::string* error) {
  std::vector<ReplayStep> steps;
  // number counts every line, blank lines and notes included, so both the error and step.line name
  // the line as it appears in the file.
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // When the text ends with "\n", the remainder becomes empty and the loop ends without an extra
    // blank step.
    text = end == std::string_view::npos ? std::string_view()
                                         : text.substr(end + 1);
    ++number;
    // Trailing carriage returns and spaces are stripped, so CRLF text reads the same as LF text.
    // Leading spaces are kept, so an indented "//" is not treated as a note.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
      line.remove_suffix(1);
    }
    if (line.empty() || line.substr(0, 2) == "//") continue;
    std::optional<ReplayStep> step;
    if (std::optional<Json::Value> value = ParseJsonText(line)) {
      step = ParseStep(*value);
    }
    if (!step) {
      if (error) *error = "replay line " + std::to_string(number) + " unusable";
      return std::nullopt;
    }
    step->line = number;
    steps.push_back(std::move(*step));
  }
  return steps;
}

std::optional<std::vector<ReplayStep>> ReadReplayFile(const std::string& path,
                                                      std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::optional<std::vector<ReplayStep>> steps = ParseReplay(text.str(), error);
  if (!steps && error) *error = path + ": " + *error;
  return steps;
}

DevToolsReplay::DevToolsReplay(std::vector<ReplayStep> steps, MessageLoop& loop,
                               Hooks hooks)
    : steps_(std::move(steps)), loop_(loop), hooks_(std::move(hooks)) {}

bool DevToolsReplay::Play(const std::string& mark, std::string* error) {
  while (next_ < steps_.size()) {
    // next_ advances before the step is played, so a failed step or a reached mark is not replayed
    // by the next call.
    const ReplayStep& step = steps_[next_++];
    if (step.kind == ReplayStep::Kind::kMark) {
      // A mark never stops a play to the end, because an empty `mark` matches nothing; marks with
      // other names are passed over.
      if (!mark.empty() && step.mark == mark) return true;
      continue;
    }
    std::string why;
    if (!PlayStep(step, &why)) {
      if (error)
        *error = "replay line " + std::to_string(step.line) + ": " + why;
      return false;
    }
    // This repeats until RunPending returns false, so tasks posted by other tasks also run before
    // the next step.
    while (loop_.RunPending()) {
    }
  }
  // Looking for a missing mark consumes every remaining step before it fails.
  if (mark.empty()) return true;
  if (error) *error = "no mark " + mark + " ahead";
  return false;
}

bool DevToolsReplay::PlayStep(const ReplayStep& step, std::string* error) {
  if (step.kind == ReplayStep::Kind::kAttach) {
    auto session = std::make_shared<FakeDevToolsSession>(
        step.session, step.target, step.type);
    // Attaching the same id again replaces the earlier session in the map.
    sessions_[step.session] = session;
    if (hooks_.on_attach) hooks_.on_attach(session);
    return true;
  }
  std::shared_ptr<FakeDevToolsSession> session = this->session(step.session);
  if (!session) {
    *error = "no session " + step.session;
    return false;
  }
  switch (step.kind) {
    case ReplayStep::Kind::kDetach:
      // The detached session stays in sessions_, so later steps naming it still find it.
      session->Detach();
      if (hooks_.on_detach) hooks_.on_detach(session);
      return true;
    case ReplayStep::Kind::kEvent:
      session->Emit(step.method, step.params);
      return true;
    case ReplayStep::Kind::kAnswer:
      session->AnswerNext(step.method, ReplyOf(step));
      return true;
    case ReplayStep::Kind::kReply: {
      // Reply returns false when nothing sent with step.method is held on the session.
      if (!session->Reply(step.method, ReplyOf(step))) {
        *error = "nothing sent to answer with " + step.method;
        return false;
      }
      return true;
    }
    // kMark never gets here, because Play handles marks itself.
    default:
      return true;
  }
}

std::shared_ptr<FakeDevToolsSession> DevToolsReplay::session(
    const std::string& id) const {
  auto it = sessions_.find(id);
  return it != sessions_.end() ? it->second : nullptr;
}

}  // namespace corvane
