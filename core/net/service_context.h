// ServiceContext: what an add-on needs to reach the service — the network,
// the clock of its tick counts and the three host settings.
//
// Owned by the add-on library's module (one per process) and handed by
// reference to the code that fetches; it outlives every add-on object.
// Immutable after construction, so any thread may read it.
#ifndef CORE_NET_SERVICE_CONTEXT_H_
#define CORE_NET_SERVICE_CONTEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/text_convert.h"
#include "platform/api/clock.h"
#include "platform/api/network.h"

namespace corvane {

struct ServiceContext {
  Network& network;
  Clock& clock;
  // Base addresses "scheme://host[:port]", no trailing slash.
  std::string service_host;
  std::string partner_host;
  std::string update_host;

  // The service host's address of `path` ("/data/site/list.json").
  std::u16string ServiceUrl(std::u16string_view path) const {
    return ToWide(service_host) + std::u16string(path);
  }
  std::u16string PartnerUrl(std::u16string_view path) const {
    return ToWide(partner_host) + std::u16string(path);
  }
  // The 32-bit millisecond tick count (wraps about every 49.7 days).
  uint32_t TickCount() const { return static_cast<uint32_t>(clock.NowMs()); }
};

}  // namespace corvane

#endif  // CORE_NET_SERVICE_CONTEXT_H_
