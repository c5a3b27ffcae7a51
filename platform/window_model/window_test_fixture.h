// Shared fixture of the in-memory window tests: a virtual clock and loop, a
// desktop on them, and windows that log the messages they receive.
#ifndef PLATFORM_WINDOW_MODEL_WINDOW_TEST_FIXTURE_H_
#define PLATFORM_WINDOW_MODEL_WINDOW_TEST_FIXTURE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/window_model/memory_window_system.h"

namespace corvane {

class WindowTest : public ::testing::Test {
 protected:
  using Handler = std::function<std::optional<LRESULT>(const Message&)>;

  // One logged message: which window, what, and when.
  struct Logged {
    Hwnd hwnd;
    MessageId message;
    WPARAM wparam;
    LPARAM lparam;
    int64_t time;
  };

  // Creates a window that logs every message (except the ones in
  // ignored_) and then asks `handler`, if any.
  Hwnd MakeWindow(WindowParams params, Handler handler = nullptr) {
    params.proc = [this, handler](const Message& m) -> std::optional<LRESULT> {
      if (!ignored_.count(m.message)) {
        log_.push_back({m.hwnd, m.message, m.wparam, m.lparam, m.time});
      }
      if (handler) return handler(m);
      return std::nullopt;
    };
    return wm_.CreateWindow(std::move(params));
  }
  Hwnd MakeTopLevel(Rect rect = {100, 100, 400, 300}, uint32_t style = 0,
                    uint32_t ex_style = 0, Handler handler = nullptr) {
    WindowParams p;
    p.rect = rect;
    p.style = WS_POPUP | style;
    p.ex_style = ex_style;
    return MakeWindow(std::move(p), std::move(handler));
  }

  // Messages of one kind that `h` got, in order.
  std::vector<Logged> Of(Hwnd h, MessageId message) const {
    std::vector<Logged> out;
    for (const Logged& l : log_) {
      if (l.hwnd == h && l.message == message) out.push_back(l);
    }
    return out;
  }
  // The ids of the messages `h` got, in order.
  std::vector<MessageId> IdsOf(Hwnd h) const {
    std::vector<MessageId> out;
    for (const Logged& l : log_) {
      if (l.hwnd == h) out.push_back(l.message);
    }
    return out;
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  MemoryWindowManager& wm_ = desktop_.memory_windows();
  std::vector<Logged> log_;
  std::set<MessageId> ignored_;
};

}  // namespace corvane

#endif  // PLATFORM_WINDOW_MODEL_WINDOW_TEST_FIXTURE_H_
