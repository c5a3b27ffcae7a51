/*
 * Host-side document and window objects for one frame document, both built on one shared
 * FrameDocument that runs named operations in the page and returns their JSON replies. Reads on
 * the document ask the page with an operation such as "info", "body", "byId" or "active", and the
 * returned reference is turned into an element wrapper by FrameDocument::Wrap. Event sinks,
 * listeners and dispatch are delegated to the FrameDocument, with handle 0 standing for the
 * document itself. The window evaluates script in the page's main world and keeps its expandos and
 * opener in the same FrameDocument.
 */
#include "browser/page/chromium_document.h"

#include "browser/devtools/json_read.h"
#include "browser/page/chromium_collection.h"
#include "browser/page/chromium_element.h"
#include "browser/page/chromium_events.h"
#include "core/text/text_case.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Converts a script result into a Variant: strings widen to UTF-16, booleans stay booleans, and
// integers that fit in 32 bits become numbers; null, objects, arrays and other values give an
// empty Variant.
Variant VariantOf(const Json::Value& value) {
  if (value.isString()) return Variant(ToWide(value.asString()));
  if (value.isBool()) return Variant(value.asBool());
  // Numbers beyond 32 bits (the page chooses them) come back empty.
  if (std::optional<int32_t> number = JsonIntTruncated(value)) {
    return Variant(*number);
  }
  return Variant();
}

}  // namespace

// The concrete class is checked after the query, so a foreign object that answers IHtmlDocument
// still gives null. The query's own reference is released on return, so the raw pointer stays
// valid only while the caller holds its reference.
CChromiumDocument* AsChromiumDocument(IUnknown* document) {
  if (!document) return nullptr;
  ComPtr<IHtmlDocument> html;
  document->QueryInterface(IHtmlDocument::kIid, html.ReleaseAndGetAddressOf());
  return dynamic_cast<CChromiumDocument*>(html.get());
}

// Asks the page for "info" on every call, with no caching. The reply must be a three-element
// array, and index picks one of its texts; callers pass only 0, 1 or 2. Any other reply shape
// gives E_FAIL and leaves *out unchanged.
HRESULT CChromiumDocument::Info(int index, Bstr* out) {
  if (!out) return E_POINTER;
  std::optional<Json::Value> info = document_->Run("info", Json::Value());
  if (!info || !info->isArray() || info->size() != 3) return E_FAIL;
  *out = JsonText((*info)[index]);
  return S_OK;
}

HRESULT CChromiumDocument::get_URL(Bstr* out) { return Info(0, out); }
HRESULT CChromiumDocument::get_title(Bstr* out) { return Info(1, out); }
HRESULT CChromiumDocument::get_readyState(Bstr* out) { return Info(2, out); }

// The window comes from the same FrameDocument, so the document and its window share one state.
HRESULT CChromiumDocument::get_parentWindow(ComPtr<IHtmlWindow>* out) {
  if (!out) return E_POINTER;
  *out = ComPtr<IHtmlWindow>(document_->Window().get());
  return S_OK;
}

// The operation name "all" or "forms" decides what the collection asks the page for; no element
// handle is passed, so the query covers the whole document.
HRESULT CChromiumDocument::get_all(ComPtr<IHtmlElementCollection>* out) {
  if (!out) return E_POINTER;
  *out = ComPtr<IHtmlElementCollection>(MakeCollection(document_, "all").get());
  return S_OK;
}

HRESULT CChromiumDocument::get_forms(ComPtr<IHtmlElementCollection>* out) {
  if (!out) return E_POINTER;
  *out =
      ComPtr<IHtmlElementCollection>(MakeCollection(document_, "forms").get());
  return S_OK;
}

// *out is cleared first so every failure leaves it null. E_FAIL means the page call failed;
// S_FALSE means the reply wrapped to no element.
HRESULT CChromiumDocument::get_body(ComPtr<IHtmlElement>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::optional<Json::Value> ref = document_->Run("body", Json::Value());
  if (!ref) return E_FAIL;
  *out = ComPtr<IHtmlElement>(document_->Wrap(*ref).get());
  return *out ? S_OK : S_FALSE;
}

HRESULT CChromiumDocument::getElementById(std::u16string_view id,
                                          ComPtr<IHtmlElement>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A whole-document summary read in this snapshot knows every id: the
  // first element in document order with the id, as the page answers.
  const FrameDocument::SummaryCache& cache = document_->summary_cache();
  // An empty id skips the cache. A zero stamp means no whole-document summary has been read, and a
  // summary stamped with an earlier snapshot is ignored, so page changes made since that read are
  // still seen.
  if (!id.empty() && cache.whole_document_in != 0 &&
      cache.whole_document_in == document_->snapshot()) {
    for (const ElementSummary& summary : cache.rows) {
      if (summary.id.view() == id) {
        *out = summary.element;
        return S_OK;
      }
    }
    // The summary covers this snapshot completely, so a miss is reported as S_FALSE without asking
    // the page.
    return S_FALSE;
  }
  // Otherwise the page answers "byId", with the id converted to UTF-8 as its only argument.
  Json::Value args(Json::arrayValue);
  args.append(ToUtf8(id));
  std::optional<Json::Value> ref = document_->Run("byId", args);
  if (!ref) return E_FAIL;
  *out = ComPtr<IHtmlElement>(document_->Wrap(*ref).get());
  return *out ? S_OK : S_FALSE;
}

