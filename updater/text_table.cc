/*
 * Builds the updater's lookup table from a constant list of key pairs. Each English text is stored
 * at its key and each Korean text at its key plus the Korean base. The base is picked from a
 * language name.
 */
#include "updater/text_table.h"

namespace corvane {
namespace {

// One display text in both languages under a shared key.
struct TextPair {
  int key;
  const char16_t* english;
  const char16_t* korean;
};

// Keys 10, 13, 14, 16, 1000 and 1003 are kept although no screen shows them.
constexpr TextPair kTexts[] = {
    {1, u"Lumeno Update Manager", u"파를로 업데이트"},
    {2, u"Update", u"예"},
    {3, u"Cancel", u"아니오"},
    {4, u"Ready for Update...", u"업데이트 정보 준비중..."},
    {5, u"Retry", u"다시 시도"},
    {9, u"Ready for download", u"다운로드 준비중"},
    {10, u"Download update file...", u"파일 다운로드중..."},
    {11, u"Ending Internet Explorer", u"프로그램 종료중"},
    {12, u"Extracting Files...", u"압축을 푸는 중..."},
    {13, u"Ready for Update", u"업데이트 준비중"},
    {14, u"Update Failed", u"업데이트 실패."},
    {15, u"Extracting: ", u"압축 해제중: "},
    {16, u"Updating", u"업데이트 중"},
    {17, u"Update Finished", u"업데이트 완료"},
    {18, u"Would you like to update Lumeno?",
     u"최신 버전으로 업데이트 하시겠습니까?"},
    {19, u" ", u"사용중인 웹브라우저가 종료 됩니다."},
    {20, u"Waiting for Update.", u"업데이트 중이니 잠시만 기다려 주세요."},
    {100, u"Start Internet Explorer", u"웹브라우저를 다시 시작합니다."},
    {1000, u"Failed to end the Internet Explorer.",
     u"웹브라우저를 종료하는데 실패하였습니다."},
    {1001, u"Failed to Update.",
     u"일시적인 네트워크 오류로 인해 완료하지 못했습니다.\n"
     u"다음에 다시 시도하겠습니다."},
    {1002,
     u"Failed to exit the Internet Explorer.\nPlese exit Internet Explorer "
     u"and Retry",
     u"업데이트를 완료하지 못했습니다.\n\n웹브라우저를 종료 후 [다시 시도] "
     u"버튼을 눌러 주세요."},
    {1003, u"Restart Old Version", u"이전 버전으로 다시 시작합니다.."},
    {1004, u"Failed to Update.",
     u"업데이트를 취소합니다. 다음에 다시 시도하겠습니다."},
};

}  // namespace

TextTable::TextTable() {
  for (const TextPair& t : kTexts) {
    // A key that appeared twice in kTexts would keep its last pair, since map assignment
    // overwrites.
    texts_[kEnglishTextBase + t.key] = t.english;
    texts_[kKoreanTextBase + t.key] = t.korean;
  }
}

// std::map::operator[] inserts an empty text for an absent key; the returned reference stays
// valid, since later insertions do not move map nodes.
const std::u16string& TextTable::operator[](int key) { return texts_[key]; }

int ChooseTextBase(std::string_view name) {
  static constexpr std::string_view kKorean = "korean";
  // Any other length is English at once, so "Korean " with a trailing space is English.
  if (name.size() != kKorean.size()) return kEnglishTextBase;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // Only ASCII letters are folded, so "KOREAN" matches.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kKorean[i]) return kEnglishTextBase;
  }
  return kKoreanTextBase;
}

}  // namespace corvane
