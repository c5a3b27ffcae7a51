// AccountSealer: keeps the sign-in account passwords of the stand-in
// service encrypted at rest. A password is sealed with AES-256-GCM under
// the service's account key (a 32-byte key in its own file, [service]
// account_key), with a fresh 12-byte nonce, and bound to its account row
// (user id, channel code and login id as associated data), so a sealed text
// copied to another row does not open. The sealed text names the key by
// its id, so a database or fixture sealed under another key is told apart
// from a damaged one.
//
// Sealed text: "v1:" + key id (16 lower-case hex digits) + ":" +
// Base64(nonce || ciphertext || tag).
//
// The database and the fixture file hold only sealed texts; a password is
// opened only to build the sign-in view page's reply. Error texts are one
// line and never contain a password or the key.
//
// Immutable after construction; any thread may call.
#ifndef SERVICE_ACCOUNT_SEALER_H_
#define SERVICE_ACCOUNT_SEALER_H_

#include <memory>
#include <string>
#include <string_view>

#include "service/service_data.h"

namespace corvane {

class AccountSealer {
 public:
  static constexpr size_t kKeySize = 32;

  // Null with a one-line *error unless key is kKeySize bytes.
  static std::unique_ptr<AccountSealer> Create(std::string_view key,
                                               std::string* error);
  ~AccountSealer();
  AccountSealer(const AccountSealer&) = delete;
  AccountSealer& operator=(const AccountSealer&) = delete;

  // The key's id: the first 8 bytes of SHA-256 over a label and the key,
  // in hex. Says which key sealed a text without saying anything of it.
  const std::string& key_id() const { return key_id_; }

  // Seals row->password into row->sealed_password and wipes the plain
  // text. False with *error when the cipher fails.
  bool Seal(AccountRow* row, std::string* error) const;
  // Opens row.sealed_password into *password. False with a one-line *error
  // when the text is not a sealed text, was sealed under another key (both
  // key ids named), or does not open for this row (damaged, or moved to
  // another account).
  bool Open(const AccountRow& row, std::string* password,
            std::string* error) const;

  // Brings every account of data to the sealed form: a plain password is
  // sealed; a sealed one is checked to open under this key. False at the
  // first account that fails, with "account U/C: why" in *error; data may
  // then be partly sealed.
  bool SealAll(ServiceData* data, std::string* error) const;

 private:
  AccountSealer(std::string key, std::string key_id);

  std::string key_;
  std::string key_id_;
};

// The account key file: the Base64 text of 32 random bytes on one line.
//
// LoadAccountKey reads it (white space around the text is allowed); false
// with one line naming the file when it is missing, unreadable or not
// Base64 of 32 bytes. The message never contains the file's content.
bool LoadAccountKey(const std::string& path, std::string* key,
                    std::string* error);
// Makes a new key file at path, owner-only (0600), refusing to replace an
// existing file; folders on the way are made owner-only (0700).
bool CreateAccountKey(const std::string& path, std::string* key,
                      std::string* error);
// Loads the key file, making it first when there is none.
// *created tells whether it was made now.
bool LoadOrCreateAccountKey(const std::string& path, std::string* key,
                            bool* created, std::string* error);

}  // namespace corvane

#endif  // SERVICE_ACCOUNT_SEALER_H_
