/*
 * Loads the key files named in settings: for the client, the service public key, client private
 * key, phone token key and update public key; for the service, its own set with defaults in the
 * data folder. Each reader calls ReadKeyFile, which refuses non-regular and oversized files, then
 * checks the format and clears its output on a mismatch. The first failure stops loading, leaves
 * *out untouched and writes one message naming the setting and path.
 */
#include "platform/config/key_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/crypto/crypto_primitives.h"
#include "core/crypto/update_signature.h"

namespace corvane {
namespace {

// Key files are small; anything larger is not a key file.
constexpr off_t kMaxKeyFileBytes = 64 * 1024;

// One key file to read: the setting that names it and its path.
struct KeyFileRef {
  std::string setting;  // e.g. "[keys] phone_token_key"
  std::string path;
};

// Always returns false so that callers can return Fail(...) directly; error may be null.
bool Fail(const KeyFileRef& ref, const std::string& what, std::string* error) {
  if (error) *error = "keys: " + ref.setting + " (" + ref.path + "): " + what;
  return false;
}

// The size is checked after fstat and again while reading. Anything over 65536 bytes fails, as
// does an empty file.
bool ReadKeyFile(const KeyFileRef& ref, std::string* bytes,
                 std::string* error) {
  if (ref.path.empty()) return Fail(ref, "no file named", error);
  int fd = open(ref.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) {
      return Fail(ref,
                  "file missing (make a key set with corvane-keys generate)",
                  error);
    }
    return Fail(ref, std::string("cannot open: ") + std::strerror(err), error);
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return Fail(ref, "not a regular file", error);
  }
  if (info.st_size > kMaxKeyFileBytes) {
    close(fd);
    return Fail(ref, "too large for a key file", error);
  }
  bytes->clear();
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      close(fd);
      return Fail(ref, std::string("cannot read: ") + std::strerror(err),
                  error);
    }
    if (n == 0) break;
    bytes->append(buffer, static_cast<size_t>(n));
    // This second check catches a file that grew after fstat.
    if (bytes->size() > static_cast<size_t>(kMaxKeyFileBytes)) {
      close(fd);
      return Fail(ref, "too large for a key file", error);
    }
  }
  close(fd);
  if (bytes->empty()) return Fail(ref, "file is empty", error);
  return true;
}

bool ReadPublicKey(const KeyFileRef& ref, std::string* der,
                   std::string* error) {
  if (!ReadKeyFile(ref, der, error)) return false;
  // The output is cleared on a format mismatch, so no rejected bytes are left in it.
  if (!IsRsaPublicKeyPkcs1(*der)) {
    der->clear();
    return Fail(ref, "not an RSA public key (PKCS#1 RSAPublicKey, DER)", error);
  }
  return true;
}

bool ReadPrivateKey(const KeyFileRef& ref, std::string* der,
                    std::string* error) {
  if (!ReadKeyFile(ref, der, error)) return false;
  if (!IsRsaPrivateKeyPkcs8(*der)) {
    der->clear();
    return Fail(ref, "not an RSA private key (PKCS#8 PrivateKeyInfo, DER)",
                error);
  }
  return true;
}

bool ReadPhoneTokenKey(const KeyFileRef& ref, std::string* key,
                       std::string* error) {
  if (!ReadKeyFile(ref, key, error)) return false;
  // Only one trailing line ending, CRLF or LF, is dropped: "abc\n\n" keeps one "\n" and then fails
  // as not printable.
  if (key->ends_with("\r\n")) {
    key->resize(key->size() - 2);
  } else if (key->ends_with('\n')) {
    key->pop_back();
  }
  bool printable = true;
  for (char c : *key) {
    if (c < 0x20 || c > 0x7E) printable = false;
  }
  // The length must equal kPhoneTokenKeyLength, and every byte must be in 0x20 to 0x7E; the
  // message reports the length after trimming.
  if (key->size() != kPhoneTokenKeyLength || !printable) {
    std::string found = std::to_string(key->size());
    key->clear();
    return Fail(ref,
                "must hold exactly 16 printable ASCII characters (found " +
                    found + " bytes" + (printable ? "" : ", not all ASCII") +
                    ")",
                error);
  }
  return true;
}

