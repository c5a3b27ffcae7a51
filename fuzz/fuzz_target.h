// One fuzz target: CORVANE_FUZZ_TARGET(name) { ...data, size... } is the
// body that takes one input.
//
// In the fuzz build (CORVANE_FUZZ, clang) each target is its own libFuzzer
// program and the body is LLVMFuzzerTestOneInput. In the normal build the
// bodies of every target are linked into fuzz_corpus_test, which replays
// each target's corpus folder (fuzz/corpus/<name>/: the seeds and every
// input that once crashed or hung) as an ordinary test.
#ifndef FUZZ_FUZZ_TARGET_H_
#define FUZZ_FUZZ_TARGET_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

using FuzzBody = int (*)(const uint8_t* data, size_t size);

// Replay build only: adds a target under its name; answers true.
bool RegisterFuzzTarget(const char* name, FuzzBody body);

// The input as text.
inline std::string_view FuzzText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The input as UTF-16 code units (pairs of bytes, little end first; an odd
// last byte is dropped), so that lone surrogates come through too.
inline std::u16string FuzzWide(const uint8_t* data, size_t size) {
  std::u16string text;
  text.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return text;
}

}  // namespace corvane

#ifdef CORVANE_FUZZ_REPLAY
#define CORVANE_FUZZ_TARGET(name)                          \
  static int name##_One(const uint8_t* data, size_t size); \
  [[maybe_unused]] static const bool name##_registered =   \
      ::corvane::RegisterFuzzTarget(#name, name##_One);    \
  static int name##_One(const uint8_t* data, size_t size)
#else
#define CORVANE_FUZZ_TARGET(name) \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#endif

#endif  // FUZZ_FUZZ_TARGET_H_