HRESULT CChromiumDocument::get_activeElement(ComPtr<IHtmlElement>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::optional<Json::Value> ref = document_->Run("active", Json::Value());
  if (!ref) return E_FAIL;
  *out = ComPtr<IHtmlElement>(document_->Wrap(*ref).get());
  return *out ? S_OK : S_FALSE;
}

HRESULT CChromiumDocument::Advise(IHtmlDocumentEvents* sink, uint32_t* cookie) {
  if (!sink || !cookie) return E_POINTER;
  // A closed document takes no new sinks. The cookie from AddSink is the only handle for Unadvise,
  // which gives E_INVALIDARG for a cookie the document does not hold.
  if (document_->closed()) return E_FAIL;
  *cookie = document_->AddSink(ComPtr<IHtmlDocumentEvents>(sink));
  return S_OK;
}

HRESULT CChromiumDocument::Unadvise(uint32_t cookie) {
  return document_->RemoveSink(cookie) ? S_OK : E_INVALIDARG;
}

HRESULT CChromiumDocument::addEventListener(std::u16string_view type,
                                            IDomEventListener* listener,
                                            bool use_capture) {
  // Handle 0 addresses the document itself; elements pass their own handle to the same
  // FrameDocument calls.
  return document_->AddListener(0, type, listener, use_capture);
}

HRESULT CChromiumDocument::removeEventListener(std::u16string_view type,
                                               IDomEventListener* listener,
                                               bool use_capture) {
  return document_->RemoveListener(0, type, listener, use_capture);
}

HRESULT CChromiumDocument::dispatchEvent(IDomEvent* event,
                                         bool* not_cancelled) {
  // Only events of this module's own event class, as made by createEvent or fireEvent, can be
  // dispatched; any other IDomEvent gives E_INVALIDARG.
  auto* own = dynamic_cast<CChromiumDomEvent*>(event);
  if (!own) return E_INVALIDARG;
  return own->DispatchAt(*document_, 0, not_cancelled);
}

HRESULT CChromiumDocument::createEvent(std::u16string_view event_interface,
                                       ComPtr<IDomEvent>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The match is exact and case-sensitive, so "htmlevents" gets E_INVALIDARG. The new event keeps
  // the matched name as its interface.
  static constexpr std::u16string_view kKnown[] = {
      u"HTMLEvents", u"Events", u"UIEvents", u"MouseEvents", u"KeyboardEvents"};
  for (std::u16string_view known : kKnown) {
    if (known == event_interface) {
      *out = ComPtr<IDomEvent>(
          MakeComObject<CChromiumDomEvent>(std::u16string(known)).get());
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

// The document has no named members: every name is unknown, and every Invoke fails.
HRESULT CChromiumDocument::GetIDsOfNames(std::u16string_view, DISPID* id) {
  if (id) *id = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT CChromiumDocument::Invoke(DISPID, uint16_t, std::span<const Variant>,
                                  Variant*) {
  return DISP_E_MEMBERNOTFOUND;
}

// --- Window ---

HRESULT CChromiumWindow::get_document(ComPtr<IHtmlDocument>* out) {
  if (!out) return E_POINTER;
  *out = ComPtr<IHtmlDocument>(document_->Document().get());
  return S_OK;
}

HRESULT CChromiumWindow::execScript(std::u16string_view code,
                                    std::u16string_view language,
                                    Variant* result) {
  // The language is compared after ASCII lowercasing, so "JavaScript" and "JScript" both pass, and
  // an empty language is taken as script too.
  const std::u16string lower = AsciiLower(language);
  if (!lower.empty() && lower != u"javascript" && lower != u"jscript") {
    return E_INVALIDARG;
  }
  std::optional<Json::Value> value =
      document_->EvaluateInMainWorld(ToUtf8(code));
  // When the evaluation gives no value, the call reports DISP_E_EXCEPTION. result may be null when
  // the caller wants no value.
  if (!value) return DISP_E_EXCEPTION;
  if (result) *result = VariantOf(*value);
  return S_OK;
}

HRESULT CChromiumWindow::put_opener(const Variant& opener) {
  // The opener is stored as any Variant, without checks, and get_opener hands it back unchanged.
  document_->opener() = opener;
  return S_OK;
}

HRESULT CChromiumWindow::get_opener(Variant* out) {
  if (!out) return E_POINTER;
  *out = document_->opener();
  return S_OK;
}

// A plain name lookup never creates an expando. GetDispID creates one only when kFdexNameEnsure is
// set, which gives a new property an id before its first put.
HRESULT CChromiumWindow::GetIDsOfNames(std::u16string_view name, DISPID* id) {
  return document_->FindExpando(name, false, id);
}

HRESULT CChromiumWindow::GetDispID(std::u16string_view name, uint32_t flags,
                                   DISPID* id) {
  return document_->FindExpando(name, (flags & kFdexNameEnsure) != 0, id);
}

HRESULT CChromiumWindow::Invoke(DISPID id, uint16_t flags,
                                std::span<const Variant> args,
                                Variant* result) {
  // A put is checked before a get, so flags carrying both are treated as a put; a put needs
  // exactly one argument.
  if (flags & DISPATCH_PROPERTYPUT) {
    if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
    return document_->PutExpando(id, args[0]);
  }
  if (flags & DISPATCH_PROPERTYGET) {
    Variant value;
    // The expando value is copied out only on success, and result may be null.
    if (HRESULT hr = document_->GetExpando(id, &value); Failed(hr)) return hr;
    if (result) *result = std::move(value);
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace corvane
