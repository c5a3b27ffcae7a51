// A banner page: fetched (the first byte picks a cached or a fresh icon
// type), decoded from UTF-8 and parsed as the markup put into the page.
#include <string>

#include "core/net/service_context.h"
#include "core/text/text_convert.h"
#include "formfill/channel_list.h"
#include "fuzz/fuzz_target.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/page/html_parser.h"

CORVANE_FUZZ_TARGET(banner_page) {
  using namespace corvane;
  if (size == 0) return 0;
  static VirtualClock clock;
  MemoryNetwork network;
  const std::string host = "https://service.example.com";
  ServiceContext service{network, clock, host, host, host};
  const int32_t icon_type = data[0] % 2 == 0 ? 120 : 10000 + data[0];
  network.SetBody(ToUtf8(BannerUrl(service, icon_type)),
                  std::string(FuzzText(data + 1, size - 1)));
  const std::string banner = FetchBanner(service, icon_type);
  const std::u16string markup = Utf8ToWide(banner);
  ParseHtmlFragment(ToUtf8(markup), u"body");
  return 0;
}
