/*
 * Exercises FormFiller's user-value rules on in-memory pages: how each user-data key is split
 * across the fields that are present, how birth dates fill select lists, how gender checks radios,
 * and how FillUserInfo orders its steps and raises the fill flag. Each test loads a fresh page,
 * registers its own field records through the fixture's Locate (which clears the table first),
 * calls FillUserValue or FillUserInfo, and reads the results back from the document by element id.
 */
#include <string>
#include <utility>
#include <vector>

#include "formfill/form_filler_test_support.h"

namespace corvane {
namespace {

using formfill_test::FormFillerTest;
using formfill_test::ListOf;
using formfill_test::Rec;
using Values = std::vector<std::pair<std::u16string, std::string>>;

// Every split field as a text input whose id is its fieldName.
constexpr char kSplitPage[] = R"(<body>
  <input id="mobile1"><input id="mobile2"><input id="mobile3">
  <input id="birth1"><input id="birth2"><input id="birth3">
  <input id="email1"><input id="email2"><input id="email_fixed">
  <input id="name"><input id="zip"><input id="addr"><input id="addr_detail">
  <input id="phone_no"><input id="birth"><input id="email"><input id="gender">
</body>)";

// The ids read back after every split case, matching every input of kSplitPage; any id a case does
// not list in `expected` must read as the empty text.
constexpr const char16_t* kSplitFields[] = {
    u"mobile1", u"mobile2", u"mobile3",     u"birth1",      u"birth2",
    u"birth3",  u"email1",  u"email2",      u"email_fixed", u"name",
    u"zip",     u"addr",    u"addr_detail", u"phone_no",    u"birth",
    u"email",   u"gender"};

// Only the fieldNames in `present` are registered, though every input exists on the page.
// Unregistered inputs must stay empty, so each case shows which combinations a rule accepts. For
// example, with all three mobile fields, 11 digits split 3-4-4 and 10 digits 3-3-4, while 9 digits
// fill nothing. mobile2 alone gets the dashed form, and mobile3 alone gets nothing.
TEST_F(FormFillerTest, SplitRulesPerKeyAndPresentFields) {
  static const struct {
    const char* name;
    std::vector<std::u16string> present;
    std::u16string key;
    std::u16string value;
    Values expected;  // every other field stays empty
  } kCases[] = {
      {"phone: mobile1 alone gets it whole",
       {u"mobile1"},
       u"phone_no",
       u"01012345678",
       {{u"mobile1", "01012345678"}}},
      {"phone: 9 digits into mobile1 alone",
       {u"mobile1"},
       u"phone_no",
       u"010123456",
       {{u"mobile1", "010123456"}}},
      {"phone: mobile1 and mobile2",
       {u"mobile1", u"mobile2"},
       u"phone_no",
       u"01012345678",
       {{u"mobile1", "010"}, {u"mobile2", "12345678"}}},
      {"phone: short value into mobile1 and mobile2",
       {u"mobile1", u"mobile2"},
       u"phone_no",
       u"01",
       {{u"mobile1", "01"}}},
      {"phone: three fields, 11 digits",
       {u"mobile1", u"mobile2", u"mobile3"},
       u"phone_no",
       u"01012345678",
       {{u"mobile1", "010"}, {u"mobile2", "1234"}, {u"mobile3", "5678"}}},
      {"phone: three fields, 10 digits",
       {u"mobile1", u"mobile2", u"mobile3"},
       u"phone_no",
       u"0111234567",
       {{u"mobile1", "011"}, {u"mobile2", "123"}, {u"mobile3", "4567"}}},
      {"phone: three fields, 9 digits",
       {u"mobile1", u"mobile2", u"mobile3"},
       u"phone_no",
       u"010123456",
       {}},
      {"phone: mobile1 and mobile3",
       {u"mobile1", u"mobile3"},
       u"phone_no",
       u"01012345678",
       {}},
      {"phone: mobile2 alone, 11 digits",
       {u"mobile2"},
       u"phone_no",
       u"01012345678",
       {{u"mobile2", "010-1234-5678"}}},
      {"phone: mobile2 alone, 10 digits",
       {u"mobile2"},
       u"phone_no",
       u"0111234567",
       {{u"mobile2", "011-123-4567"}}},
      {"phone: mobile2 alone, 12 digits",
       {u"mobile2"},
       u"phone_no",
       u"010123456789",
       {}},
      {"phone: mobile2 and mobile3",
       {u"mobile2", u"mobile3"},
       u"phone_no",
       u"01012345678",
       {}},
      {"phone: mobile3 alone", {u"mobile3"}, u"phone_no", u"01012345678", {}},
      {"phone: a field named phone_no is never filled",
       {u"phone_no"},
       u"phone_no",
       u"01012345678",
       {}},
      {"birth: birth1 alone gets it whole",
       {u"birth1"},
       u"birth",
       u"19900305",
       {{u"birth1", "19900305"}}},
      {"birth: three fields",
       {u"birth1", u"birth2", u"birth3"},
       u"birth",
       u"19900305",
       {{u"birth1", "1990"}, {u"birth2", "03"}, {u"birth3", "05"}}},
      {"birth: three fields need 8 characters",
       {u"birth1", u"birth2", u"birth3"},
       u"birth",
       u"1990035",
       {}},
      {"birth: birth2 alone gets the short year on",
       {u"birth2"},
       u"birth",
       u"19900305",
       {{u"birth2", "900305"}}},
      {"birth: birth2 alone, short value", {u"birth2"}, u"birth", u"1", {}},
      {"birth: birth1 and birth2",
       {u"birth1", u"birth2"},
       u"birth",
       u"19900305",
       {}},
      {"birth: birth2 and birth3",
       {u"birth2", u"birth3"},
       u"birth",
       u"19900305",
       {}},
      {"birth: a field named birth is never filled",
       {u"birth"},
       u"birth",
       u"19900305",
       {}},
      {"email: split at the first @",
       {u"email1", u"email2"},
       u"email",
       u"kim@mail.example.test@x",
       {{u"email1", "kim"}, {u"email2", "mail.example.test@x"}}},
      {"email: nothing after the @",
       {u"email1", u"email2"},
       u"email",
       u"kim@",
       {{u"email1", "kim"}}},
      {"email: starting with @",
       {u"email1", u"email2"},
       u"email",
       u"@mail.example.test",
       {}},
      {"email: without @", {u"email1", u"email2"}, u"email", u"kim", {}},
      {"email: email1 alone gets it whole",
       {u"email1"},
       u"email",
       u"kim@mail.example.test",
       {{u"email1", "kim@mail.example.test"}}},
      {"email: email2 alone",
       {u"email2"},
       u"email",
       u"kim@mail.example.test",
       {}},
      {"email: fixed field gets its own value",
       {u"email_fixed", u"email1", u"email2"},
       u"email",
       u"kim@mail.example.test",
       {{u"email_fixed", "own"},
        {u"email1", "kim"},
        {u"email2", "mail.example.test"}}},
      {"email: fixed field also without email1",
       {u"email_fixed"},
       u"email",
       u"@",
       {{u"email_fixed", "own"}}},
      {"email: a field named email is never filled",
       {u"email"},
       u"email",
       u"kim@mail.example.test",
       {}},
      {"gender: never into a field named gender",
       {u"gender"},
       u"gender",
       u"M",
       {}},
      {"name", {u"name"}, u"name", u"김민지", {{u"name", "김민지"}}},
      {"zip", {u"zip"}, u"zip", u"04524", {{u"zip", "04524"}}},
      {"addr", {u"addr"}, u"addr", u"서울 중구", {{u"addr", "서울 중구"}}},
      {"addr_detail",
       {u"addr_detail"},
       u"addr_detail",
       u"101호",
       {{u"addr_detail", "101호"}}},
      {"a key without its field fills nothing", {u"zip"}, u"name", u"x", {}},
  };
  // Each case loads a new page, so values written by an earlier case cannot show up in a later
  // one.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ComPtr<IHtmlDocument> document = Load(kSplitPage);
    std::vector<FieldRecord> records;
    for (const std::u16string& field : c.present) {
      // Each record finds the input whose id equals its fieldName. The fieldValue "own" is what
      // email_fixed is expected to receive, since that field is filled with its own value rather
      // than the user's.
      records.push_back(Rec(field, u"text", u"id", field, u"own"));
    }
    Locate(document.get(), ListOf(records));
    // One key per case, so every non-empty field comes from this single call.
    filler_.FillUserValue(c.key, c.value);
    for (const char16_t* field : kSplitFields) {
      std::string expected;
      // A field missing from `expected` keeps the empty text; if a name were listed twice, the
      // later entry would win.
      for (const auto& [name, value] : c.expected) {
        if (name == field) expected = value;
      }
      // The field name is streamed so that a failure shows which of the seventeen ids went wrong.
      EXPECT_EQ(Value(document.get(), field), expected) << ToUtf8(field);
    }
  }
}

