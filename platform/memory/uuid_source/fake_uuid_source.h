// FakeUuidSource: deterministic UUIDs for tests. The n-th UUID made (from
// 1) has byte 0 set to `first_byte`, the version-4 and variant bits set,
// the last four bytes holding n big-endian and every other byte zero: the
// first one made is "ab000000-0000-4000-8000-000000000001" as a client id.
// It can be told to fail, as UUID creation can on the platform.
//
// Owned by the test; any thread (the counter is atomic).
#ifndef PLATFORM_MEMORY_UUID_SOURCE_FAKE_UUID_SOURCE_H_
#define PLATFORM_MEMORY_UUID_SOURCE_FAKE_UUID_SOURCE_H_

#include <atomic>
#include <cstdint>

#include "platform/api/uuid_source.h"

namespace corvane {

class FakeUuidSource : public UuidSource {
 public:
  // `first_byte` fills byte 0, so tests can make UUIDs with letters.
  explicit FakeUuidSource(uint8_t first_byte = 0xAB) : first_(first_byte) {}

  bool CreateUuid(Uuid* out) override {
    if (fail_.load()) return false;
    uint32_t n = ++made_;
    Uuid uuid;
    uuid.bytes[0] = first_;
    uuid.bytes[6] = 0x40;
    uuid.bytes[8] = 0x80;
    uuid.bytes[12] = static_cast<uint8_t>(n >> 24);
    uuid.bytes[13] = static_cast<uint8_t>(n >> 16);
    uuid.bytes[14] = static_cast<uint8_t>(n >> 8);
    uuid.bytes[15] = static_cast<uint8_t>(n);
    *out = uuid;
    return true;
  }

  void set_fail(bool fail) { fail_.store(fail); }
  // How many UUIDs were made.
  uint32_t made() const { return made_.load(); }

 private:
  const uint8_t first_;
  std::atomic<bool> fail_{false};
  std::atomic<uint32_t> made_{0};
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_UUID_SOURCE_FAKE_UUID_SOURCE_H_
