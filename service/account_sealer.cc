/*
 * Seals account passwords with AES-GCM under a service account key and opens them again, binding
 * each sealed text to its account row through the associated data. Create checks the key size and
 * derives a short key id. Every sealed text carries that id, so Open can tell a text sealed under
 * another key from a damaged one. SealAll seals rows that have only a plain password and opens
 * every already sealed row to prove it still opens. The key file helpers read an existing Base64
 * key file or create a new one.
 */
#include "service/account_sealer.h"

#include <cryptopp/aes.h>
#include <cryptopp/gcm.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/crypto/crypto_primitives.h"

namespace corvane {
namespace {

constexpr char kPrefix[] = "v1:";
// Hex length of the key id: the first 8 bytes of a SHA-256 digest, two hex digits each.
constexpr size_t kKeyIdHexSize = 16;
// A fresh random nonce of this size leads every sealed blob, and the GCM tag of kTagSize bytes
// ends it.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr char kKeyIdLabel[] = "corvane service account key id\n";
constexpr char kAadLabel[] = "corvane account v1";

// Overwrites the characters with zeros before clearing, so the old contents do not linger in the
// string's buffer.
void Wipe(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

// What the sealed text is bound to: the account row's identity. Each part
// is preceded by its length, so no two rows give the same bytes.
std::string AssociatedData(const AccountRow& row) {
  // Example: user_id "ab", channel_code "c" and an empty login_id give the label, then a zero byte
  // and 2:ab, a zero byte and 1:c, and a zero byte and 0: in turn.
  std::string aad = kAadLabel;
  for (const std::string* part :
       {&row.user_id, &row.channel_code, &row.login_id}) {
    aad += '\0';
    aad += std::to_string(part->size());
    aad += ':';
    aad += *part;
  }
  return aad;
}

const uint8_t* Bytes(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

std::string AccountName(const AccountRow& row) {
  return row.user_id + "/" + row.channel_code;
}

}  // namespace

std::unique_ptr<AccountSealer> AccountSealer::Create(std::string_view key,
                                                     std::string* error) {
  if (key.size() != kKeySize) {
    *error = "the account key is not " + std::to_string(kKeySize) + " bytes";
    return nullptr;
  }
  std::string id_input = kKeyIdLabel;
  id_input.append(key);
  // The id is the hex of the first 8 bytes of SHA-256 over the label followed by the key, 16
  // characters in all; the input holding the key is wiped afterwards.
  std::string key_id = HexEncode(Sha256(id_input).substr(0, kKeyIdHexSize / 2));
  Wipe(id_input);
  return std::unique_ptr<AccountSealer>(
      new AccountSealer(std::string(key), std::move(key_id)));
}

AccountSealer::AccountSealer(std::string key, std::string key_id)
    : key_(std::move(key)), key_id_(std::move(key_id)) {}

AccountSealer::~AccountSealer() { Wipe(key_); }

bool AccountSealer::Seal(AccountRow* row, std::string* error) const {
  // Each call draws a new nonce, so sealing the same password twice gives different texts.
  const std::string nonce = RandomBytes(kNonceSize);
  const std::string aad = AssociatedData(*row);
  // Blob layout: the nonce, then ciphertext as long as the password, then the tag.
  std::string sealed(nonce.size() + row->password.size() + kTagSize, '\0');
  uint8_t* out = reinterpret_cast<uint8_t*>(sealed.data());
  try {
    CryptoPP::GCM<CryptoPP::AES>::Encryption cipher;
    cipher.SetKeyWithIV(Bytes(key_), key_.size(), Bytes(nonce), nonce.size());
    std::copy(nonce.begin(), nonce.end(), sealed.begin());
    // The nonce serves as the IV. The ciphertext is written right after the nonce, and the tag
    // right after the ciphertext.
    cipher.EncryptAndAuthenticate(
        out + nonce.size(), out + nonce.size() + row->password.size(), kTagSize,
        Bytes(nonce), static_cast<int>(nonce.size()), Bytes(aad), aad.size(),
        Bytes(row->password), row->password.size());
  } catch (const CryptoPP::Exception&) {
    *error = "account " + AccountName(*row) + ": the password cannot be sealed";
    return false;
  }
  // The result is v1:, the 16-character key id, a colon and the Base64 of the blob; the plain
  // password is wiped only after sealing has worked.
  row->sealed_password = kPrefix + key_id_ + ":" + Base64Encode(sealed);
  Wipe(row->password);
  return true;
}

bool AccountSealer::Open(const AccountRow& row, std::string* password,
                         std::string* error) const {
  const std::string& text = row.sealed_password;
  const std::string name = "account " + AccountName(row);
  const size_t prefix = sizeof(kPrefix) - 1;
  // The text must start with v1: and have a colon right after the 16-character key id, at index
  // 19. The size check runs first, so a shorter text is rejected before that index is read.
  if (text.compare(0, prefix, kPrefix) != 0 ||
      text.size() < prefix + kKeyIdHexSize + 1 ||
      text[prefix + kKeyIdHexSize] != ':') {
    *error = name + ": the stored password is not a sealed text";
    return false;
  }
  const std::string key_id = text.substr(prefix, kKeyIdHexSize);
  // A different key id means the text was sealed under another key, which is reported separately
  // from damage.
  if (key_id != key_id_) {
    *error = name + ": the password was sealed under account key " + key_id +
             ", not under this account key " + key_id_;
    return false;
  }
  std::string sealed;
  // The blob must hold at least a nonce and a tag, 28 bytes; a sealed empty password is exactly
  // that long.
  if (!Base64DecodeStrict(text.substr(prefix + kKeyIdHexSize + 1), &sealed) ||
      sealed.size() < kNonceSize + kTagSize) {
    *error = name + ": the sealed password is damaged";
    return false;
  }
  const std::string aad = AssociatedData(row);
  // Ciphertext length; the tag follows the ciphertext at offset 12 + length.
  const size_t length = sealed.size() - kNonceSize - kTagSize;
  std::string plain(length, '\0');
  bool good = false;
  try {
    CryptoPP::GCM<CryptoPP::AES>::Decryption cipher;
    const uint8_t* in = Bytes(sealed);
    cipher.SetKeyWithIV(Bytes(key_), key_.size(), in, kNonceSize);
    // Verification also covers the associated data rebuilt from this row, so a text copied from
    // another row fails here just like a damaged one.
    good = cipher.DecryptAndVerify(reinterpret_cast<uint8_t*>(plain.data()),
                                   in + kNonceSize + length, kTagSize, in,
                                   static_cast<int>(kNonceSize), Bytes(aad),
                                   aad.size(), in + kNonceSize, length);
  } catch (const CryptoPP::Exception&) {
    good = false;
  }
  if (!good) {
    Wipe(plain);
    *error = name +
             ": the sealed password does not open for this account "
             "(damaged, or moved from another account)";
    return false;
  }
  *password = std::move(plain);
  return true;
}

bool AccountSealer::SealAll(ServiceData* data, std::string* error) const {
  for (AccountRow& row : data->accounts) {
    // Rows with no sealed text are sealed from their password, even when that password is empty.
    if (row.sealed_password.empty()) {
      if (!Seal(&row, error)) return false;
      continue;
    }
    if (!row.password.empty()) {
      *error = "account " + AccountName(row) +
               ": both a password and a sealed password are given";
      return false;
    }
    std::string plain;
    // An already sealed row is opened only to check it, and the result is wiped. The first failure
    // ends the pass, leaving earlier rows already sealed in place.
    if (!Open(row, &plain, error)) return false;
    Wipe(plain);
  }
  return true;
}

bool LoadAccountKey(const std::string& path, std::string* key,
                    std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "[service] account_key: cannot read " + path;
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  std::string bytes;
  // The whole file, read as bytes, must decode strictly and give exactly kKeySize bytes.
  const bool good = Base64DecodeStrict(text, &bytes) &&
                    bytes.size() == AccountSealer::kKeySize;
  Wipe(text);
  if (!good) {
    Wipe(bytes);
    *error = "[service] account_key: " + path +
             " is not the Base64 text of a 32-byte key";
    return false;
  }
  *key = std::move(bytes);
  return true;
}

bool CreateAccountKey(const std::string& path, std::string* key,
                      std::string* error) {
  const std::filesystem::path folder =
      std::filesystem::path(path).parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    // Errors from these calls land in ec and are not checked; if the folder is still missing, the
    // open below fails and reports it.
    if (!std::filesystem::exists(folder, ec)) {
      std::filesystem::create_directories(folder, ec);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                   ec);
    }
  }
  // O_EXCL makes the call fail when the file already exists, so an existing key is never
  // overwritten; mode 0600 limits the file to its owner.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "[service] account_key: cannot create " + path + ": " +
             std::strerror(errno);
    return false;
  }
  std::string bytes = RandomBytes(AccountSealer::kKeySize);
  std::string text = Base64Encode(bytes) + "\n";
  // A short write counts as failure, as does a failing close. On either, the partly written file
  // is removed.
  bool ok = ::write(fd, text.data(), text.size()) ==
            static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  Wipe(text);
  if (!ok) {
    Wipe(bytes);
    ::unlink(path.c_str());
    *error = "[service] account_key: cannot write " + path;
    return false;
  }
  *key = std::move(bytes);
  return true;
}

bool LoadOrCreateAccountKey(const std::string& path, std::string* key,
                            bool* created, std::string* error) {
  *created = false;
  std::error_code ec;
  // A failing existence check is treated as missing; if the file does exist, the exclusive create
  // then fails instead of replacing it.
  if (!std::filesystem::exists(path, ec)) {
    if (!CreateAccountKey(path, key, error)) return false;
    *created = true;
    return true;
  }
  return LoadAccountKey(path, key, error);
}

}  // namespace corvane
