// CMemoryCollection: a live element collection of an in-memory page: the
// descendants or children of a node, the forms of a document, or a fixed
// list (the several matches of a name). A live collection re-reads the
// tree when the page has changed since its last read. Tab thread only.
#ifndef PLATFORM_MEMORY_PAGE_MEMORY_COLLECTION_H_
#define PLATFORM_MEMORY_PAGE_MEMORY_COLLECTION_H_

#include <memory>
#include <vector>

#include "base/com/com_object.h"
#include "platform/api/page/html_collection.h"
#include "platform/memory/page/dom_node.h"
#include "platform/memory/page/memory_page.h"

namespace corvane {

class CMemoryCollection
    : public ComClass<CMemoryCollection, IHtmlElementCollection> {
 public:
  enum class Scope { kDescendants, kChildren, kForms, kFixed };

  CMemoryCollection(std::shared_ptr<MemoryPage> page, NodePtr root,
                    Scope scope);
  CMemoryCollection(std::shared_ptr<MemoryPage> page,
                    std::vector<NodePtr> fixed);

  HRESULT get_length(int32_t* out) override;
  HRESULT item(int32_t index, ComPtr<IHtmlElement>* out) override;
  HRESULT itemByName(std::u16string_view name, ComPtr<IUnknown>* out) override;
  HRESULT ReadSummaries(const std::vector<std::u16string>& extra_attrs,
                        std::vector<ElementSummary>* out) override;
  // Leaves out every row it may (the rows a search cannot match), so the
  // add-ons' tests see what a page over a wire sends.
  HRESULT ReadSummariesFor(const std::vector<std::u16string>& extra_attrs,
                           const std::vector<std::u16string>& wanted,
                           std::vector<ElementSummary>* out) override;

 private:
  const std::vector<NodePtr>& Elements();

  std::shared_ptr<MemoryPage> page_;
  NodePtr root_;
  Scope scope_;
  std::vector<NodePtr> elements_;
  bool fresh_ = false;
  uint64_t read_version_ = 0;
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_MEMORY_COLLECTION_H_
