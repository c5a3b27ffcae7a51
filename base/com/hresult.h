// Result codes of the object model: the HRESULT values that the add-ons,
// their script interfaces and the module exports return.
#ifndef BASE_COM_HRESULT_H_
#define BASE_COM_HRESULT_H_

#include <cstdint>

namespace corvane {

using HRESULT = int32_t;

// Keeps the bit pattern, so a code with the top bit set becomes negative: 0x80004005 is below
// zero, and Failed tests for that.
inline constexpr HRESULT MakeHresult(uint32_t bits) {
  return static_cast<HRESULT>(bits);
}

inline constexpr HRESULT S_OK = 0;
// Non-negative, so Succeeded(S_FALSE) is true like S_OK.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeHresult(0x80004004u);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
// These three equal HresultFromWin32 of 5, 14 and 87.
inline constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeHresult(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201u);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006u);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000Eu);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802Bu);

// A Win32 error code carried as an HRESULT (facility 7), as the module
// exports report registry failures.
inline constexpr HRESULT HresultFromWin32(uint32_t error) {
  // Example: error 5 gives 0x80070005, which is E_ACCESSDENIED. Only the low 16 bits are kept, so
  // 0x12345 becomes 0x80072345. Zero maps to S_OK rather than to 0x80070000.
  return error == 0 ? S_OK : MakeHresult((error & 0x0000FFFFu) | 0x80070000u);
}

// The sign bit alone decides; any non-negative code is success.
inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

}  // namespace corvane

#endif  // BASE_COM_HRESULT_H_
