// The root of the object model: reference-counted interfaces that are found
// by interface id, and the smart pointer that holds them.
//
// Every interface derives from IUnknown, declares `static constexpr IID kIid`
// and `using Base = <its parent interface>`. Objects are created with a count
// of one held by the creator (see com_object.h) and destroy themselves when
// the count reaches zero.
//
// Identity: QueryInterface(IUnknown::kIid) returns the same pointer for every
// interface of one object, so two references name the same object exactly
// when their IUnknown pointers are equal (IsSameObject).
#ifndef BASE_COM_UNKNOWN_H_
#define BASE_COM_UNKNOWN_H_

#include <cstdint>
#include <utility>

#include "base/com/guid.h"
#include "base/com/hresult.h"

namespace corvane {

class IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("00000000-0000-0000-C000-000000000046");

  // Stores an AddRef'ed pointer to the interface `iid` in *out, or nullptr
  // and E_NOINTERFACE. E_POINTER when out is null.
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Owning reference to an interface; AddRef on copy, Release on destruction.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to p (AddRef).
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U>
  ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.get())) {}
  ~ComPtr() { reset(); }

  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).swap(*this);
    return *this;
  }

  // Adopts a pointer whose reference the caller already owns (no AddRef).
  static ComPtr Adopt(T* p) {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  // Gives up the reference without Release; the caller owns it.
  T* Detach() { return std::exchange(p_, nullptr); }

  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For out-parameters: releases the current reference and returns the
  // address of the raw pointer as void**.
  void** ReleaseAndGetAddressOf() {
    reset();
    return reinterpret_cast<void**>(&p_);
  }

  // QueryInterface for U; null when the object does not have it.
  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> out;
    if (p_) p_->QueryInterface(U::kIid, out.ReleaseAndGetAddressOf());
    return out;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) {
    return a.p_ == b.p_;
  }
  friend bool operator==(const ComPtr& a, std::nullptr_t) {
    return a.p_ == nullptr;
  }

 private:
  T* p_ = nullptr;
};

// True when both references name one object (or both are null).
template <class A, class B>
bool IsSameObject(A* a, B* b) {
  if (!a || !b) return !a && !b;
  ComPtr<IUnknown> ua, ub;
  a->QueryInterface(IUnknown::kIid, ua.ReleaseAndGetAddressOf());
  b->QueryInterface(IUnknown::kIid, ub.ReleaseAndGetAddressOf());
  return ua && ua.get() == ub.get();
}
template <class A, class B>
bool IsSameObject(const ComPtr<A>& a, const ComPtr<B>& b) {
  return IsSameObject(a.get(), b.get());
}

}  // namespace corvane

#endif  // BASE_COM_UNKNOWN_H_
