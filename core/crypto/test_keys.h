// Key sets for tests, made once per test process (RSA key generation takes
// a moment) and never written anywhere. Two independent sets let tests
// try a wrong key.
#ifndef CORE_CRYPTO_TEST_KEYS_H_
#define CORE_CRYPTO_TEST_KEYS_H_

#include "core/crypto/key_generation.h"

namespace corvane {

// index 0 or 1.
const KeySet& TestKeySet(int index);

}  // namespace corvane

#endif  // CORE_CRYPTO_TEST_KEYS_H_
