// The client id: the 36-character lower-case text of a random UUID that
// identifies an installation to the service, e.g.
// "3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b".
#ifndef CORE_IDENTITY_CLIENT_ID_H_
#define CORE_IDENTITY_CLIENT_ID_H_

#include <string>

#include "base/com/guid.h"
#include "platform/api/uuid_source.h"

namespace corvane {

inline constexpr size_t kClientIdLength = 36;

// The GUID whose braced text form is the UUID's text form.
Guid GuidFromUuid(const Uuid& uuid);

// Renders the UUID with braces (38 characters, upper case), drops the first
// and the last character and lowers the letters A to F.
std::u16string FormatClientId(const Uuid& uuid);

// A new client id from `source`; empty when the source fails.
std::u16string NewClientId(UuidSource& source);

}  // namespace corvane

#endif  // CORE_IDENTITY_CLIENT_ID_H_
