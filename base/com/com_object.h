// ComClass: the implementation side of the object model (ATL's place).
//
//   class CThing : public ComClass<CThing, IFoo, IBar> { ... };
//   ComPtr<CThing> thing = MakeComObject<CThing>(args...);
//
// ComClass gives the object one atomic reference count, QueryInterface over
// the listed interfaces and their bases (walked through each interface's
// `Base`), and the identity rule: IUnknown is always reached through the
// first listed interface. The object deletes itself when its count reaches
// zero; FinalRelease() runs just before. Reference counting is thread-safe;
// everything else about an object is its own business.
//
// Every ComClass object alive in this binary is counted (LiveObjectCount):
// a shared library's copy of the core has its own count, which tells its
// module whether any of its objects is still in use.
#ifndef BASE_COM_COM_OBJECT_H_
#define BASE_COM_COM_OBJECT_H_

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "base/com/unknown.h"

namespace corvane {

namespace com_internal {

template <class I>
concept HasBase = requires {
  typename I::Base;
};

// Does interface I (or one of its bases) answer to iid?
template <class I>
constexpr bool Answers(const IID& iid) {
  if (iid == I::kIid) return true;
  if constexpr (HasBase<I>) {
    return Answers<typename I::Base>(iid);
  } else {
    return false;
  }
}

// Objects of this binary that have been constructed and not yet destroyed.
inline std::atomic<int64_t> live_objects{0};

}  // namespace com_internal

// How many ComClass objects of this binary are alive.
inline int64_t LiveObjectCount() {
  return com_internal::live_objects.load(std::memory_order_acquire);
}

template <class Derived, class First, class... Rest>
class ComClass : public First, public Rest... {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::kIid) {
      *out = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      FindInterface<First, Rest...>(iid, out);
    }
    if (!*out) {
      *out = static_cast<Derived*>(this)->QueryExtraInterface(iid);
      if (!*out) return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override {
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  uint32_t Release() override {
    uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
      static_cast<Derived*>(this)->FinalRelease();
      delete static_cast<Derived*>(this);
    }
    return left;
  }

  // Identity pointer of this object.
  IUnknown* GetUnknown() {
    return static_cast<IUnknown*>(static_cast<First*>(this));
  }

 protected:
  ComClass() {
    com_internal::live_objects.fetch_add(1, std::memory_order_relaxed);
  }
  virtual ~ComClass() {
    com_internal::live_objects.fetch_sub(1, std::memory_order_release);
  }
  ComClass(const ComClass&) = delete;
  ComClass& operator=(const ComClass&) = delete;

  // Hooks for derived classes (hidden by a same-named member).
  void FinalRelease() {}
  // An interface this object offers beyond the listed ones (for example a
  // tear-off), not yet AddRef'ed; nullptr when none.
  void* QueryExtraInterface(const IID&) { return nullptr; }

 private:
  template <class I, class... More>
  void FindInterface(const IID& iid, void** out) {
    if (com_internal::Answers<I>(iid)) {
      *out = static_cast<I*>(this);
      return;
    }
    if constexpr (sizeof...(More) > 0) FindInterface<More...>(iid, out);
  }

  std::atomic<uint32_t> refs_{0};
};

// Creates an object with one reference, owned by the returned pointer.
template <class T, class... Args>
ComPtr<T> MakeComObject(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace corvane

#endif  // BASE_COM_COM_OBJECT_H_
