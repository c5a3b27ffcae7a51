// Class objects: how a host makes the objects of a library's creatable
// classes. IClassFactory is the interface a class object answers; the
// ClassEntry rows of a library's object map say how each class is made;
// ClassObjectCache hands out one class object per class (DllGetClassObject).
//
// A class object does not count as one of the library's live objects (it
// lives in the cache until the module ends); a LockServer(true) does hold
// the module until the matching LockServer(false).
//
// Threads: CreateInstance runs on the caller's thread (a tab's thread for
// the add-on classes); the cache may be used from any thread.
#ifndef CORE_MODULE_CLASS_OBJECT_H_
#define CORE_MODULE_CLASS_OBJECT_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/com/unknown.h"
#include "base/mutex.h"
#include "core/module/addon_module.h"

namespace corvane {

class IClassFactory : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("00000001-0000-0000-C000-000000000046");
  using Base = IUnknown;

  // A new object of the class, queried for iid. CLASS_E_NOAGGREGATION when
  // outer is not null; E_OUTOFMEMORY when the object cannot be made;
  // E_POINTER for a null out.
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid,
                                 void** out) = 0;
  // Holds (true) or lets go of (false) the module.
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// One creatable class of a library, in registration order.
struct ClassEntry {
  CLSID clsid;
  // The coclass name ("KyxParloBho").
  std::u16string_view name;
  // The class's registry script (registry_script.h).
  std::string_view script;
  // Makes a new object with one reference owned by *out; an error value
  // when it cannot (no exception may leave it).
  std::function<HRESULT(ComPtr<IUnknown>* out)> create;
};

class ClassObjectCache {
 public:
  // module and classes outlive the cache.
  ClassObjectCache(AddonModule& module, const std::vector<ClassEntry>& classes)
      : module_(module), classes_(classes) {}
  ~ClassObjectCache();
  ClassObjectCache(const ClassObjectCache&) = delete;
  ClassObjectCache& operator=(const ClassObjectCache&) = delete;

  // The class object of clsid queried for iid: made under the module's lock
  // the first time, the same object afterwards. CLASS_E_CLASSNOTAVAILABLE
  // for a class not in the map; E_POINTER for a null out.
  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out);

  // Drops the cached class objects (the module ends).
  void Clear();

 private:
  AddonModule& module_;
  const std::vector<ClassEntry>& classes_;
  std::map<CLSID, ComPtr<IClassFactory>> cache_ GUARDED_BY(module_.mutex());
};

}  // namespace corvane

#endif  // CORE_MODULE_CLASS_OBJECT_H_
