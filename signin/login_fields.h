// The rules by which the sign-in add-on recognises a user-id input and a
// password input: the input's type, then either a site's known names or
// the generic word lists.
//
// Pure functions over plain facts read from an element; any thread.
#ifndef SIGNIN_LOGIN_FIELDS_H_
#define SIGNIN_LOGIN_FIELDS_H_

#include <string>
#include <string_view>

#include "signin/site_entry.h"

namespace corvane {

// What the predicates read from one element. Texts are lowercased; an
// absent name or id is the empty text.
struct InputFacts {
  bool is_input = false;  // an INPUT element
  std::u16string type;    // the input's type property ("text", "password")
  std::u16string id;
  std::u16string name;
};

// An INPUT of type "text" or "email" that carries one of the entry's id
// names (as id or name) or, when the entry has no pairs (or there is no
// entry), whose name — else whose id — contains one of the id words.
bool IsIdInput(const InputFacts& facts, const SiteEntry* entry);
// The same for an INPUT of type "password", the pairs' password names and
// the password words.
bool IsPasswordInput(const InputFacts& facts, const SiteEntry* entry);

}  // namespace corvane

#endif  // SIGNIN_LOGIN_FIELDS_H_
