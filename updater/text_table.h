// The updater's display texts in English (keys n) and Korean (keys
// 100000 + n), and the rule that picks one language for the whole run.
//
// Filled once at program start and only read afterwards; read on the
// dialog thread. A lookup of a key that is not present inserts an empty
// text and returns it, so a missing text shows as nothing.
#ifndef UPDATER_TEXT_TABLE_H_
#define UPDATER_TEXT_TABLE_H_

#include <map>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr int kEnglishTextBase = 0;
inline constexpr int kKoreanTextBase = 100000;

class TextTable {
 public:
  // The table with every English and Korean text.
  TextTable();

  // TextTable[key]; inserts and returns an empty text for a missing key.
  const std::u16string& operator[](int key);
  bool Contains(int key) const { return texts_.count(key) != 0; }

 private:
  std::map<int, std::u16string> texts_;
};

// The text base for the English name of the keyboard layout's language:
// kKoreanTextBase when it is "Korean" (any case), else kEnglishTextBase.
int ChooseTextBase(std::string_view english_language_name);

}  // namespace corvane

#endif  // UPDATER_TEXT_TABLE_H_
