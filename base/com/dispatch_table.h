// DispatchTable: a table-driven IDispatch for script interfaces. A class
// lists its members once (name, DISPID, handler) and forwards
// GetIDsOfNames/Invoke to the table:
//
//   static const DispatchTable<CThing> kTable({
//       {u"GetVersion", 1, [](CThing& t, Args a, Variant* r) { ... }},
//   });
//
// Names match case-insensitively (ASCII). A handler returns the member's
// HRESULT; argument count and kinds are the handler's to check.
#ifndef BASE_COM_DISPATCH_TABLE_H_
#define BASE_COM_DISPATCH_TABLE_H_

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/com/variant.h"

namespace corvane {

template <class T>
class DispatchTable {
 public:
  using Args = std::span<const Variant>;
  using Handler = std::function<HRESULT(T&, Args, Variant*)>;
  struct Member {
    std::u16string_view name;
    DISPID id;
    Handler handler;
  };

  explicit DispatchTable(std::initializer_list<Member> members)
      : members_(members) {}

  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) const {
    if (!id) return E_POINTER;
    for (const Member& m : members_) {
      if (EqualsIgnoreAsciiCase(m.name, name)) {
        *id = m.id;
        return S_OK;
      }
    }
    *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT Invoke(T& self, DISPID id, Args args, Variant* result) const {
    for (const Member& m : members_) {
      if (m.id == id) {
        Variant ignored;
        return m.handler(self, args, result ? result : &ignored);
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  const std::vector<Member>& members() const { return members_; }

 private:
  static bool EqualsIgnoreAsciiCase(std::u16string_view a,
                                    std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char16_t x = a[i], y = b[i];
      if (x >= u'A' && x <= u'Z') x = x - u'A' + u'a';
      if (y >= u'A' && y <= u'Z') y = y - u'A' + u'a';
      if (x != y) return false;
    }
    return true;
  }

  std::vector<Member> members_;
};

}  // namespace corvane

#endif  // BASE_COM_DISPATCH_TABLE_H_
