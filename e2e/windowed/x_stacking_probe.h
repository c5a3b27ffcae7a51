// XStackingProbe: what the X server says about the top-level windows of
// the test's display — their stacking order, titles and which has the
// keyboard focus — through a connection of its own; waits on X events
// (windows restacked, mapped, retitled, focus changes), not by polling.
//
// Owned by one test and used on its thread only.
#ifndef E2E_WINDOWED_X_STACKING_PROBE_H_
#define E2E_WINDOWED_X_STACKING_PROBE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/update/child_process.h"

namespace corvane {

class XStackingProbe {
 public:
  using WindowId = unsigned long;

  XStackingProbe();
  ~XStackingProbe();
  XStackingProbe(const XStackingProbe&) = delete;
  XStackingProbe& operator=(const XStackingProbe&) = delete;

  // False when $DISPLAY cannot be opened.
  bool ok() const;

  // The viewable top-level windows, bottom first.
  std::vector<WindowId> Stacking();
  // The title (_NET_WM_NAME, else WM_NAME) of a window.
  std::string Title(WindowId window);
  // The top-level window with the keyboard focus; 0 when none.
  WindowId Focused();
  // The first viewable top-level window whose title contains `part`; 0
  // when none.
  WindowId FindByTitle(const std::string& part);

  // Waits until `done` holds, asking again after every change of the
  // top-level windows; false at the deadline.
  bool WaitFor(const std::function<bool()>& done, Deadline deadline);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace corvane

#endif  // E2E_WINDOWED_X_STACKING_PROBE_H_
