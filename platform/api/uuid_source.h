// UuidSource: makes random UUIDs (CoCreateGuid's place).
//
// Owned by the program and passed by reference to the logic; any thread.
#ifndef PLATFORM_API_UUID_SOURCE_H_
#define PLATFORM_API_UUID_SOURCE_H_

#include <array>
#include <cstdint>

namespace corvane {

// A UUID's 16 bytes in the order of its text form: bytes 0-3 are the first
// group of eight hexadecimal digits, and so on.
struct Uuid {
  std::array<uint8_t, 16> bytes{};
  friend bool operator==(const Uuid&, const Uuid&) = default;
};

class UuidSource {
 public:
  virtual ~UuidSource() = default;
  // Stores a new random (version 4, RFC 4122 variant) UUID in *out and
  // returns true; returns false, leaving *out unchanged, when no
  // randomness is to be had.
  virtual bool CreateUuid(Uuid* out) = 0;
};

}  // namespace corvane

#endif  // PLATFORM_API_UUID_SOURCE_H_
