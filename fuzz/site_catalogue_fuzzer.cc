// The form-fill catalogue as the service delivers it: parts are the site
// list (JSON), the channel list (text), a page address, and a site code
// whose channel line becomes a one-field field list.
#include <string>

#include "core/net/service_context.h"
#include "core/text/text_convert.h"
#include "formfill/channel_list.h"
#include "formfill/site_catalogue.h"
#include "fuzz/fuzz_parts.h"
#include "fuzz/fuzz_target.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/network/memory_network.h"

CORVANE_FUZZ_TARGET(site_catalogue) {
  using namespace corvane;
  const auto parts = FuzzParts<4>(data, size);
  static VirtualClock clock;
  MemoryNetwork network;
  const std::string host = "https://service.example.com";
  network.SetBody(host + "/data/site/list.json", std::string(parts[0]));
  network.SetBody(host + ToUtf8(kChannelListPath), std::string(parts[1]));
  ServiceContext service{network, clock, host, host, host};
  SiteCatalogue catalogue(service);
  catalogue.FindSiteEntriesForAddress(Utf8ToWide(parts[2]));
  const std::string line =
      FindChannelLine(Utf8ToWide(parts[3]), std::string_view(parts[1]));
  ParseChannelFieldLine(line, 0);
  return 0;
}
