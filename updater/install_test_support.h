// Test stand-ins for the dialog's status line and the thread's pauses,
// shared by the installation tests.
#ifndef UPDATER_INSTALL_TEST_SUPPORT_H_
#define UPDATER_INSTALL_TEST_SUPPORT_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/text/text_convert.h"
#include "updater/install_view.h"
#include "updater/sleeper.h"

namespace corvane {

// Records what the status line shows. Text(n) is "[n]".
class RecordingView : public InstallView {
 public:
  struct Status {
    std::string text;  // UTF-8
    int position;      // -1 for SetStatusText
    bool operator==(const Status&) const = default;
  };

  std::u16string Text(int n) override {
    return ToWide("[" + std::to_string(n) + "]");
  }
  void SetStatusText(const std::u16string& text) override {
    shown.push_back({ToUtf8(text), -1});
  }
  void SetStatus(const std::u16string& text, int position) override {
    shown.push_back({ToUtf8(text), position});
  }

  std::vector<Status> shown;
};

// Takes no time; records each pause and runs the action registered for
// the n-th pause (1-based) after it, as if something happened meanwhile.
class FakeSleeper : public Sleeper {
 public:
  void SleepMs(int64_t ms) override {
    pauses.push_back(ms);
    auto it = on_pause.find(static_cast<int>(pauses.size()));
    if (it != on_pause.end()) it->second();
  }

  std::vector<int64_t> pauses;
  std::map<int, std::function<void()>> on_pause;
};

}  // namespace corvane

#endif  // UPDATER_INSTALL_TEST_SUPPORT_H_
