// The version reply of the update service, read flat: the reply is a JSON
// object without nesting, and it is read without a JSON parser by cutting
// it into "key:value" tokens. Values are taken exactly as they stand (no
// trimming, no unescaping), so the service sends them without spaces after
// the colons and without commas, braces or escapes inside values.
#ifndef UPDATER_VERSION_REPLY_H_
#define UPDATER_VERSION_REPLY_H_

#include <string>
#include <string_view>

namespace corvane {

// The run values a version reply fills. Members the reply does not name
// keep the values they had.
struct VersionReply {
  std::string download_url;                   // "downloadUrl:"
  std::string info_url;                       // "infoUrl:"
  std::u16string bundle_name = u"setup.exe";  // "name:", system code page
  std::string server_version;                 // "clientVersion:"
  bool forced_update = false;                 // "forcedUpdate:" is exactly "Y"
  std::string sha256;                         // "sha256:" lower-case hex digest
  std::string signature;                      // "signature:" Base64 Ed25519
  std::string bundle_size;  // "size:" the bundle's bytes, decimal
  std::string bundle_kind;  // "kind:" "archive" or "program"
  std::string expires;      // "expires:" Unix seconds, decimal
};

// Reads reply (up to its first zero byte) into *values: every "{", "}" and
// "," becomes a line break, double quotes are dropped, and each non-empty
// line is matched against the keys in the order listed above; the first
// key found in a line takes everything after it. A key seen again later
// overwrites the earlier value.
void ReadVersionReply(std::string_view reply, VersionReply* values);

}  // namespace corvane

#endif  // UPDATER_VERSION_REPLY_H_
