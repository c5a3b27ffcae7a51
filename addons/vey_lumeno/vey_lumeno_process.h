// VeyLumenoProcess: the sign-in library's process-wide state, made once
// (under the module's lock) from the first host that sites an add-on
// object: the service context (that host's network, clock and host
// settings), the site table, the screen rectangle, the usage statistics,
// the keystroke window slot and the toast row slot. It lives until the
// library is unloaded. The toolbar button's window registry is a separate
// process-wide table (it is needed before any host is known).
//
// Environment() gives one add-on object its VeyLumenoEnvironment: the
// process-wide parts and the host's settings store, UUID source, keys,
// desktop and hosted browsers.
//
// Any thread (each part's own thread contract).
#ifndef ADDONS_VEY_LUMENO_VEY_LUMENO_PROCESS_H_
#define ADDONS_VEY_LUMENO_VEY_LUMENO_PROCESS_H_

#include "core/net/service_context.h"
#include "core/popup/monitor.h"
#include "platform/api/addon_host.h"
#include "signin/handle_window.h"
#include "signin/site_table.h"
#include "signin/toast_popup_host.h"
#include "signin/usage_statistics.h"
#include "signin/vey_lumeno_bho.h"
#include "signin/web_view_container.h"
#include "signin/window_registry.h"

namespace corvane {

class VeyLumenoProcess {
 public:
  VeyLumenoProcess(IAddonHost& first_host, WindowRegistry& window_registry);
  VeyLumenoProcess(const VeyLumenoProcess&) = delete;
  VeyLumenoProcess& operator=(const VeyLumenoProcess&) = delete;

  // The environment of an add-on object sited on host.
  VeyLumenoEnvironment Environment(IAddonHost& host);
  // The environment of a web view container made for host's tab.
  WebViewEnvironment WebViewEnvironmentFor(IAddonHost& host);

  // Waits for the statistics workers to end. The library's exports call
  // it when nothing holds the library any more, before the host unloads
  // it: a worker must not be joined from inside the unloading (the
  // loader's lock is held there, and a finishing thread may need it).
  void JoinWorkers() { statistics_.Drain(); }

  const ServiceContext& service() const { return service_; }
  SiteTable& sites() { return sites_; }

 private:
  ServiceContext service_;
  SiteTable sites_;
  ScreenRectangle screen_;
  UsageStatistics statistics_;
  HandleWindowSlot keystroke_window_;
  ToastEntrySlot toast_entries_;
  WindowRegistry& window_registry_;
};

}  // namespace corvane

#endif  // ADDONS_VEY_LUMENO_VEY_LUMENO_PROCESS_H_
