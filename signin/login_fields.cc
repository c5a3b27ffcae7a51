/*
 * Decides whether the facts read from one element describe a user-id input or a password input.
 * Each predicate first checks the input's type. When the site entry carries field pairs, only an
 * id or name exactly equal to a pair's name is accepted. Otherwise any name or id containing a
 * generic word is accepted.
 */
#include "signin/login_fields.h"

namespace corvane {
namespace {

// The generic words. Comparisons are on lowercased names, so only the
// lowercase words can ever match; the mixed-case ones ("loginId",
// "loginPwd"...) are covered by the shorter words and left out.
constexpr std::u16string_view kIdWords[] = {u"id",    u"user",   u"login",
                                            u"email", u"signin", u"userid"};
constexpr std::u16string_view kPasswordWords[] = {
    u"password", u"passwd", u"pwd", u"pw", u"pass", u"login", u"signin"};

// This is a plain substring test, so "pw" already covers "pwd" and "password". "login" and
// "signin" appear in both lists, so for those words only the type separates the two roles.
template <size_t N>
bool ContainsAny(std::u16string_view text,
                 const std::u16string_view (&words)[N]) {
  for (std::u16string_view word : words) {
    if (text.find(word) != std::u16string_view::npos) return true;
  }
  return false;
}

template <size_t N>
bool MatchesWords(const InputFacts& facts,
                  const std::u16string_view (&words)[N]) {
  return ContainsAny(facts.name, words) || ContainsAny(facts.id, words);
}

bool HasPairs(const SiteEntry* entry) {
  return entry != nullptr && !entry->field_pairs.empty();
}

}  // namespace

bool IsIdInput(const InputFacts& facts, const SiteEntry* entry) {
  if (!facts.is_input || (facts.type != u"text" && facts.type != u"email")) {
    return false;
  }
  if (!HasPairs(entry)) return MatchesWords(facts, kIdWords);
  for (const FieldPair& pair : entry->field_pairs) {
    if (facts.id == pair.id_name || facts.name == pair.id_name) return true;
  }
  return false;
}

bool IsPasswordInput(const InputFacts& facts, const SiteEntry* entry) {
  if (!facts.is_input || facts.type != u"password") return false;
  if (!HasPairs(entry)) return MatchesWords(facts, kPasswordWords);
  for (const FieldPair& pair : entry->field_pairs) {
    if (facts.id == pair.pw_name || facts.name == pair.pw_name) return true;
  }
  return false;
}

}  // namespace corvane
