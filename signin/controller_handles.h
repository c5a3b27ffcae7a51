// ControllerHandles: the numbers that stand for live LoginFieldControllers
// where a controller crosses a script interface (`param` of Exec,
// PutAccountInfo and ShowWebViewer). A script holds only such a number,
// never an address, so a page cannot make the add-on touch memory of its
// choosing.
//
// One table per add-on object (owned by it); the document handler that
// owns a controller revokes the controller's handle before the controller
// goes away. Handles are positive, issued in increasing order and never
// reused, so a revoked (stale) or made-up number finds nothing.
// Tab thread only; no locking.
#ifndef SIGNIN_CONTROLLER_HANDLES_H_
#define SIGNIN_CONTROLLER_HANDLES_H_

#include <cstddef>
#include <cstdint>
#include <map>

namespace corvane {

class LoginFieldController;

// The wire form of a handle: a pointer-sized integer; 0 is no controller.
using ControllerHandle = intptr_t;
inline constexpr ControllerHandle kNoController = 0;

class ControllerHandles {
 public:
  ControllerHandles() = default;
  ControllerHandles(const ControllerHandles&) = delete;
  ControllerHandles& operator=(const ControllerHandles&) = delete;

  // The handle of controller, issuing one on first use (the same controller
  // keeps its handle until revoked). kNoController for null.
  ControllerHandle Issue(LoginFieldController* controller);
  // The live controller of handle; null for 0, unknown or revoked handles.
  LoginFieldController* Find(ControllerHandle handle) const;
  // Forgets controller's handle (nothing when it has none).
  void Revoke(const LoginFieldController* controller);

  size_t size() const { return by_handle_.size(); }

 private:
  ControllerHandle next_ = 1;
  std::map<ControllerHandle, LoginFieldController*> by_handle_;
  std::map<const LoginFieldController*, ControllerHandle> by_controller_;
};

}  // namespace corvane

#endif  // SIGNIN_CONTROLLER_HANDLES_H_
