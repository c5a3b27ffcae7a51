/*
 * Holds state shared by every tab and add-on object in the process, and hands each one an
 * environment bundle. The constructor takes the service endpoints, network and clock from the
 * first host and wires the usage statistics to the service context, site settings and that host's
 * stores. Environment and WebViewEnvironmentFor then combine these shared members with the parts
 * of whichever host is asking.
 */
#include "addons/vey_lumeno/vey_lumeno_process.h"

namespace corvane {

// Members initialize in declaration order: service_ and sites_ are built before statistics_, which
// takes both, so moving statistics_ above them in the class would hand it unbuilt members. Hosts
// that arrive later never change the service context.
VeyLumenoProcess::VeyLumenoProcess(IAddonHost& first_host,
                                   WindowRegistry& window_registry)
    : service_{first_host.network(), first_host.clock(),
               first_host.settings().service_host,
               first_host.settings().partner_host,
               first_host.settings().update_host},
      statistics_(service_, first_host.settings_store(), first_host.uuids(),
                  sites_.settings()),
      window_registry_(window_registry) {}

// The service, sites, screen, statistics, keystroke and toast slots and the window registry are
// the same for every host. Only the settings store, UUIDs, keys, desktop and hosted browsers come
// from host.
VeyLumenoEnvironment VeyLumenoProcess::Environment(IAddonHost& host) {
  return VeyLumenoEnvironment{service_,
                              sites_,
                              host.settings_store(),
                              host.uuids(),
                              host.crypto_keys(),
                              host.desktop(),
                              host.hosted_browsers(),
                              screen_,
                              statistics_,
                              keystroke_window_,
                              toast_entries_,
                              window_registry_};
}

// A narrower set than Environment: the view window parts plus the host's keys, settings store and
// UUIDs. It carries no statistics, sites or slots.
WebViewEnvironment VeyLumenoProcess::WebViewEnvironmentFor(IAddonHost& host) {
  return WebViewEnvironment{
      ViewWindowEnvironment{host.desktop(), host.hosted_browsers(), screen_,
                            service_},
      host.crypto_keys(), host.settings_store(), host.uuids()};
}

}  // namespace corvane
