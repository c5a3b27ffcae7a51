/*
 * Decrypts user information from a page's JSON text: after parsing, each kUserDataKeys member that
 * holds a non-empty string is decrypted and kept under its key.
 */
#include "formfill/user_info.h"

#include <json/json.h>

#include <memory>

#include "core/crypto/client_crypto.h"
#include "core/text/text_convert.h"

namespace corvane {

bool ReadUserInfo(const CryptoKeys& keys, std::string_view json_utf8,
                  UserInfoMap* out) {
  // Cleared first, so a parse failure returns with an empty map.
  out->clear();
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  // The reader throws on text nested past its limit: that is not user
  // information either.
  try {
    if (!reader->parse(json_utf8.data(), json_utf8.data() + json_utf8.size(),
                       &root, &errors)) {
      return false;
    }
  } catch (const Json::Exception&) {
    return false;
  }
  // Parsed JSON that is not an object gives true with nothing added.
  if (!root.isObject()) return true;
  for (const char16_t* key : kUserDataKeys) {
    const Json::Value& member = root[ToUtf8(key)];
    if (!member.isString()) continue;
    const std::string cipher = member.asString();
    if (cipher.empty()) continue;
    std::u16string plain;
    // A member that fails to decrypt is left out; the others still count.
    if (DecryptFromService(keys, ToWide(cipher), &plain)) {
      (*out)[key] = std::move(plain);
    }
  }
  return true;
}

}  // namespace corvane
