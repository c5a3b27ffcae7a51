// IHtmlElementCollection: a live list of elements (a document's all
// elements or forms, an element's children or descendants, the matches of
// a name). Read by index 0 .. length-1; an item that fails is skipped.
//
// ReadSummaries is the bulk read: for every element of the collection, in
// order, its reference and the texts the add-ons read page-wide, answered
// in one call. An implementation that reaches its page over a wire answers
// it with one round trip; the texts are exactly what the single reads
// would return. ReadSummariesFor is the same read narrowed for a search by
// texts: it may leave out the rows of elements that cannot match any of
// them, so a page reached over a wire sends (and makes handles for) only a
// few rows.
//
// Called only on the tab's thread.
#ifndef PLATFORM_API_PAGE_HTML_COLLECTION_H_
#define PLATFORM_API_PAGE_HTML_COLLECTION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/com/bstr.h"
#include "base/com/unknown.h"

namespace corvane {

class IHtmlElement;

struct ElementSummary {
  ComPtr<IHtmlElement> element;
  Bstr tag_name;    // get_tagName ("INPUT")
  Bstr id;          // get_id ("" when absent)
  Bstr class_name;  // get_className ("" when absent)
  Bstr name;        // getAttribute("name"): null when absent
  // The type property of input, button and select elements (what their
  // kind's get_type answers, e.g. "text", "submit", "select-one"); null
  // for every other element.
  Bstr type;
  // getAttribute of each name asked for, in the order asked; null when
  // absent.
  std::vector<Bstr> extra;
};

class IHtmlElementCollection : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("2A618565-BE77-4510-8CA9-D916E1D1BE11");
  using Base = IUnknown;

  virtual HRESULT get_length(int32_t* out) = 0;
  // The element at index; S_FALSE and null when out of range.
  virtual HRESULT item(int32_t index, ComPtr<IHtmlElement>* out) = 0;
  // The element whose id or name attribute equals name (case-sensitive).
  // When several match, *out is a collection of them
  // (IHtmlElementCollection); one match is the element (IHtmlElement);
  // none is S_FALSE and null.
  virtual HRESULT itemByName(std::u16string_view name,
                             ComPtr<IUnknown>* out) = 0;
  // The bulk read described above; *out is replaced.
  virtual HRESULT ReadSummaries(const std::vector<std::u16string>& extra_attrs,
                                std::vector<ElementSummary>* out) = 0;
  // The bulk read for a search of `wanted` (each text not empty): the rows,
  // in order and complete as above, of at least every element whose id,
  // name or one of extra_attrs equals one of the texts or whose class name
  // contains one; rows of other elements may be left out. E_INVALIDARG
  // when a wanted text is empty.
  virtual HRESULT ReadSummariesFor(
      const std::vector<std::u16string>& extra_attrs,
      const std::vector<std::u16string>& wanted,
      std::vector<ElementSummary>* out) = 0;

 protected:
  ~IHtmlElementCollection() = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_HTML_COLLECTION_H_
