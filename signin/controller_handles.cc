/*
 * Keeps two maps in step, handle to controller and controller to handle. Issue can thus return a
 * controller's existing handle, and Revoke can find its entry without a scan.
 */
#include "signin/controller_handles.h"

namespace corvane {

ControllerHandle ControllerHandles::Issue(LoginFieldController* controller) {
  if (!controller) return kNoController;
  auto known = by_controller_.find(controller);
  if (known != by_controller_.end()) return known->second;
  // next_ only grows, so a revoked number is never issued again.
  ControllerHandle handle = next_++;
  by_handle_.emplace(handle, controller);
  by_controller_.emplace(controller, handle);
  return handle;
}

LoginFieldController* ControllerHandles::Find(ControllerHandle handle) const {
  if (handle == kNoController) return nullptr;
  auto it = by_handle_.find(handle);
  return it == by_handle_.end() ? nullptr : it->second;
}

void ControllerHandles::Revoke(const LoginFieldController* controller) {
  auto it = by_controller_.find(controller);
  if (it == by_controller_.end()) return;
  by_handle_.erase(it->second);
  by_controller_.erase(it);
}

}  // namespace corvane
