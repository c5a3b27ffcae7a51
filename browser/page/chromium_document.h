// CChromiumDocument and CChromiumWindow: the document and window objects
// of one document in a frame of a Chromium tab.
//
// The document answers IHtmlDocument, IEventTarget and IDocumentEvent (a
// modern document: no IHtmlDocument6), and IDispatch, so it can travel as
// a script argument (a page passing `document` to a script object). The
// window answers IHtmlWindow and IDispatchEx: its expandos are how the
// add-ons publish script objects into the page's main world.
//
// One object of each per document at a time (FrameDocument::Document /
// Window); they keep the document state alive. Tab thread only.
#ifndef BROWSER_PAGE_CHROMIUM_DOCUMENT_H_
#define BROWSER_PAGE_CHROMIUM_DOCUMENT_H_

#include <memory>
#include <span>

#include "base/com/com_object.h"
#include "base/com/variant.h"
#include "browser/page/frame_document.h"
#include "platform/api/page/html_document.h"
#include "platform/api/page/html_events.h"
#include "platform/api/page/html_window.h"

namespace corvane {

class CChromiumDocument
    : public ComClass<CChromiumDocument, IHtmlDocument, IEventTarget,
                      IDocumentEvent, IDispatch> {
 public:
  explicit CChromiumDocument(std::shared_ptr<FrameDocument> document)
      : document_(std::move(document)) {}
  void FinalRelease() { document_->Forget(this); }

  // IHtmlDocument.
  HRESULT get_URL(Bstr* out) override;
  HRESULT get_parentWindow(ComPtr<IHtmlWindow>* out) override;
  HRESULT get_title(Bstr* out) override;
  HRESULT get_readyState(Bstr* out) override;
  HRESULT get_all(ComPtr<IHtmlElementCollection>* out) override;
  HRESULT get_body(ComPtr<IHtmlElement>* out) override;
  HRESULT get_forms(ComPtr<IHtmlElementCollection>* out) override;
  HRESULT getElementById(std::u16string_view id,
                         ComPtr<IHtmlElement>* out) override;
  HRESULT get_activeElement(ComPtr<IHtmlElement>* out) override;
  HRESULT Advise(IHtmlDocumentEvents* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;

  // IEventTarget.
  HRESULT addEventListener(std::u16string_view type,
                           IDomEventListener* listener,
                           bool use_capture) override;
  HRESULT removeEventListener(std::u16string_view type,
                              IDomEventListener* listener,
                              bool use_capture) override;
  HRESULT dispatchEvent(IDomEvent* event, bool* not_cancelled) override;

  // IDocumentEvent.
  HRESULT createEvent(std::u16string_view event_interface,
                      ComPtr<IDomEvent>* out) override;

  // IDispatch: no members of its own.
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override;
  HRESULT Invoke(DISPID id, uint16_t flags, std::span<const Variant> args,
                 Variant* result) override;

  FrameDocument& document_state() const { return *document_; }
  const std::shared_ptr<FrameDocument>& shared_document() const {
    return document_;
  }

 private:
  // One of the info texts: 0 address, 1 title, 2 ready state.
  HRESULT Info(int index, Bstr* out);

  std::shared_ptr<FrameDocument> document_;
};

class CChromiumWindow
    : public ComClass<CChromiumWindow, IHtmlWindow, IDispatchEx> {
 public:
  explicit CChromiumWindow(std::shared_ptr<FrameDocument> document)
      : document_(std::move(document)) {}
  void FinalRelease() { document_->Forget(this); }

  // IHtmlWindow.
  HRESULT get_document(ComPtr<IHtmlDocument>* out) override;
  // Runs code in the page's main world; *result gets a text, number or
  // boolean result (others: empty).
  HRESULT execScript(std::u16string_view code, std::u16string_view language,
                     Variant* result) override;
  HRESULT put_opener(const Variant& opener) override;
  HRESULT get_opener(Variant* out) override;

  // IDispatchEx.
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override;
  HRESULT Invoke(DISPID id, uint16_t flags, std::span<const Variant> args,
                 Variant* result) override;
  HRESULT GetDispID(std::u16string_view name, uint32_t flags,
                    DISPID* id) override;

 private:
  std::shared_ptr<FrameDocument> document_;
};

// The Chromium document behind document, or null for another kind.
CChromiumDocument* AsChromiumDocument(IUnknown* document);

}  // namespace corvane

#endif  // BROWSER_PAGE_CHROMIUM_DOCUMENT_H_
