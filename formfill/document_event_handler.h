// CDocumentEventHandler: watches one recognised document (the top-level
// page or a frame) for the form-fill add-on object. It keeps the page's
// FormFiller and the catalogue entry whose start button was placed, and
// re-tries the placement whenever the document reports a property change.
//
// Ownership: created by the add-on object at NavigateComplete2 and held in
// its page handler table; the handler holds a reference on the add-on's
// script interface and (while attached) the document holds the handler as
// its event sink. Detach breaks both directions' work: the sink is
// disconnected, the references stay until the handler is released.
// Threads: the tab's thread only.
#ifndef FORMFILL_DOCUMENT_EVENT_HANDLER_H_
#define FORMFILL_DOCUMENT_EVENT_HANDLER_H_

#include <cstdint>

#include "base/com/com_object.h"
#include "core/net/service_context.h"
#include "formfill/catalogue_entry.h"
#include "formfill/field_list_cache.h"
#include "formfill/form_filler.h"
#include "formfill/kyx_script.h"
#include "platform/api/message_loop.h"
#include "platform/api/page/html_document.h"

namespace corvane {

// The handler's own interface; it has no members of its own.
class IDocumentEventHandler : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("2C8E4F67-9D1A-4B73-A5E6-7F3B1C9D2A48");
  using Base = IUnknown;

 protected:
  ~IDocumentEventHandler() = default;
};

class CDocumentEventHandler
    : public ComClass<CDocumentEventHandler, IDocumentEventHandler,
                      IHtmlDocumentEvents> {
 public:
  // All three outlive the handler (module-wide objects).
  CDocumentEventHandler(const ServiceContext& service,
                        FieldListCache& field_lists, MessageLoop& loop);

  // Keeps addon and document, points at entries (owned by the catalogue,
  // never freed) and connects to the document's events. A connection
  // failure leaves the handler without events. Must not be called while
  // attached.
  void Attach(ComPtr<IKyxParloBho> addon, IHtmlDocument* document,
              const CatalogueEntryList* entries);
  // Tells the add-on the page goes away (DocumentEventHandlerClose) and
  // disconnects from the document. References stay until release.
  void Detach();

  // Tries the entries in order; the first one whose start button is placed
  // becomes the chosen entry and the page's script object is published.
  // False at once while a fill is in progress, and when no entry fits.
  bool TryPlaceStartButton();

  bool fill_in_progress() const { return fill_in_progress_; }
  void set_fill_in_progress(bool on) { fill_in_progress_ = on; }

  const CatalogueEntry& chosen_entry() const { return chosen_; }
  // Completes the chosen entry from `entry` (all of it) when its site,
  // service or category code is empty.
  void CompleteChosenEntry(const CatalogueEntry& entry);
  FormFiller& form_filler() { return filler_; }
  IHtmlDocument* document() const { return document_.get(); }
  bool attached() const { return cookie_ != 0; }

  // IHtmlDocumentEvents.
  void onpropertychange(IHtmlEventObj* event) override;
  void onmouseover(IHtmlEventObj*) override {}
  void onmouseout(IHtmlEventObj*) override {}

 private:
  uint32_t cookie_ = 0;
  ComPtr<IHtmlDocument> document_;
  FormFiller filler_;
  ComPtr<IKyxParloBho> addon_;
  CatalogueEntry chosen_{u"", u"", u"", u"", 0};
  const CatalogueEntryList* entries_ = nullptr;
  bool fill_in_progress_ = false;
};

}  // namespace corvane

#endif  // FORMFILL_DOCUMENT_EVENT_HANDLER_H_
