// RandomUuidSource: version-4 UUIDs from the kernel's random source
// (getrandom). Stateless; any thread.
#ifndef PLATFORM_LINUX_UUID_SOURCE_RANDOM_UUID_SOURCE_H_
#define PLATFORM_LINUX_UUID_SOURCE_RANDOM_UUID_SOURCE_H_

#include "platform/api/uuid_source.h"

namespace corvane {

class RandomUuidSource : public UuidSource {
 public:
  // Fails only when the kernel refuses randomness (no getrandom, or the
  // call fails for a reason other than an interruption).
  bool CreateUuid(Uuid* out) override;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_UUID_SOURCE_RANDOM_UUID_SOURCE_H_
