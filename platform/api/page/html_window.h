// The window of a document (IHTMLWindow2 with IDispatchEx). The window's
// expando properties are how the add-ons publish their script objects: a
// name made with GetDispID(name, kFdexNameEnsure) and assigned with
// Invoke(DISPATCH_PROPERTYPUT). Tab thread only; every member can fail.
#ifndef PLATFORM_API_PAGE_HTML_WINDOW_H_
#define PLATFORM_API_PAGE_HTML_WINDOW_H_

#include <cstdint>
#include <string_view>

#include "base/com/bstr.h"
#include "base/com/variant.h"

namespace corvane {

class IHtmlDocument;

// GetDispID flags.
inline constexpr uint32_t kFdexNameCaseSensitive = 0x1;
inline constexpr uint32_t kFdexNameEnsure = 0x2;

// IDispatch with names that can be created at run time.
class IDispatchEx : public IDispatch {
 public:
  static constexpr IID kIid = MakeGuid("4F8C854F-5AFD-4955-9147-DBB6D96DC8F1");
  using Base = IDispatch;

  // The DISPID of name; with kFdexNameEnsure a missing name is created (as
  // an empty property). DISP_E_UNKNOWNNAME otherwise. The same name always
  // gets the same DISPID.
  virtual HRESULT GetDispID(std::u16string_view name, uint32_t flags,
                            DISPID* id) = 0;

 protected:
  ~IDispatchEx() = default;
};

class IHtmlWindow : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("6774BD65-B2C5-4F51-AD2F-36D113928346");
  using Base = IUnknown;

  virtual HRESULT get_document(ComPtr<IHtmlDocument>* out) = 0;
  // Runs script text in the page; language "javascript" (or "jscript").
  // result may be null.
  virtual HRESULT execScript(std::u16string_view code,
                             std::u16string_view language, Variant* result) = 0;
  // The window that opened this one (a window's dispatch object or null).
  virtual HRESULT put_opener(const Variant& opener) = 0;
  virtual HRESULT get_opener(Variant* out) = 0;

 protected:
  ~IHtmlWindow() = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_HTML_WINDOW_H_
