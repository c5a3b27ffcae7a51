// Helpers for the out-parameters of the in-memory page objects.
#ifndef PLATFORM_MEMORY_PAGE_OUT_PARAM_H_
#define PLATFORM_MEMORY_PAGE_OUT_PARAM_H_

#include <utility>

#include "base/com/unknown.h"

namespace corvane {

// Stores value in *out; E_POINTER when out is null.
template <class T, class V>
HRESULT SetOut(T* out, V&& value) {
  if (!out) return E_POINTER;
  *out = std::forward<V>(value);
  return S_OK;
}

// Stores an object reference; S_FALSE when it is null (absence).
template <class T, class U>
HRESULT SetOutObject(ComPtr<T>* out, const ComPtr<U>& value) {
  if (!out) return E_POINTER;
  *out = ComPtr<T>(value.get());
  return value ? S_OK : S_FALSE;
}

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_OUT_PARAM_H_
