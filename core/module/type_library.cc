/*
 * Looks up method DISPIDs by name for the interfaces a TypeLibrary describes, and builds the
 * registry script text that registers the library. Lookup finds the interface by IID with a linear
 * scan, then matches the method name while ignoring only ASCII letter case, so each DISPID comes
 * from the method's position. The script text is built line by line, with one TypeLib key for the
 * library and one Interface key for each interface, and it leaves %MODULE% and %MODULEDIR% for the
 * script runner to fill in.
 */
#include "core/module/type_library.h"

#include <cstdio>

#include "core/module/registry_script.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// The marshaller class of dual interfaces.
constexpr char kDualProxyStub[] = "{00020424-0000-0000-C000-000000000046}";

// Only A to Z are folded, so "GETNAME" matches "GetName", but non-ASCII letters must match
// exactly.
bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// Each name is converted to UTF-8 and passed through QuoteScriptText before it goes into the
// script text.
std::string Quoted(std::u16string_view text) {
  return QuoteScriptText(ToUtf8(text));
}

}  // namespace

const TypeInterface* TypeLibrary::FindInterface(const IID& iid) const {
  for (const TypeInterface& type : interfaces) {
    // The first interface with a matching IID wins, and null is returned when none matches.
    if (type.iid == iid) return &type;
  }
  return nullptr;
}

std::u16string TypeLibrary::Description(const TypeInterface& type) {
  return std::u16string(type.name) + u" 인터페이스";
}

HRESULT TypeLibrary::GetIDsOfNames(const IID& iid, std::u16string_view name,
                                   DISPID* id) const {
  if (!id) return E_POINTER;
  *id = DISPID_UNKNOWN;
  const TypeInterface* type = FindInterface(iid);
  if (!type) return DISP_E_UNKNOWNINTERFACE;
  for (size_t i = 0; i < type->methods.size(); ++i) {
    if (SameIgnoringAsciiCase(type->methods[i], name)) {
      *id = TypeLibraryDispId(i);
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

std::string TypeLibrary::VersionText() const {
  return std::to_string(major_version) + "." + std::to_string(minor_version);
}

std::string TypeLibrary::RegistrationScript() const {
  char lcid_text[16];
  // The locale is written as lowercase hex with no prefix, so 0x409 becomes the key name "409".
  std::snprintf(lcid_text, sizeof lcid_text, "%x", lcid);
  const std::string libid_text = libid.ToBracedAscii();
  std::string s = "HKCR\n{\n  NoRemove TypeLib\n  {\n";
  // ForceRemove deletes the whole LIBID subtree on unregistration, while the TypeLib parent is
  // NoRemove and stays.
  s += "    ForceRemove '" + libid_text + "'\n    {\n";
  s += "      '" + VersionText() + "' = s " + Quoted(help_string) + "\n";
  s += "      {\n";
  s += "        '" + std::string(lcid_text) +
       "'\n        {\n          linux = s '%MODULE%'\n        }\n";
  s += "        FLAGS = s '0'\n";
  s += "        HELPDIR = s '%MODULEDIR%'\n";
  s += "      }\n    }\n  }\n";
  s += "  NoRemove Interface\n  {\n";
  // Every interface is registered, including one with no methods, and its key is named by the
  // braced IID.
  for (const TypeInterface& type : interfaces) {
    s += "    ForceRemove '" + type.iid.ToBracedAscii() + "' = s " +
         Quoted(type.name) + "\n    {\n";
    s += "      ProxyStubClsid32 = s '" + std::string(kDualProxyStub) + "'\n";
    s += "      TypeLib = s '" + libid_text + "'\n      {\n";
    s += "        val Version = s '" + VersionText() + "'\n      }\n";
    s += "    }\n";
  }
  s += "  }\n}\n";
  return s;
}

}  // namespace corvane
