// Variant: the small tagged value that crosses script interfaces. It holds
// only the kinds this system passes: empty, null, bool, 32-bit integer,
// pointer-sized integer, text and dispatch object.
#ifndef BASE_COM_VARIANT_H_
#define BASE_COM_VARIANT_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "base/com/bstr.h"
#include "base/com/unknown.h"

namespace corvane {

class Variant;

// Script-callable objects: a member is found by name (DISPID) and called
// with Invoke. Names compare case-insensitively, as script engines expect.
using DISPID = int32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;

enum DispatchFlags : uint16_t {
  DISPATCH_METHOD = 0x1,
  DISPATCH_PROPERTYGET = 0x2,
  DISPATCH_PROPERTYPUT = 0x4,
};

class IDispatch : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("00020400-0000-0000-C000-000000000046");
  using Base = IUnknown;

  // DISP_E_UNKNOWNNAME when the object has no member of that name.
  virtual HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) = 0;
  // Calls member id with args in call order (first argument first; unlike
  // the platform's reversed array). result may be null when unwanted.
  virtual HRESULT Invoke(DISPID id, uint16_t flags,
                         std::span<const Variant> args, Variant* result) = 0;

 protected:
  ~IDispatch() = default;
};

enum class VarType : uint16_t {
  kEmpty = 0,     // VT_EMPTY
  kNull = 1,      // VT_NULL
  kI4 = 3,        // VT_I4
  kBstr = 8,      // VT_BSTR
  kDispatch = 9,  // VT_DISPATCH
  kBool = 11,     // VT_BOOL
  kIntPtr = 37,   // VT_INT_PTR
};

class Variant {
 public:
  struct Null {};

  Variant() = default;
  static Variant MakeNull() { return Variant(Null{}); }
  Variant(bool b) : v_(b) {}
  Variant(int32_t i) : v_(i) {}
  static Variant IntPtr(intptr_t i) {
    Variant v;
    v.v_ = IntPtrBox{i};
    return v;
  }
  Variant(Bstr s) : v_(std::move(s)) {}
  Variant(std::u16string s) : v_(Bstr(std::move(s))) {}
  Variant(const char16_t* s) : v_(Bstr(s)) {}
  Variant(ComPtr<IDispatch> d) : v_(std::move(d)) {}

  VarType type() const {
    switch (v_.index()) {
      case 0:
        return VarType::kEmpty;
      case 1:
        return VarType::kNull;
      case 2:
        return VarType::kBool;
      case 3:
        return VarType::kI4;
      case 4:
        return VarType::kIntPtr;
      case 5:
        return VarType::kBstr;
      default:
        return VarType::kDispatch;
    }
  }
  bool is_empty() const { return type() == VarType::kEmpty; }
  bool is_null() const { return type() == VarType::kNull; }

  // Typed reads; nullopt / null when the variant holds another kind.
  std::optional<bool> AsBool() const { return Get<bool>(); }
  std::optional<int32_t> AsI4() const { return Get<int32_t>(); }
  std::optional<intptr_t> AsIntPtr() const {
    if (auto* p = std::get_if<IntPtrBox>(&v_)) return p->value;
    return std::nullopt;
  }
  const Bstr* AsBstr() const { return std::get_if<Bstr>(&v_); }
  ComPtr<IDispatch> AsDispatch() const {
    if (auto* p = std::get_if<ComPtr<IDispatch>>(&v_)) return *p;
    return nullptr;
  }

 private:
  struct IntPtrBox {
    intptr_t value;
  };
  explicit Variant(Null) : v_(Null{}) {}
  template <class T>
  std::optional<T> Get() const {
    if (auto* p = std::get_if<T>(&v_)) return *p;
    return std::nullopt;
  }

  std::variant<std::monostate, Null, bool, int32_t, IntPtrBox, Bstr,
               ComPtr<IDispatch>>
      v_;
};

}  // namespace corvane

#endif  // BASE_COM_VARIANT_H_
