/*
 * Splits the version reply into key:value tokens and stores the value of each known key in a
 * VersionReply. ReadVersionReply cuts the reply at its first zero byte, drops double quotes and
 * ends a token at each brace, comma or newline. ReadToken then tries the keys in a fixed order,
 * and the first one found takes the rest of the token.
 */
#include "updater/version_reply.h"

#include "core/text/text_convert.h"

namespace corvane {
namespace {

void ReadToken(std::string_view token, VersionReply* values) {
  static constexpr std::string_view kDownloadUrl = "downloadUrl:";
  static constexpr std::string_view kInfoUrl = "infoUrl:";
  static constexpr std::string_view kName = "name:";
  static constexpr std::string_view kClientVersion = "clientVersion:";
  static constexpr std::string_view kForcedUpdate = "forcedUpdate:";
  static constexpr std::string_view kSha256 = "sha256:";
  static constexpr std::string_view kSignature = "signature:";
  static constexpr std::string_view kSize = "size:";
  static constexpr std::string_view kKind = "kind:";
  static constexpr std::string_view kExpires = "expires:";

  // The key may stand anywhere in the token, not only at its start, and the value is everything
  // after it.
  auto value_after = [token](std::string_view key, std::string_view* value) {
    size_t at = token.find(key);
    if (at == std::string_view::npos) return false;
    *value = token.substr(at + key.size());
    return true;
  };
  std::string_view value;
  // Order matters here: a token holding two keys is filled by whichever comes earlier in this
  // chain.
  if (value_after(kDownloadUrl, &value)) {
    values->download_url = value;
  } else if (value_after(kInfoUrl, &value)) {
    values->info_url = value;
  } else if (value_after(kName, &value)) {
    values->bundle_name = AnsiToWide(value);
  } else if (value_after(kClientVersion, &value)) {
    values->server_version = value;
  } else if (value_after(kForcedUpdate, &value)) {
    // Only the exact text Y sets true; any other value, "y" or "YES" included, sets false.
    values->forced_update = value == "Y";
  } else if (value_after(kSha256, &value)) {
    values->sha256 = value;
  } else if (value_after(kSignature, &value)) {
    values->signature = value;
  } else if (value_after(kSize, &value)) {
    values->bundle_size = value;
  } else if (value_after(kKind, &value)) {
    values->bundle_kind = value;
  } else if (value_after(kExpires, &value)) {
    values->expires = value;
  }
}

}  // namespace

void ReadVersionReply(std::string_view reply, VersionReply* values) {
  size_t zero = reply.find('\0');
  if (zero != std::string_view::npos) reply = reply.substr(0, zero);
  std::string token;
  for (char c : reply) {
    // For {"clientVersion":"1.2"} the single token built is clientVersion:1.2.
    if (c == '{' || c == '}' || c == ',' || c == '\n') {
      if (!token.empty()) ReadToken(token, values);
      token.clear();
    } else if (c != '"') {
      token.push_back(c);
    }
  }
  if (!token.empty()) ReadToken(token, values);
}

}  // namespace corvane
