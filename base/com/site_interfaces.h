// The browser's hosting interfaces that an add-on object answers: the site
// it is given (IObjectWithSite) and the safety options of its script
// interface (IObjectSafety; the add-on objects keep their options in an
// ObjectSafetyOptions).
//
// Interfaces only; implemented by the add-on object, called on the tab's
// thread.
#ifndef BASE_COM_SITE_INTERFACES_H_
#define BASE_COM_SITE_INTERFACES_H_

#include <cstdint>

#include "base/com/unknown.h"

namespace corvane {

class IObjectWithSite : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("FC4801A3-2BA9-11CF-A229-00AA003D7352");
  using Base = IUnknown;

  // site null withdraws the site; see the add-on object for the results.
  virtual HRESULT SetSite(IUnknown* site) = 0;
  // The stored site queried for iid; E_FAIL without a site.
  virtual HRESULT GetSite(const IID& iid, void** out) = 0;

 protected:
  ~IObjectWithSite() = default;
};

class IObjectSafety : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("CB5BDC81-93C1-11CF-8F20-00805F2CD064");
  using Base = IUnknown;

  virtual HRESULT GetInterfaceSafetyOptions(const IID& iid, uint32_t* supported,
                                            uint32_t* enabled) = 0;
  virtual HRESULT SetInterfaceSafetyOptions(const IID& iid, uint32_t mask,
                                            uint32_t enabled) = 0;

 protected:
  ~IObjectSafety() = default;
};

}  // namespace corvane

#endif  // BASE_COM_SITE_INTERFACES_H_
