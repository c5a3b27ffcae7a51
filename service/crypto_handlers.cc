// The calls the service's pages make of the service (POST, form-encoded
// bodies): the stored profile to show, the profile encrypted to the
// client's key for PutUserInfo, the user's accounts, the account encrypted
// under the channel key for PutAuthInfo, and the channel cipher itself.
#include <json/json.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/crypto/crypto_primitives.h"
#include "service/query_text.h"
#include "service/service_crypto.h"
#include "service/service_handlers.h"

namespace corvane {
namespace {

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

std::string FormValue(const QueryPairs& form, const char* key) {
  return QueryValue(form, key).value_or("");
}

ServiceReply NoKeys() {
  return TextReply(503, "the service keys are not configured");
}

// The channel key of the form's seed: 503 without the service keys, 400
// when the seed does not unwrap with them; nullopt when *key is set.
std::optional<ServiceReply> FormChannelKey(
    const std::optional<ServiceKeys>& keys, const QueryPairs& form,
    ChannelKey* key) {
  if (!keys) return NoKeys();
  if (!UnwrapSeed(keys->service_private_key_der, FormValue(form, "seed"),
                  key)) {
    return TextReply(400, "seed does not unwrap with the service key");
  }
  return std::nullopt;
}

// {"<name>": value}
ServiceReply MemberReply(const char* name, const std::string& value) {
  Json::Value root(Json::objectValue);
  root[name] = value;
  return JsonValueReply(root);
}

}  // namespace

ServiceReply ServiceHandlers::Profile(const RouteCall& call) {
  std::optional<UserRow> user = store_.User(FormValue(call.pairs, "userId"));
  if (!user) return TextReply(404, "no such user");
  Json::Value root(Json::objectValue);
  for (const auto& [key, plain] : UserInfoValues(*user)) root[key] = plain;
  return JsonValueReply(root);
}

ServiceReply ServiceHandlers::UserInfo(const RouteCall& call) {
  std::optional<UserRow> user = store_.User(FormValue(call.pairs, "userId"));
  if (!user) return TextReply(404, "no such user");
  if (!keys_) return NoKeys();
  Json::Value root(Json::objectValue);
  for (const auto& [key, plain] : UserInfoValues(*user)) {
    if (plain.empty()) continue;
    std::string cipher;
    if (!EncryptForClient(keys_->client_public_key_der, plain, &cipher)) {
      return TextReply(500, "a value cannot be encrypted to the client key");
    }
    root[key] = cipher;
  }
  return JsonValueReply(root);
}

ServiceReply ServiceHandlers::AccountList(const RouteCall& call) {
  std::vector<AccountRow> accounts;
  if (!store_.Accounts(FormValue(call.pairs, "userId"), &accounts)) {
    return TextReply(500, "database read failed");
  }
  const std::string channel = FormValue(call.pairs, "channelCode");
  Json::Value list(Json::arrayValue);
  for (const AccountRow& a : accounts) {
    if (!channel.empty() && a.channel_code != channel) continue;
    Json::Value row(Json::objectValue);
    row["channelCode"] = a.channel_code;
    row["loginId"] = a.login_id;
    list.append(row);
  }
  return JsonValueReply(list);
}

ServiceReply ServiceHandlers::AuthInfo(const RouteCall& call) {
  ChannelKey key;
  if (auto refused = FormChannelKey(keys_, call.pairs, &key)) return *refused;
  std::optional<AccountRow> account = store_.Account(
      FormValue(call.pairs, "userId"), FormValue(call.pairs, "channelCode"));
  if (!account || account->login_id != FormValue(call.pairs, "loginId")) {
    return TextReply(404, "no such account");
  }
  if (!accounts_) return TextReply(503, "the account key is not configured");
  // The one place a stored password is opened: straight into the channel
  // cipher of this reply.
  std::string password, why;
  if (!accounts_->Open(*account, &password, &why)) {
    return TextReply(500,
                     "the stored password does not open with the account key");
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
  return MemberReply("authInfo",
                     id_cipher + ";" + password_cipher + ";" + code);
}

ServiceReply ServiceHandlers::Encrypt(const RouteCall& call) {
  ChannelKey key;
  if (auto refused = FormChannelKey(keys_, call.pairs, &key)) return *refused;
  std::string cipher;
  if (!ChannelEncrypt(key, FormValue(call.pairs, "text"), &cipher)) {
    return TextReply(400, "text cannot be encrypted");
  }
  return MemberReply("cipher", cipher);
}

ServiceReply ServiceHandlers::Decrypt(const RouteCall& call) {
  ChannelKey key;
  if (auto refused = FormChannelKey(keys_, call.pairs, &key)) return *refused;
  std::string plain;
  if (!ChannelDecrypt(key, FormValue(call.pairs, "cipher"), &plain)) {
    return TextReply(400, "cipher does not decrypt under the channel key");
  }
  return MemberReply("text", plain);
}

ServiceReply ServiceHandlers::Phone(const RouteCall& call) {
  if (!keys_) return NoKeys();
  std::string phone;
  if (!ReadPhoneToken(keys_->phone_token_key, FormValue(call.pairs, "token"),
                      &phone)) {
    return TextReply(400, "token does not read with the phone token key");
  }
  return MemberReply("phone", phone);
}

// Today's answer to a call no page makes: 503 without the service keys,
// 404 with them.
ServiceReply ServiceHandlers::UnknownCall(const RouteCall&) {
  if (!keys_) return NoKeys();
  return TextReply(404, "no such call");
}

}  // namespace corvane
