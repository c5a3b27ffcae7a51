// ObjectSafetyOptions: the safety options an add-on object keeps for
// IObjectSafety, and the rules of its two calls:
//   - Get: for an interface the object answers, supported = safe for
//     untrusted caller | safe for untrusted data (3) and enabled = the
//     current options; otherwise E_NOINTERFACE with both 0;
//   - Set: E_NOINTERFACE for an interface the object does not answer,
//     E_FAIL when mask asks for any other option than those two, else
//     current = (enabled & mask) | (current & ~mask).
// Whether the object answers an interface is asked of the object itself
// (QueryInterface).
//
// A member of the add-on object; the object's thread.
#ifndef CORE_MODULE_OBJECT_SAFETY_H_
#define CORE_MODULE_OBJECT_SAFETY_H_

#include <cstdint>

#include "base/com/unknown.h"

namespace corvane {

inline constexpr uint32_t kSafeForUntrustedCaller = 0x1;
inline constexpr uint32_t kSafeForUntrustedData = 0x2;
inline constexpr uint32_t kSupportedSafetyOptions =
    kSafeForUntrustedCaller | kSafeForUntrustedData;

class ObjectSafetyOptions {
 public:
  HRESULT Get(IUnknown& object, const IID& iid, uint32_t* supported,
              uint32_t* enabled) const {
    if (!supported || !enabled) return E_POINTER;
    *supported = 0;
    *enabled = 0;
    if (!Answers(object, iid)) return E_NOINTERFACE;
    *supported = kSupportedSafetyOptions;
    *enabled = current_;
    return S_OK;
  }

  HRESULT Set(IUnknown& object, const IID& iid, uint32_t mask,
              uint32_t enabled) {
    if (!Answers(object, iid)) return E_NOINTERFACE;
    if (mask & ~kSupportedSafetyOptions) return E_FAIL;
    current_ = (enabled & mask) | (current_ & ~mask);
    return S_OK;
  }

  uint32_t current() const { return current_; }

 private:
  static bool Answers(IUnknown& object, const IID& iid) {
    ComPtr<IUnknown> found;
    return Succeeded(
        object.QueryInterface(iid, found.ReleaseAndGetAddressOf()));
  }

  uint32_t current_ = 0;
};

}  // namespace corvane

#endif  // CORE_MODULE_OBJECT_SAFETY_H_
