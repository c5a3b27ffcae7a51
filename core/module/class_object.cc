/*
 * Implements class objects and their per-module cache. GetClassObject finds the ClassEntry for a
 * CLSID with a linear scan. Under the module's lock it then makes at most one CClassObject per
 * CLSID, and hands that object out queried for the asked interface. A CClassObject makes instances
 * through its entry's create function and forwards LockServer to the module's lock count. Clear
 * swaps the cache out under the lock, so the cached class objects are let go only after the lock
 * is released.
 */
#include "core/module/class_object.h"

#include <atomic>
#include <exception>
#include <new>

#include "base/mutex.h"

namespace corvane {
namespace {

// The class object of one entry. Its count is its own: it is not one of
// the library's live objects, so a cached class object never keeps the
// library loaded.
class CClassObject final : public IClassFactory {
 public:
  CClassObject(AddonModule& module, const ClassEntry& entry)
      : module_(module), entry_(entry) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IUnknown::kIid && iid != IClassFactory::kIid) {
      return E_NOINTERFACE;
    }
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override {
    // Relaxed is enough for an increment; the acq_rel decrement in Release orders every holder's
    // writes before the delete.
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  uint32_t Release() override {
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused before create runs, so no object is made for it.
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      ComPtr<IUnknown> object;
      if (HRESULT hr = entry_.create(&object); Failed(hr)) return hr;
      if (!object) return E_OUTOFMEMORY;
      // The local ComPtr lets go of its reference on return, so the object lives on only through
      // what the query put in *out.
      return object->QueryInterface(iid, out);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  HRESULT LockServer(bool lock) override {
    if (lock) {
      module_.Lock();
    } else {
      module_.Unlock();
    }
    return S_OK;
  }

 private:
  // Private, so only Release, on reaching zero, destroys the object.
  ~CClassObject() = default;

  AddonModule& module_;
  // Refers into the cache's classes vector, which must outlive every class object.
  const ClassEntry& entry_;
  std::atomic<uint32_t> refs_{0};
};

}  // namespace

ClassObjectCache::~ClassObjectCache() { Clear(); }

HRESULT ClassObjectCache::GetClassObject(const CLSID& clsid, const IID& iid,
                                         void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const ClassEntry* entry = nullptr;
  for (const ClassEntry& candidate : classes_) {
    if (candidate.clsid == clsid) {
      entry = &candidate;
      break;
    }
  }
  if (!entry) return CLASS_E_CLASSNOTAVAILABLE;
  ComPtr<IClassFactory> factory;
  {
    MutexLock lock(module_.mutex());
    // operator[] inserts an empty slot the first time a CLSID is seen; the next line fills it.
    ComPtr<IClassFactory>& cached = cache_[clsid];
    if (!cached)
      cached = ComPtr<IClassFactory>(new CClassObject(module_, *entry));
    factory = cached;
  }
  // Queried outside the lock; the local reference keeps the factory alive even if Clear runs
  // meanwhile.
  return factory->QueryInterface(iid, out);
}

void ClassObjectCache::Clear() {
  std::map<CLSID, ComPtr<IClassFactory>> cache;
  {
    MutexLock lock(module_.mutex());
    // The swapped-out map is destroyed when the function returns, after the lock is gone, so the
    // class objects are released outside the module's lock.
    cache.swap(cache_);
  }
}

}  // namespace corvane
