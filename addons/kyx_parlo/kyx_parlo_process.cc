/*
 * Builds the process-wide state from the first siting host and joins it, for each add-on object,
 * with that object's own host services and a popup state kept per thread.
 */
#include "addons/kyx_parlo/kyx_parlo_process.h"

namespace corvane {

KyxParloProcess::KyxParloProcess(IAddonHost& first_host)
    : service_{first_host.network(), first_host.clock(),
               first_host.settings().service_host,
               first_host.settings().partner_host,
               first_host.settings().update_host},
      catalogue_(service_) {}

KyxParloEnvironment KyxParloProcess::Environment(IAddonHost& host) {
  return KyxParloEnvironment{
      service_,
      catalogue_,
      field_lists_,
      host.settings_store(),
      host.uuids(),
      host.tab_loop(),
      host.crypto_keys(),
      PopupEnvironment{host.desktop(), host.hosted_browsers(), PopupState(),
                       screen_}};
}

PopupModuleState& KyxParloProcess::PopupState() {
  MutexLock lock(mutex_);
  // operator[] inserts an empty slot for a thread not seen before; map nodes never move, so the
  // returned reference stays valid after the lock is released.
  std::unique_ptr<PopupModuleState>& state =
      popup_states_[std::this_thread::get_id()];
  if (!state) state = std::make_unique<PopupModuleState>();
  return *state;
}

}  // namespace corvane