bool ReadEd25519Text(const KeyFileRef& ref, std::string* text,
                     std::string* error) {
  if (!ReadKeyFile(ref, text, error)) return false;
  // Leading and trailing spaces, tabs and line endings are trimmed; a file of only whitespace
  // becomes "" and is then judged by IsUpdateKeyText.
  size_t begin = text->find_first_not_of(" \t\r\n");
  size_t end = text->find_last_not_of(" \t\r\n");
  *text =
      begin == std::string::npos ? "" : text->substr(begin, end - begin + 1);
  if (!IsUpdateKeyText(*text)) {
    text->clear();
    return Fail(ref, "not the Base64 text of a 32-byte Ed25519 key", error);
  }
  return true;
}

// Ref("keys", "phone_token_key", p) names the setting "[keys] phone_token_key" for error messages.
KeyFileRef Ref(const char* section, const char* key, std::string path) {
  return KeyFileRef{std::string("[") + section + "] " + key, std::move(path)};
}

}  // namespace

// Keys are read into a local and moved into *out only after all three succeed.
bool LoadCryptoKeys(const Settings& settings, CryptoKeys* out,
                    std::string* error) {
  CryptoKeys keys;
  if (!ReadPublicKey(
          Ref("keys", "service_public_key", settings.service_public_key),
          &keys.service_public_key_der, error) ||
      !ReadPrivateKey(
          Ref("keys", "client_private_key", settings.client_private_key),
          &keys.client_private_key_der, error) ||
      !ReadPhoneTokenKey(
          Ref("keys", "phone_token_key", settings.phone_token_key),
          &keys.phone_token_key, error)) {
    return false;
  }
  *out = std::move(keys);
  return true;
}

bool LoadUpdatePublicKey(const Settings& settings, std::string* key_b64,
                         std::string* error) {
  std::string text;
  if (!ReadEd25519Text(
          Ref("keys", "update_public_key", settings.update_public_key), &text,
          error)) {
    return false;
  }
  *key_b64 = std::move(text);
  return true;
}

// A [service] setting wins. Otherwise a known key falls back to DefaultDataFolder()/file, and an
// unknown key gives "", which ReadKeyFile reports as "no file named".
std::string ServiceKeyPath(const Settings& settings, std::string_view key) {
  struct Default {
    std::string_view key;
    const char* file;
  };
  static constexpr Default kDefaults[] = {
      {"service_private_key", "service_private.der"},
      {"client_public_key", "client_public.der"},
      {"phone_token_key", "phone_token.key"},
      {"update_signing_key", "update_signing.b64"},
  };
  std::string value = settings.Get("service", std::string(key));
  if (!value.empty()) return value;
  for (const Default& d : kDefaults) {
    if (d.key == key) return DefaultDataFolder() + "/" + d.file;
  }
  return "";
}

// All four keys must load before *out is replaced; the first failure leaves it as it was.
bool LoadServiceKeys(const Settings& settings, ServiceKeys* out,
                     std::string* error) {
  ServiceKeys keys;
  auto ref = [&](const char* key) {
    return Ref("service", key, ServiceKeyPath(settings, key));
  };
  if (!ReadPrivateKey(ref("service_private_key"), &keys.service_private_key_der,
                      error) ||
      !ReadPublicKey(ref("client_public_key"), &keys.client_public_key_der,
                     error) ||
      !ReadPhoneTokenKey(ref("phone_token_key"), &keys.phone_token_key,
                         error) ||
      !ReadEd25519Text(ref("update_signing_key"), &keys.update_signing_key_b64,
                       error)) {
    return false;
  }
  *out = std::move(keys);
  return true;
}

}  // namespace corvane
