/*
 * Decides whether an address is on the configured service host or is a web address, reads the
 * address of the document a browser shows, and gates script calls on these checks.
 * IsServiceHostAddress tries the configured base and its https form, and each form is compared by
 * HasBasePrefix. CPageBoundExternal forwards name lookups to its target every time, but forwards
 * Invoke only while its caller_trusted_ predicate answers true. ForServicePage builds that
 * predicate from ShownDocumentAddress and IsServiceHostAddress, so the check runs again at each
 * call on whatever page the browser shows then.
 */
#include "signin/web_view_container_external.h"

#include "core/text/text_case.h"
#include "core/text/text_convert.h"
#include "platform/api/page/html_document.h"

namespace corvane {
namespace {

bool HasBasePrefix(std::u16string_view address, std::u16string_view base) {
  // An empty base matches nothing. This also covers the "" that HttpsForm returns for a base
  // without a scheme.
  if (base.empty() || address.size() < base.size()) return false;
  if (AsciiLower(address.substr(0, base.size())) != AsciiLower(base)) {
    return false;
  }
  if (address.size() == base.size()) return true;
  const char16_t next = address[base.size()];
  // The character after the base must end it, so "/app" does not match "/apps" but does match
  // "/app/", "/app?" and "/app#".
  return next == u'/' || next == u'?' || next == u'#';
}

// The base address with its scheme replaced by https ("" without scheme).
std::u16string HttpsForm(std::u16string_view base) {
  const size_t scheme_end = base.find(u"://");
  if (scheme_end == std::u16string_view::npos) return u"";
  return u"https://" + std::u16string(base.substr(scheme_end + 3));
}

bool OnBase(const std::string& base_utf8, std::u16string_view address) {
  // The UTF-8 base is converted at every check, so the configured value is read each time.
  const std::u16string base = ToWide(base_utf8);
  return HasBasePrefix(address, base) ||
         HasBasePrefix(address, HttpsForm(base));
}

}  // namespace

bool IsServiceHostAddress(const ServiceContext& service,
                          std::u16string_view address) {
  return OnBase(service.service_host, address);
}

bool IsWebAddress(std::u16string_view address) {
  for (std::u16string_view scheme : {u"http://", u"https://"}) {
    if (address.size() <= scheme.size() ||
        AsciiLower(address.substr(0, scheme.size())) != scheme) {
      continue;
    }
    const char16_t first = address[scheme.size()];
    return first != u'/' && first != u'\\' && first != u'?' && first != u'#';
  }
  return false;
}

std::u16string ShownDocumentAddress(IWebBrowser* browser) {
  if (!browser) return u"";
  ComPtr<IHtmlDocument> document;
  // Anything but S_OK, including S_FALSE or a null document, counts as no document.
  if (browser->get_Document(&document) != S_OK || !document) return u"";
  Bstr url;
  // A failed URL read yields "", which no base matches.
  if (Failed(document->get_URL(&url))) return u"";
  return url.str();
}

ComPtr<IDispatch> CPageBoundExternal::ForServicePage(
    ComPtr<IDispatch> target, ComPtr<IWebBrowser> browser,
    const ServiceContext& service) {
  // The lambda keeps only the address of service, so that ServiceContext must stay alive as long
  // as the wrapper.
  const ServiceContext* context = &service;
  // The predicate reads the shown document's address anew at every call. When the browser's page
  // moves off the service host, the same wrapper starts refusing immediately.
  auto external =
      MakeComObject<CPageBoundExternal>(std::move(target), [browser, context] {
        return IsServiceHostAddress(*context,
                                    ShownDocumentAddress(browser.get()));
      });
  return ComPtr<IDispatch>(external.get());
}

HRESULT CPageBoundExternal::GetIDsOfNames(std::u16string_view name,
                                          DISPID* id) {
  // A null out pointer is refused before the target is consulted.
  if (!id) return E_POINTER;
  if (!target_) {
    *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  // Name lookups are not gated, so a refused member still resolves to its DISPID.
  return target_->GetIDsOfNames(name, id);
}

HRESULT CPageBoundExternal::Invoke(DISPID id, uint16_t flags,
                                   std::span<const Variant> args,
                                   Variant* result) {
  if (!target_) return DISP_E_MEMBERNOTFOUND;
  // A missing predicate counts as not trusted.
  if (!caller_trusted_ || !caller_trusted_()) {
    // The result is cleared so nothing the caller put in it survives. S_FALSE is not a failure, so
    // the script goes on without an error.
    if (result) *result = Variant();
    return S_FALSE;
  }
  return target_->Invoke(id, flags, args, result);
}

}  // namespace corvane
