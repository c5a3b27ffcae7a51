// CChromiumCollection: a live collection of a page in Chromium (a
// document's elements or forms, an element's children, descendants or
// options) or a fixed list (the matches of itemByName). It is a
// description of the list; every member asks the page again, so it stays
// live. ReadSummaries answers with one call into the page; the control
// types it reads answer the elements' get_type for the rest of the host's
// task (FrameDocument::BeginSnapshot), so matching a scan's results
// against a kind costs no further calls.
//
// Keeps its document state alive. Tab thread only.
#ifndef BROWSER_PAGE_CHROMIUM_COLLECTION_H_
#define BROWSER_PAGE_CHROMIUM_COLLECTION_H_

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "browser/page/frame_document.h"
#include "platform/api/page/html_collection.h"

namespace corvane {

class CChromiumCollection
    : public ComClass<CChromiumCollection, IHtmlElementCollection> {
 public:
  // spec: the page script's collection description ({"k": "all"}, ...).
  // keep: element objects a fixed list holds, so their handles stay valid.
  CChromiumCollection(std::shared_ptr<FrameDocument> document, Json::Value spec,
                      std::vector<ComPtr<IHtmlElement>> keep = {});

  HRESULT get_length(int32_t* out) override;
  HRESULT item(int32_t index, ComPtr<IHtmlElement>* out) override;
  HRESULT itemByName(std::u16string_view name, ComPtr<IUnknown>* out) override;
  HRESULT ReadSummaries(const std::vector<std::u16string>& extra_attrs,
                        std::vector<ElementSummary>* out) override;
  // The page narrows the rows with one selector query (see summaries in
  // page_world.js), or sends them all when the texts cannot be put in one.
  HRESULT ReadSummariesFor(const std::vector<std::u16string>& extra_attrs,
                           const std::vector<std::u16string>& wanted,
                           std::vector<ElementSummary>* out) override;

 private:
  // Both reads; `wanted` empty: every row.
  HRESULT Read(const std::vector<std::u16string>& extra_attrs,
               const std::vector<std::u16string>& wanted,
               std::vector<ElementSummary>* out);

  std::shared_ptr<FrameDocument> document_;
  Json::Value spec_;
  std::vector<ComPtr<IHtmlElement>> keep_;
};

// A collection of `kind` ("all", "forms") of a document, or ("children",
// "desc", "options") of the element with `handle`.
ComPtr<CChromiumCollection> MakeCollection(
    const std::shared_ptr<FrameDocument>& document, const char* kind,
    int32_t handle = 0);

}  // namespace corvane

#endif  // BROWSER_PAGE_CHROMIUM_COLLECTION_H_