// Month and day lists without leading zeros get the second try with one
// digit; lists with zeros are served by the first.
TEST_F(FormFillerTest, BirthSelectsRetryWithoutTheLeadingZero) {
  // Three option lists are built. Months 1 to 12 have no value attribute, so their text is their
  // value. Days 1 to 31 have value n and text "n일". The padded list holds "01" to "31".
  std::string months, days, padded;
  for (int i = 1; i <= 31; ++i) {
    const std::string n = std::to_string(i);
    if (i <= 12) months += "<option>" + n + "</option>";
    days += "<option value='" + n + "'>" + n + "일</option>";
    // i = 3 gives "03" and i = 12 gives "12": the padded list holds only two-digit values.
    padded += "<option>" + std::string(i < 10 ? "0" : "") + n + "</option>";
  }
  // Each case gives a date and the values the month and day selects must end with; the empty month
  // means the select is left on its first option, which has the empty value.
  static const struct {
    const char* value;
    const char* month;
    const char* day;
  } kCases[] = {
      {"19900305", "3", "5"},
      {"19901225", "12", "25"},
      {"19901207", "12", "7"},
      // "13" is no month and does not start with "0": no second try.
      {"19901307", "", "7"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    // The p select holds the padded list but is not registered in this loop, so only the unpadded
    // month and day lists are tried here.
    ComPtr<IHtmlDocument> document =
        Load("<body><input id=y><select id=m><option value=''>-</option>" +
             months + "</select><select id=d>" + days +
             "</select><select id=p>" + padded + "</select></body>");
    // birth1 is the text year; birth2 and birth3 are selects, so the three-field birth split
    // reaches FillSelect for month and day.
    Locate(document.get(), ListOf({Rec(u"birth1", u"text", u"id", u"y"),
                                   Rec(u"birth2", u"select", u"id", u"m"),
                                   Rec(u"birth3", u"select", u"id", u"d")}));
    filler_.FillUserValue(u"birth", ToWide(c.value));
    // The year is always the first four characters of the date, e.g. "1990" from "19900305".
    EXPECT_EQ(Value(document.get(), u"y"), std::string(c.value).substr(0, 4));
    EXPECT_EQ(Value(document.get(), u"m"), c.month);
    EXPECT_EQ(Value(document.get(), u"d"), c.day);
  }

  // With padded lists in both selects, the first try with "03" and "05" already matches, so the
  // values keep their leading zero.
  ComPtr<IHtmlDocument> document =
      Load("<body><input id=y><select id=m>" + padded +
           "</select><select id=d>" + padded + "</select></body>");
  Locate(document.get(), ListOf({Rec(u"birth1", u"text", u"id", u"y"),
                                 Rec(u"birth2", u"select", u"id", u"m"),
                                 Rec(u"birth3", u"select", u"id", u"d")}));
  filler_.FillUserValue(u"birth", u"19900305");
  EXPECT_EQ(Value(document.get(), u"m"), "03");
  EXPECT_EQ(Value(document.get(), u"d"), "05");
}

// Upper-case "M" checks only the male radio and "F" only the female one. Lower-case "f", the empty
// value and "MF" check neither.
TEST_F(FormFillerTest, GenderChecksTheRadioOfItsOwnValue) {
  static const struct {
    std::u16string value;
    bool male_checked;
    bool female_checked;
  } kCases[] = {
      {u"M", true, false}, {u"F", false, true},   {u"f", false, false},
      {u"", false, false}, {u"MF", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.value));
    // A fresh page per case, so a radio checked by one case cannot stay checked in the next.
    ComPtr<IHtmlDocument> document = Load(R"(<body>
      <input type="radio" id="m" name="sex" value="1">
      <input type="radio" id="f" name="sex" value="2"></body>)");
    // Both records find both radios; each radio takes its field's own value.
    Locate(document.get(),
           ListOf({Rec(u"male", u"radio", u"name", u"sex", u"1"),
                   Rec(u"female", u"radio", u"name", u"sex", u"2")}));
    // The key "gender" fills the field whose own fieldValue ("1" or "2") is then given to its
    // radio; the user's value only picks which field.
    filler_.FillUserValue(u"gender", c.value);
    EXPECT_EQ(Checked(document.get(), u"m"), c.male_checked);
    EXPECT_EQ(Checked(document.get(), u"f"), c.female_checked);
  }
}

