// The compiled address patterns behind a small seam, so that the regular
// expression engine under the address matching can be compared and swapped.
//
// Text is searched as UTF-16 code units, one code unit per engine character
// (ECMAScript's own model of a string). Every delimiter the patterns name is
// ASCII and every line end that stops "." lies in the BMP, so a group
// boundary never falls between the two halves of a surrogate pair and the
// reported offsets index the caller's UTF-16 text directly.
#ifndef CORE_ADDRESS_ADDRESS_REGEX_H_
#define CORE_ADDRESS_ADDRESS_REGEX_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace corvane {

enum class AddressPattern { kKyx, kVey };

enum class AddressEngine {
  kStd,    // std::wregex (libstdc++), ECMAScript grammar
  kBoost,  // boost::wregex, ECMAScript grammar, "." stops at line ends
};

// The engine the add-ons use: Boost.Regex. On the sample table of
// address_samples.h both engines give the same groups for every address
// (address_regex_test.cc), and Boost derives a site key about four times
// faster (bench/address, median per address: kyx_parlo 1.2 us against
// 5.5 us, vey_lumeno 1.5 us against 5.9 us). Boost also keeps its
// backtracking state on the heap and gives up cleanly at its limit, where
// libstdc++'s std::regex recurses once per character of the text: a page
// address of a few thousand characters overflows a 1 MiB thread stack there.
inline constexpr AddressEngine kProductionAddressEngine = AddressEngine::kBoost;

// Where one captured group lies in the searched text, in UTF-16 code units.
// A group that took no part in the match has matched == false.
struct GroupSpan {
  bool matched = false;
  size_t begin = 0;
  size_t end = 0;

  bool operator==(const GroupSpan&) const = default;
};

// Group 0 is the whole match; groups past the pattern's last are unmatched.
inline constexpr size_t kMaxAddressGroups = 9;
using AddressSpans = std::array<GroupSpan, kMaxAddressGroups>;

enum class SearchOutcome {
  kMatch,
  kNoMatch,
  // The engine gave up (resource limit, or a text longer than the engine
  // can search safely). Callers treat it as no match.
  kEngineFailure,
};

// One compiled pattern of one engine. Built on first use, read-only
// afterwards; Search may be called from any thread at the same time.
class AddressRegex {
 public:
  virtual ~AddressRegex() = default;

  // Looks for the leftmost match of the pattern in text. On kMatch fills
  // *spans; otherwise *spans is all unmatched.
  virtual SearchOutcome Search(std::u16string_view text,
                               AddressSpans* spans) const = 0;
};

// The process-wide compiled pattern. The first call for a pair compiles it
// (thread-safe); the object lives until the process ends.
const AddressRegex& GetAddressRegex(AddressEngine engine,
                                    AddressPattern pattern);

// "std::wregex" or "boost::wregex", for benchmark and test names.
std::string_view AddressEngineName(AddressEngine engine);

}  // namespace corvane

#endif  // CORE_ADDRESS_ADDRESS_REGEX_H_
