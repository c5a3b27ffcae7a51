// The demo sites' listener logic: serves the fictional sites' pages by the
// request's host name (or, reached directly, by a first path segment that
// names the host), the shared recorder script at every host, an index of
// the sites, and "/echo", which shows the fields a form posted.
//
// Stateless apart from the read-only file table; any thread may call.
#ifndef SERVICE_DEMO_SITES_H_
#define SERVICE_DEMO_SITES_H_

#include "service/service_handlers.h"

namespace corvane {

// The files are keyed "/<host>/<path>" and "/common/<path>".
ServiceReply HandleDemoRequest(const StaticFiles& files,
                               const ServiceRequest& request);

// Replaces & < > " ' by their character references.
std::string HtmlEscape(std::string_view text);

}  // namespace corvane

#endif  // SERVICE_DEMO_SITES_H_
