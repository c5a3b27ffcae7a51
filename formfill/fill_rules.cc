// Which fields a user-data value goes into: the split rules of phone
// numbers, birth dates, gender and e-mail addresses, and the fill run over
// the whole user information map.

#include <string_view>

#include "formfill/form_filler.h"

namespace corvane {
namespace {

// Characters [from, from + count) of text, cut at its end (never throws).
std::u16string_view Part(std::u16string_view text, size_t from,
                         size_t count = std::u16string_view::npos) {
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

}  // namespace

void FormFiller::FillUserValue(std::u16string_view key,
                               std::u16string_view value) {
  if (key == u"phone_no") {
    FillPhone(value);
  } else if (key == u"birth") {
    FillBirth(value);
  } else if (key == u"gender") {
    FillGender(value);
  } else if (key == u"email") {
    FillEmail(value);
  } else {
    FillField(key, value);
  }
}

void FormFiller::FillPhone(std::u16string_view value) {
  const bool m1 = HasField(u"mobile1");
  const bool m2 = HasField(u"mobile2");
  const bool m3 = HasField(u"mobile3");
  // The lengths of the middle group by the number's length; 0: no split.
  const size_t middle = value.size() == 11 ? 4 : value.size() == 10 ? 3 : 0;
  if (m1 && !m2 && !m3) {
    FillField(u"mobile1", value);
  } else if (m1 && m2 && !m3) {
    FillField(u"mobile1", Part(value, 0, 3));
    FillField(u"mobile2", Part(value, 3));
  } else if (m1 && m2 && m3) {
    if (middle == 0) return;
    FillField(u"mobile1", Part(value, 0, 3));
    FillField(u"mobile2", Part(value, 3, middle));
    FillField(u"mobile3", Part(value, 3 + middle));
  } else if (!m1 && m2 && !m3) {
    if (middle == 0) return;
    std::u16string joined(Part(value, 0, 3));
    joined += u'-';
    joined += Part(value, 3, middle);
    joined += u'-';
    joined += Part(value, 3 + middle);
    FillField(u"mobile2", joined);
  }
}

void FormFiller::FillBirth(std::u16string_view value) {
  const bool b1 = HasField(u"birth1");
  const bool b2 = HasField(u"birth2");
  const bool b3 = HasField(u"birth3");
  if (b1 && !b2 && !b3) {
    FillField(u"birth1", value);
  } else if (b1 && b2 && b3) {
    if (value.size() != 8) return;
    FillField(u"birth1", Part(value, 0, 4));
    // A list of months or days without leading zeros gets the one digit.
    if (FillField(u"birth2", Part(value, 4, 2)) == 0 && value[4] == u'0') {
      FillField(u"birth2", Part(value, 5, 1));
    }
    if (FillField(u"birth3", Part(value, 6, 2)) == 0 && value[6] == u'0') {
      FillField(u"birth3", Part(value, 7, 1));
    }
  } else if (!b1 && b2 && !b3) {
    FillField(u"birth2", Part(value, 2));
  }
}

void FormFiller::FillGender(std::u16string_view value) {
  if (value == u"M") {
    FillWithOwnValue(u"male");
  } else if (value == u"F") {
    FillWithOwnValue(u"female");
  }
}

void FormFiller::FillEmail(std::u16string_view value) {
  FillWithOwnValue(u"email_fixed");
  if (!HasField(u"email1")) return;
  if (!HasField(u"email2")) {
    FillField(u"email1", value);
    return;
  }
  const size_t at = value.find(u'@');
  if (at == std::u16string_view::npos || at == 0) return;
  FillField(u"email1", Part(value, 0, at));
  FillField(u"email2", Part(value, at + 1));
}

void FormFiller::FillWithOwnValue(std::u16string_view field_name) {
  const FieldEntry* entry = FindField(field_name);
  if (entry == nullptr) return;
  // A copy: the fill pumps the loop, which may change the table.
  const std::u16string own = entry->record.field_value;
  FillField(field_name, own);
}

void FillUserInfo(FormFiller& filler, const UserInfoMap& user_info,
                  const std::function<void(bool)>& set_fill_in_progress) {
  auto fill = [&](std::u16string_view key, std::u16string_view value) {
    if (set_fill_in_progress) set_fill_in_progress(true);
    filler.FillUserValue(key, value);
    if (set_fill_in_progress) set_fill_in_progress(false);
  };
  for (const char16_t* key : kUserDataKeys) {
    auto it = user_info.find(key);
    if (it != user_info.end()) fill(key, it->second);
  }
  fill(kAgreeField, u"");
}

}  // namespace corvane
