// CMemoryDocument: the document object of an in-memory page. Answers
// IHtmlDocument and IEventTarget always, IHtmlDocument6 and IDocumentEvent
// only when the page's options offer them. One object per page at a time
// (MemoryPage::Document); it keeps the page alive. Tab thread only.
#ifndef PLATFORM_MEMORY_PAGE_MEMORY_DOCUMENT_H_
#define PLATFORM_MEMORY_PAGE_MEMORY_DOCUMENT_H_

#include <memory>

#include "base/com/com_object.h"
#include "platform/api/page/html_document.h"
#include "platform/api/page/html_events.h"
#include "platform/memory/page/memory_page.h"

namespace corvane {

class CMemoryDocument
    : public ComClass<CMemoryDocument, IHtmlDocument, IEventTarget,
                      IHtmlDocument6, IDocumentEvent> {
 public:
  explicit CMemoryDocument(std::shared_ptr<MemoryPage> page)
      : page_(std::move(page)) {}

  HRESULT QueryInterface(const IID& iid, void** out) override;
  void FinalRelease() { page_->Forget(this); }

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

  // IHtmlDocument6.
  HRESULT get_documentMode(int32_t* out) override;

  // IDocumentEvent.
  HRESULT createEvent(std::u16string_view event_interface,
                      ComPtr<IDomEvent>* out) override;

  MemoryPage& page() const { return *page_; }
  const std::shared_ptr<MemoryPage>& shared_page() const { return page_; }

 private:
  std::shared_ptr<MemoryPage> page_;
};

// The in-memory document behind document, or null for another kind.
CMemoryDocument* AsMemoryDocument(IUnknown* document);

// Listener bookkeeping shared by documents and elements.
HRESULT AddListener(DomNode& node, std::u16string_view type,
                    IDomEventListener* listener, bool use_capture);
HRESULT RemoveListener(DomNode& node, std::u16string_view type,
                       IDomEventListener* listener, bool use_capture);
// dispatchEvent of a foreign or in-memory event object at node.
HRESULT DispatchAt(MemoryPage& page, DomNode* node, IDomEvent* event,
                   bool* not_cancelled);

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_MEMORY_DOCUMENT_H_
