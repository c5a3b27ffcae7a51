// The calls the service's pages make of the service (POST, form-encoded
// bodies): the stored profile to show, the profile encrypted to the
// client's key for PutUserInfo, the user's accounts, the account encrypted
// under the channel key for PutAuthInfo, and the channel cipher itself.
#include <json/json.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/crypto/crypto_primitives.h"
#include "service/service_crypto.h"
#include "service/query_text.h"
#include "service/service_handlers.h"

namespace corvane {
namespace {

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// The user-data keys of PutUserInfo with the profile value of each.
std::vector<std::pair<const char*, std::string>> UserInfoValues(
    const UserRow& user) {
  return {{"name", user.name},
          {"phone_no", user.phone},
          {"zip", user.zip},
          {"addr", user.address},
          {"addr_detail", user.detail},
          {"birth", user.birth},
          {"gender", user.gender},
          {"email", user.email}};
}

}  // namespace

ServiceReply ServiceHandlers::Crypto(const ServiceRequest& request) {
  auto form = ParseQuery(request.body);
  if (!form) return TextReply(400, "malformed form body");
  auto value = [&](const char* key) {
    return QueryValue(*form, key).value_or("");
  };
  const std::string& path = request.path;

  if (path == "/api/profile" || path == "/api/user_info") {
    std::optional<UserRow> user = store_.User(value("userId"));
    if (!user) return TextReply(404, "no such user");
    Json::Value root(Json::objectValue);
    if (path == "/api/profile") {
      for (const auto& [key, plain] : UserInfoValues(*user)) root[key] = plain;
      return JsonReply(CompactJson(root));
    }
    if (!keys_) return TextReply(503, "the service keys are not configured");
    for (const auto& [key, plain] : UserInfoValues(*user)) {
      if (plain.empty()) continue;
      std::string cipher;
      if (!EncryptForClient(keys_->client_public_key_der, plain, &cipher)) {
        return TextReply(500, "a value cannot be encrypted to the client key");
      }
      root[key] = cipher;
    }
    return JsonReply(CompactJson(root));
  }

  if (path == "/api/accounts") {
    std::vector<AccountRow> accounts;
    if (!store_.Accounts(value("userId"), &accounts)) {
      return TextReply(500, "database read failed");
    }
    const std::string channel = value("channelCode");
    Json::Value list(Json::arrayValue);
    for (const AccountRow& a : accounts) {
      if (!channel.empty() && a.channel_code != channel) continue;
      Json::Value row(Json::objectValue);
      row["channelCode"] = a.channel_code;
      row["loginId"] = a.login_id;
      list.append(row);
    }
    return JsonReply(CompactJson(list));
  }

  if (!keys_) return TextReply(503, "the service keys are not configured");
  ChannelKey key;
  if (path == "/api/auth_info" || path == "/api/encrypt" ||
      path == "/api/decrypt") {
    if (!UnwrapSeed(keys_->service_private_key_der, value("seed"), &key)) {
      return TextReply(400, "seed does not unwrap with the service key");
    }
  }
  if (path == "/api/auth_info") {
    std::optional<AccountRow> account =
        store_.Account(value("userId"), value("channelCode"));
    if (!account || account->login_id != value("loginId")) {
      return TextReply(404, "no such account");
    }
    if (!accounts_) return TextReply(503, "the account key is not configured");
    // The one place a stored password is opened: straight into the
    // channel cipher of this reply.
    std::string password, why;
    if (!accounts_->Open(*account, &password, &why)) {
      return TextReply(500,
                       "the stored password does not open with the account "
                       "key");
    }
    std::string id_cipher, password_cipher;
    const bool sealed_for_channel =
        ChannelEncrypt(key, account->login_id, &id_cipher) &&
        ChannelEncrypt(key, password, &password_cipher);
    std::fill(password.begin(), password.end(), '\0');
    if (!sealed_for_channel) {
      return TextReply(500, "the account cannot be encrypted");
    }
    // The third token is a one-time code the page gets back from
    // PutAuthInfo; it carries nothing secret.
    std::string code = HexEncode(RandomBytes(8));
    Json::Value root(Json::objectValue);
    root["authInfo"] = id_cipher + ";" + password_cipher + ";" + code;
    return JsonReply(CompactJson(root));
  }
  if (path == "/api/encrypt") {
    std::string cipher;
    if (!ChannelEncrypt(key, value("text"), &cipher)) {
      return TextReply(400, "text cannot be encrypted");
    }
    Json::Value root(Json::objectValue);
    root["cipher"] = cipher;
    return JsonReply(CompactJson(root));
  }
  if (path == "/api/decrypt") {
    std::string plain;
    if (!ChannelDecrypt(key, value("cipher"), &plain)) {
      return TextReply(400, "cipher does not decrypt under the channel key");
    }
    Json::Value root(Json::objectValue);
    root["text"] = plain;
    return JsonReply(CompactJson(root));
  }
  if (path == "/api/phone") {
    std::string phone;
    if (!ReadPhoneToken(keys_->phone_token_key, value("token"), &phone)) {
      return TextReply(400, "token does not read with the phone token key");
    }
    Json::Value root(Json::objectValue);
    root["phone"] = phone;
    return JsonReply(CompactJson(root));
  }
  return TextReply(404, "no such call");
}

}  // namespace corvane
