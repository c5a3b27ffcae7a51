// TypeLibrary: the type information a library publishes for its script
// interfaces: the library's name, LIBID, version, locale and help string,
// each interface (name, IID, description "<name> 인터페이스", its methods
// in slot order) and each creatable class with its default interface.
//
// It answers the IDispatch name lookups of the add-on objects (method n
// of an interface has DISPID 0x60020000 + n; names compare without ASCII
// letter case) and gives the registry script that registers the library
// (TypeLib and Interface keys under HKCR).
//
// Immutable data; any thread.
#ifndef CORE_MODULE_TYPE_LIBRARY_H_
#define CORE_MODULE_TYPE_LIBRARY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/com/guid.h"
#include "base/com/hresult.h"
#include "base/com/variant.h"

namespace corvane {

// The DISPID of the method in slot `position` (0 = first own method).
inline constexpr DISPID TypeLibraryDispId(size_t position) {
  return static_cast<DISPID>(0x60020000 + position);
}

struct TypeInterface {
  std::u16string_view name;
  IID iid;
  // Own methods in slot order (after IDispatch's seven).
  std::vector<std::u16string_view> methods;
  // Dual, non-extensible, OLE-automation compatible.
  bool dual = true;
};

struct TypeCoclass {
  std::u16string_view name;
  CLSID clsid;
  std::u16string_view default_interface;
};

struct TypeLibrary {
  std::u16string_view name;
  Guid libid;
  uint16_t major_version = 1;
  uint16_t minor_version = 0;
  uint32_t lcid = 0x409;
  std::u16string_view help_string;
  std::vector<TypeInterface> interfaces;
  std::vector<TypeCoclass> coclasses;

  // The interface of that IID, or null.
  const TypeInterface* FindInterface(const IID& iid) const;
  // "<name> 인터페이스".
  static std::u16string Description(const TypeInterface& type);
  // The DISPID of a method of the interface: DISP_E_UNKNOWNNAME (and
  // DISPID_UNKNOWN) for an unknown name, DISP_E_UNKNOWNINTERFACE for an
  // interface the library does not describe, E_POINTER for a null id.
  HRESULT GetIDsOfNames(const IID& iid, std::u16string_view name,
                        DISPID* id) const;
  // "1.0".
  std::string VersionText() const;
  // The registry script of the library's registration (HKCR\TypeLib and
  // HKCR\Interface for each interface); uses the %MODULE% replacement.
  std::string RegistrationScript() const;
};

}  // namespace corvane

#endif  // CORE_MODULE_TYPE_LIBRARY_H_