// The page places the inputs in the reverse of key order, and user_info is a std::map that
// iterates alphabetically (addr, addr_detail, birth, …). The focus order can therefore match only
// if FillUserInfo walks kUserDataKeys. "unknown" is not a user-data key and must fill nothing.
TEST_F(FormFillerTest, FillRunGoesInKeyOrderAndAlwaysAgrees) {
  ComPtr<IHtmlDocument> document = Load(R"(<body>
    <input id="email1"><input id="gender_m" type="radio" value="M">
    <input id="birth1"><input id="addr_detail"><input id="addr">
    <input id="zip"><input id="mobile1"><input id="name">
    <input id="agree" type="checkbox"></body>)");
  // Records of types tel, number and email point at inputs without a type attribute, which
  // IsElementOfKind accepts as type "text".
  Locate(document.get(),
         ListOf({Rec(u"name", u"text", u"id", u"name"),
                 Rec(u"mobile1", u"tel", u"id", u"mobile1"),
                 Rec(u"zip", u"number", u"id", u"zip"),
                 Rec(u"addr", u"text", u"id", u"addr"),
                 Rec(u"addr_detail", u"text", u"id", u"addr_detail"),
                 Rec(u"birth1", u"text", u"id", u"birth1"),
                 Rec(u"male", u"radio", u"id", u"gender_m", u"M"),
                 Rec(u"email1", u"email", u"id", u"email1"),
                 Rec(u"agree", u"checkbox", u"id", u"agree")}));
  // Listen is attached before filling, so every focus event of the run is captured on the
  // document.
  ComPtr<formfill_test::EventLog> log = Listen(document.get());
  const UserInfoMap user_info = {{u"email", u"a@b.example.test"},
                                 {u"gender", u"M"},
                                 {u"birth", u"19900305"},
                                 {u"addr_detail", u"2층"},
                                 {u"addr", u"서울"},
                                 {u"zip", u"04524"},
                                 {u"phone_no", u"01012345678"},
                                 {u"name", u"김"},
                                 {u"unknown", u"x"}};
  std::vector<bool> flags;
  // The callback records each set_fill_in_progress call in order.
  FillUserInfo(filler_, user_info, [&](bool on) { flags.push_back(on); });

  std::vector<std::string> focus_order;
  // Only focus entries are kept, with the six characters of ":focus" cut off: "name:focus" becomes
  // "name".
  for (const std::string& entry : log->entries) {
    if (entry.ends_with(":focus")) {
      focus_order.push_back(entry.substr(0, entry.size() - 6));
    }
  }
  EXPECT_EQ(focus_order, (std::vector<std::string>{
                             "name", "mobile1", "zip", "addr", "addr_detail",
                             "birth1", "gender_m", "email1", "agree"}));
  // The flag is raised around each of the eight keys and "agree".
  ASSERT_EQ(flags.size(), 18u);
  // Even positions must be true and odd ones false, so every raise is followed by its lowering
  // before the next key starts.
  for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(flags[i], i % 2 == 0);
  // Only email1 is registered, so it gets the whole address, as in the split case "email1 alone
  // gets it whole".
  EXPECT_EQ(Value(document.get(), u"email1"), "a@b.example.test");
  EXPECT_TRUE(Checked(document.get(), u"gender_m"));
  EXPECT_TRUE(Checked(document.get(), u"agree"));
}

// With no user data only the agree step runs: one raise of the flag, and the checkbox is still
// ticked.
TEST_F(FormFillerTest, EmptyUserInfoStillTicksAgree) {
  ComPtr<IHtmlDocument> document =
      Load(R"(<body><input id="a" type="checkbox"></body>)");
  Locate(document.get(), ListOf({Rec(u"agree", u"checkbox", u"id", u"a")}));
  int raised = 0;
  // Only the true calls are counted, so 1 means exactly one agree step.
  FillUserInfo(filler_, {}, [&](bool on) { raised += on ? 1 : 0; });
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(Checked(document.get(), u"a"));
}

}  // namespace
}  // namespace corvane
