/*
 * Makes two key sets on first use, keeps them for the whole process, and aborts if generation
 * fails.
 */
#include "core/crypto/test_keys.h"

#include <cstdlib>
#include <string>

namespace corvane {

const KeySet& TestKeySet(int index) {
  static const KeySet* sets = [] {
    auto* made = new KeySet[2];
    std::string error;
    if (!GenerateKeySet(&made[0], &error) ||
        !GenerateKeySet(&made[1], &error)) {
      std::abort();
    }
    return made;
  }();
  return sets[index == 0 ? 0 : 1];
}

}  // namespace corvane
