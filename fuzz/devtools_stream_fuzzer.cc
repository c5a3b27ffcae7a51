// The DevTools pipe's byte stream: cut into reads (the first byte sets
// their length), framed into messages, each read as the connection's
// reader reads it, an attach event's params too.
#include <algorithm>

#include "browser/devtools/devtools_message.h"
#include "browser/devtools/message_framer.h"
#include "fuzz/fuzz_target.h"

CORVANE_FUZZ_TARGET(devtools_stream) {
  using namespace corvane;
  if (size == 0) return 0;
  const size_t chunk = 1 + data[0] % 64;
  MessageFramer framer;
  for (size_t at = 1; at < size; at += chunk) {
    const size_t n = std::min(chunk, size - at);
    for (const std::string& text : framer.Feed(FuzzText(data + at, n))) {
      DevToolsIncoming message = ReadDevToolsMessage(text);
      if (message.kind != DevToolsIncoming::Kind::kEvent) continue;
      AttachedTarget target;
      std::string problem;
      ReadAttachedTarget(message.event.params, &target, &problem);
      DetachedSessionId(message.event.params);
    }
  }
  return 0;
}
