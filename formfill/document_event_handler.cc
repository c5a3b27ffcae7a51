/*
 * Connects a document's events to start-button placement for the add-on object. Attach stores the
 * add-on, document and catalogue entries and subscribes, and each property change retries
 * placement over the entries. Detach notifies the add-on and unsubscribes, and a non-zero cookie_
 * marks the subscription.
 */
#include "formfill/document_event_handler.h"

namespace corvane {

CDocumentEventHandler::CDocumentEventHandler(const ServiceContext& service,
                                             FieldListCache& field_lists,
                                             MessageLoop& loop)
    : filler_(service, field_lists, loop) {}

void CDocumentEventHandler::Attach(ComPtr<IKyxParloBho> addon,
                                   IHtmlDocument* document,
                                   const CatalogueEntryList* entries) {
  addon_ = std::move(addon);
  document_ = ComPtr<IHtmlDocument>(document);
  entries_ = entries;
  // A zero cookie means not subscribed, so a failed Advise leaves attached() false; a second
  // Attach replaces the stored pointers without subscribing again.
  if (!document_ || cookie_ != 0) return;
  uint32_t cookie = 0;
  if (Succeeded(document_->Advise(this, &cookie))) cookie_ = cookie;
}

void CDocumentEventHandler::Detach() {
  if (addon_) addon_->DocumentEventHandlerClose(document_.get());
  if (document_ && cookie_ != 0) {
    document_->Unadvise(cookie_);
  }
  cookie_ = 0;
}

bool CDocumentEventHandler::TryPlaceStartButton() {
  if (fill_in_progress_ || !entries_ || !document_) return false;
  const CatalogueEntry* placed = nullptr;
  for (const CatalogueEntry& entry : *entries_) {
    // A non-zero result means the button was placed; entries are tried in catalogue order and the
    // first such entry wins.
    if (filler_.PlaceStartButton(document_.get(), entry.site_code,
                                 entry.service_type) != 0) {
      placed = &entry;
      break;
    }
  }
  if (!placed) return false;
  chosen_ = *placed;
  filler_.set_site_code(placed->site_code);
  if (addon_) addon_->InstallWebInterface(document_.get());
  return true;
}

void CDocumentEventHandler::CompleteChosenEntry(const CatalogueEntry& entry) {
  // Any one empty code replaces the whole entry, not just the missing code.
  if (chosen_.site_code.empty() || chosen_.service_code.empty() ||
      chosen_.ctg_code.empty()) {
    chosen_ = entry;
  }
}

void CDocumentEventHandler::onpropertychange(IHtmlEventObj*) {
  // Keep this object alive if the placement leads to our own release.
  ComPtr<CDocumentEventHandler> keep(this);
  TryPlaceStartButton();
}

}  // namespace corvane
