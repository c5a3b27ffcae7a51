// Script-argument readers: how the add-ons' member tables (DispatchTable
// handlers of the form-fill object, the sign-in object and the web view
// container) turn the Variants a script passes into a member's parameters,
// and the few call shapes those tables repeat.
//
// The kinds a reader takes:
//   - text (BSTR): kBstr; kEmpty and kNull read as the null text.
//   - long (32-bit number): kI4, kBool (true 1, false 0), kIntPtr
//     (truncated to 32 bits).
//   - long pointer (LONG_PTR): kI4 and kIntPtr only. A bool is refused
//     (DISP_E_TYPEMISMATCH from the shapes below). Every LONG_PTR of the
//     add-ons names something: a controller handle (Exec, PutAccountInfo,
//     ShowWebViewer's param), a window (ShowWebViewer's hParent) or a
//     count of milliseconds or minutes (the toast's display time and skip
//     time). `true` read as 1 would name the first controller handle ever
//     issued, or window 1. Pages never need it: the page bridge hands a
//     page's numbers over as kI4 and its booleans as kBool, and the
//     add-ons' own callers pass kIntPtr.
//   - object: kDispatch, or kEmpty / kNull for none.
// A reader returns false (and leaves *out alone) for any other kind.
//
// The call shapes check the argument count first (DISP_E_BADPARAMCOUNT),
// then the kinds (DISP_E_TYPEMISMATCH), and only then call the member, so
// a refused call never reaches the add-on.
//
// Stateless functions; any thread.
#ifndef CORE_MODULE_SCRIPT_ARGS_H_
#define CORE_MODULE_SCRIPT_ARGS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "base/com/bstr.h"
#include "base/com/variant.h"

namespace corvane::script_args {

using Args = std::span<const Variant>;

bool ReadText(const Variant& v, Bstr* out);
bool ReadLong(const Variant& v, int32_t* out);
bool ReadLongPtr(const Variant& v, intptr_t* out);
// The dispatch object as it was passed (no QueryInterface), or null.
bool ReadObject(const Variant& v, ComPtr<IUnknown>* out);

// The object queried for interface I: null for none and for an object
// that does not answer I (which is not a kind error).
template <class I>
bool ReadObjectAs(const Variant& v, ComPtr<I>* out) {
  if (v.type() == VarType::kDispatch) {
    ComPtr<IDispatch> object = v.AsDispatch();
    *out = object ? object.template As<I>() : nullptr;
    return true;
  }
  if (v.is_empty() || v.is_null()) {
    *out = nullptr;
    return true;
  }
  return false;
}

// When a text-returning member's text goes back to the script.
enum class TextBack {
  kOnSuccess,  // any success code, S_FALSE included
  kOnSOkOnly,  // S_OK only: S_FALSE hands back no value
};

// --- Call shapes; `call` is any callable of the member's parameters ---

// No arguments.
template <class Call>
HRESULT NoArgs(Args args, Call&& call) {
  return args.empty() ? call() : DISP_E_BADPARAMCOUNT;
}

// No arguments; the member's text (Bstr*) is the result on success.
template <class Call>
HRESULT TextResult(Args args, Variant* result, Call&& call) {
  if (!args.empty()) return DISP_E_BADPARAMCOUNT;
  Bstr out;
  const HRESULT hr = call(&out);
  if (Succeeded(hr)) *result = Variant(std::move(out));
  return hr;
}

// No arguments; the member's long (int32_t*) is the result on success.
template <class Call>
HRESULT LongResult(Args args, Variant* result, Call&& call) {
  if (!args.empty()) return DISP_E_BADPARAMCOUNT;
  int32_t out = 0;
  const HRESULT hr = call(&out);
  if (Succeeded(hr)) *result = Variant(out);
  return hr;
}

// One text in (const Bstr&), one text out (Bstr*), handed back as `back`
// says.
template <class Call>
HRESULT TextToText(Args args, Variant* result, TextBack back, Call&& call) {
  if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
  Bstr in;
  if (!ReadText(args[0], &in)) return DISP_E_TYPEMISMATCH;
  Bstr out;
  const HRESULT hr = call(in, &out);
  const bool hand_back =
      back == TextBack::kOnSuccess ? Succeeded(hr) : hr == S_OK;
  if (hand_back) *result = Variant(std::move(out));
  return hr;
}

// One text (const Bstr&).
template <class Call>
HRESULT OneText(Args args, Call&& call) {
  if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
  Bstr text;
  if (!ReadText(args[0], &text)) return DISP_E_TYPEMISMATCH;
  return call(text);
}

// N longs, handed over as an int32_t array of N.
template <size_t N, class Call>
HRESULT Longs(Args args, Call&& call) {
  static_assert(N > 0);
  if (args.size() != N) return DISP_E_BADPARAMCOUNT;
  int32_t values[N] = {};
  for (size_t i = 0; i < N; ++i) {
    if (!ReadLong(args[i], &values[i])) return DISP_E_TYPEMISMATCH;
  }
  return call(values);
}

// One long pointer (intptr_t).
template <class Call>
HRESULT OneLongPtr(Args args, Call&& call) {
  if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
  intptr_t value = 0;
  if (!ReadLongPtr(args[0], &value)) return DISP_E_TYPEMISMATCH;
  return call(value);
}

// One object (IUnknown*, null for none).
template <class Call>
HRESULT OneObject(Args args, Call&& call) {
  if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
  ComPtr<IUnknown> object;
  if (!ReadObject(args[0], &object)) return DISP_E_TYPEMISMATCH;
  return call(object.get());
}

}  // namespace corvane::script_args

#endif  // CORE_MODULE_SCRIPT_ARGS_H_
