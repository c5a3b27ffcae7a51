/*
 * Fills a UUID with kernel randomness from getrandom, retrying after interruptions and short
 * reads, then sets the version-4 and RFC 4122 variant bits before copying it to the caller.
 */
#include "platform/linux/uuid_source/random_uuid_source.h"

#include <sys/random.h>

#include <cerrno>

namespace corvane {

bool RandomUuidSource::CreateUuid(Uuid* out) {
  Uuid uuid;
  size_t filled = 0;
  while (filled < uuid.bytes.size()) {
    ssize_t n =
        getrandom(uuid.bytes.data() + filled, uuid.bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<size_t>(n);
  }
  uuid.bytes[6] = static_cast<uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
  uuid.bytes[8] = static_cast<uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
  *out = uuid;
  return true;
}

}  // namespace corvane
