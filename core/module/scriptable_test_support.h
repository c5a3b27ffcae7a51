// CScriptable: a script object with no members, for the module's tests
// that need some object answering IDispatch (and nothing else).
#ifndef CORE_MODULE_SCRIPTABLE_TEST_SUPPORT_H_
#define CORE_MODULE_SCRIPTABLE_TEST_SUPPORT_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "base/com/com_object.h"
#include "base/com/variant.h"

namespace corvane {

class CScriptable : public ComClass<CScriptable, IDispatch> {
 public:
  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

}  // namespace corvane

#endif  // CORE_MODULE_SCRIPTABLE_TEST_SUPPORT_H_
