/*
 * Implements the window object on top of its MemoryPage. The document comes from the page's single
 * document object, execScript only records scripts, and the IDispatchEx expando calls are
 * forwarded to the page, which keeps names, values and DISPIDs. GetIDsOfNames is GetDispID with no
 * flags, so plain lookups ignore case and never create a name.
 */
#include "platform/memory/page/memory_window.h"

#include "core/text/text_case.h"
#include "platform/memory/page/memory_document.h"
#include "platform/memory/page/out_param.h"

namespace corvane {

// Gives null when window is not a CMemoryWindow.
CMemoryWindow* AsMemoryWindow(IUnknown* window) {
  return dynamic_cast<CMemoryWindow*>(window);
}

HRESULT CMemoryWindow::get_document(ComPtr<IHtmlDocument>* out) {
  return SetOutObject(out, page_->Document());
}

HRESULT CMemoryWindow::execScript(std::u16string_view code,
                                  std::u16string_view language,
                                  Variant* result) {
  // No script engine: the script is recorded for tests to inspect.
  const std::u16string lang = AsciiLower(language);
  // The language is compared lower-cased, so "JavaScript" passes, and an empty language is
  // accepted as well. A rejected script is not recorded.
  if (!lang.empty() && lang != u"javascript" && lang != u"jscript")
    return E_INVALIDARG;
  page_->scripts().push_back(
      ExecutedScript{std::u16string(code), std::u16string(language)});
  // result is optional. It receives an empty Variant because nothing is executed.
  if (result) *result = Variant();
  return S_OK;
}

HRESULT CMemoryWindow::put_opener(const Variant& opener) {
  page_->opener() = opener;
  return S_OK;
}

HRESULT CMemoryWindow::get_opener(Variant* out) {
  return SetOut(out, page_->opener());
}

HRESULT CMemoryWindow::GetIDsOfNames(std::u16string_view name, DISPID* id) {
  return GetDispID(name, 0, id);
}

HRESULT CMemoryWindow::GetDispID(std::u16string_view name, uint32_t flags,
                                 DISPID* id) {
  return page_->FindExpando(name, (flags & kFdexNameCaseSensitive) != 0,
                            (flags & kFdexNameEnsure) != 0, id);
}

HRESULT CMemoryWindow::Invoke(DISPID id, uint16_t flags,
                              std::span<const Variant> args, Variant* result) {
  // A put is tested before a get, so flags carrying both are handled as a put. A put needs exactly
  // one argument. Flags with neither bit, such as a method call, give DISP_E_MEMBERNOTFOUND.
  if (flags & DISPATCH_PROPERTYPUT) {
    if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
    return page_->PutExpando(id, args[0]);
  }
  if (flags & DISPATCH_PROPERTYGET) {
    Variant value;
    if (HRESULT hr = page_->GetExpando(id, &value); Failed(hr)) return hr;
    if (result) *result = value;
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace corvane
