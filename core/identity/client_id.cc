/*
 * Makes client ids: UUID bytes are packed into a Guid, rendered as braced text, stripped of the
 * braces and lower-cased. NewClientId gives an empty id when the source fails.
 */
#include "core/identity/client_id.h"

namespace corvane {

Guid GuidFromUuid(const Uuid& uuid) {
  const auto& b = uuid.bytes;
  Guid guid;
  // Bytes 0 to 7 are packed most significant first (for example 3F 2B 8C 1E gives data1
  // 0x3F2B8C1E), so the text shows the bytes in their stored order.
  guid.data1 = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 |
               uint32_t{b[2]} << 8 | uint32_t{b[3]};
  guid.data2 = static_cast<uint16_t>(b[4] << 8 | b[5]);
  guid.data3 = static_cast<uint16_t>(b[6] << 8 | b[7]);
  for (size_t i = 0; i < 8; ++i) guid.data4[i] = b[8 + i];
  return guid;
}

std::u16string FormatClientId(const Uuid& uuid) {
  std::u16string braced = GuidFromUuid(uuid).ToBracedText();
  // Drops the first and last characters (the braces), turning 38 characters into 36.
  std::u16string id = braced.substr(1, braced.size() - 2);
  for (char16_t& c : id) {
    if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return id;
}

std::u16string NewClientId(UuidSource& source) {
  Uuid uuid;
  if (!source.CreateUuid(&uuid)) return std::u16string();
  return FormatClientId(uuid);
}

}  // namespace corvane
