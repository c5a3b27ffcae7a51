/*
 * Turns one script Variant into one parameter value by trying the accepted kinds in turn. Each
 * reader assigns *out only when a kind matches, so a false return leaves the caller's value as it
 * was.
 */
#include "core/module/script_args.h"

namespace corvane::script_args {

bool ReadText(const Variant& v, Bstr* out) {
  if (const Bstr* text = v.AsBstr()) {
    *out = *text;
    return true;
  }
  if (v.is_empty() || v.is_null()) {
    *out = Bstr::Null();
    return true;
  }
  return false;
}

bool ReadLong(const Variant& v, int32_t* out) {
  if (auto i = v.AsI4()) {
    *out = *i;
    return true;
  }
  if (auto b = v.AsBool()) {
    *out = *b ? 1 : 0;
    return true;
  }
  if (auto p = v.AsIntPtr()) {
    *out = static_cast<int32_t>(*p);
    return true;
  }
  return false;
}

bool ReadLongPtr(const Variant& v, intptr_t* out) {
  // No kBool: see the header.
  if (auto i = v.AsI4()) {
    *out = *i;
    return true;
  }
  if (auto p = v.AsIntPtr()) {
    *out = *p;
    return true;
  }
  return false;
}

bool ReadObject(const Variant& v, ComPtr<IUnknown>* out) {
  if (v.type() == VarType::kDispatch) {
    *out = ComPtr<IUnknown>(v.AsDispatch().get());
    return true;
  }
  if (v.is_empty() || v.is_null()) {
    *out = nullptr;
    return true;
  }
  return false;
}

}  // namespace corvane::script_args
