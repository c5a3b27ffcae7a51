// What pages pass to the script objects' crypto calls: hex cipher texts
// (the channel's DecryptText, values encrypted to the client key), Base64,
// and the user information JSON. The first byte picks the call.
#include "base/com/bstr.h"
#include "core/crypto/client_crypto.h"
#include "core/crypto/crypto_channel.h"
#include "core/crypto/crypto_primitives.h"
#include "core/crypto/test_keys.h"
#include "core/text/text_convert.h"
#include "formfill/user_info.h"
#include "fuzz/fuzz_target.h"

CORVANE_FUZZ_TARGET(page_crypto) {
  using namespace corvane;
  if (size == 0) return 0;
  static const CryptoKeys keys = TestKeySet(0).ClientKeys();
  static CryptoChannel* channel = [] {
    auto* made = new CryptoChannel(keys);
    Bstr seed;
    made->InitCrypto(&seed);
    return made;
  }();
  const std::string_view text = FuzzText(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      HexDecode(text);
      break;
    case 1: {
      std::string bytes;
      Base64DecodeStrict(text, &bytes);
      break;
    }
    case 2: {
      Bstr plain;
      channel->DecryptText(Bstr(FuzzWide(data + 1, size - 1)), &plain);
      break;
    }
    case 3: {
      std::u16string plain;
      DecryptFromService(keys, FuzzWide(data + 1, size - 1), &plain);
      break;
    }
    case 4: {
      UserInfoMap info;
      ReadUserInfo(keys, text, &info);
      break;
    }
  }
  return 0;
}
