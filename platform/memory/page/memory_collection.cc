/*
 * Implements CMemoryCollection. Every method reads its elements through Elements(). For live
 * scopes, Elements() rebuilds the cached list when the page's version differs from the version
 * last read, and a fixed collection keeps the list it was given. item, itemByName and the summary
 * readers wrap nodes through the page, so the caller gets the page's element objects.
 */
#include "platform/memory/page/memory_collection.h"

#include <string>

#include "platform/memory/page/memory_element.h"
#include "platform/memory/page/out_param.h"

namespace corvane {
namespace {

// An absent attribute gives a null Bstr here, and AttributeOrEmpty gives an empty string instead.
// The summaries use null for name and the extra attributes, and empty for id and class.
Bstr AttributeOrNull(const DomNode& node, std::u16string_view name) {
  const std::u16string* value = node.FindAttribute(name);
  return value ? Bstr(*value) : Bstr::Null();
}

Bstr AttributeOrEmpty(const DomNode& node, std::u16string_view name) {
  const std::u16string* value = node.FindAttribute(name);
  return Bstr(value ? *value : std::u16string());
}

}  // namespace

CMemoryCollection::CMemoryCollection(std::shared_ptr<MemoryPage> page,
                                     NodePtr root, Scope scope)
    : page_(std::move(page)), root_(std::move(root)), scope_(scope) {}

CMemoryCollection::CMemoryCollection(std::shared_ptr<MemoryPage> page,
                                     std::vector<NodePtr> fixed)
    : page_(std::move(page)),
      scope_(Scope::kFixed),
      elements_(std::move(fixed)),
      fresh_(true) {}

const std::vector<NodePtr>& CMemoryCollection::Elements() {
  if (scope_ == Scope::kFixed) return elements_;
  // The cache is reused only after a first fill and only while the page version is unchanged.
  // fresh_ starts false, so the first call always reads the tree.
  if (fresh_ && read_version_ == page_->version()) return elements_;
  elements_.clear();
  switch (scope_) {
    case Scope::kChildren:
      // Children scope takes only direct element children, leaving out text and comment nodes.
      for (const NodePtr& child : root_->children) {
        if (child->is_element()) elements_.push_back(child);
      }
      break;
    case Scope::kDescendants:
    case Scope::kForms:
      ForEachElement(*root_, [&](DomNode& node) {
        // The callback returns true for every node, so the walk visits everything, and the forms
        // scope keeps only form elements.
        if (scope_ == Scope::kDescendants || node.Is(u"form")) {
          elements_.push_back(node.shared_from_this());
        }
        return true;
      });
      break;
    case Scope::kFixed:
      break;
  }
  fresh_ = true;
  read_version_ = page_->version();
  return elements_;
}

HRESULT CMemoryCollection::get_length(int32_t* out) {
  return SetOut(out, static_cast<int32_t>(Elements().size()));
}

HRESULT CMemoryCollection::item(int32_t index, ComPtr<IHtmlElement>* out) {
  if (!out) return E_POINTER;
  const std::vector<NodePtr>& elements = Elements();
  // A negative index or one past the end is not an error: the call returns S_FALSE with a null
  // element.
  if (index < 0 || static_cast<size_t>(index) >= elements.size()) {
    *out = nullptr;
    return S_FALSE;
  }
  return SetOutObject(out, page_->Wrap(elements[index].get()));
}

HRESULT CMemoryCollection::itemByName(std::u16string_view name,
                                      ComPtr<IUnknown>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::vector<NodePtr> matches;
  for (const NodePtr& node : Elements()) {
    const std::u16string* id = node->FindAttribute(u"id");
    const std::u16string* node_name = node->FindAttribute(u"name");
    // A node matches when its id or its name attribute equals name exactly, using a case-sensitive
    // comparison.
    if ((id && *id == name) || (node_name && *node_name == name))
      matches.push_back(node);
  }
  if (matches.empty()) return S_FALSE;
  // With one match the element itself is returned. With several, a new fixed collection holds them
  // in the order Elements() lists them. With none, the call returns S_FALSE and a null result.
  if (matches.size() == 1) {
    *out = ComPtr<IUnknown>(page_->Wrap(matches[0].get())->GetUnknown());
    return S_OK;
  }
  auto collection = MakeComObject<CMemoryCollection>(page_, std::move(matches));
  *out = ComPtr<IUnknown>(collection->GetUnknown());
  return S_OK;
}

HRESULT CMemoryCollection::ReadSummaries(
    const std::vector<std::u16string>& extra_attrs,
    std::vector<ElementSummary>* out) {
  if (!out) return E_POINTER;
  const std::vector<NodePtr>& elements = Elements();
  out->clear();
  out->reserve(elements.size());
  for (const NodePtr& node : elements) {
    ElementSummary summary;
    summary.element = page_->Wrap(node.get());
    summary.tag_name = Bstr(TagNameText(node->name));
    summary.id = AttributeOrEmpty(*node, u"id");
    summary.class_name = AttributeOrEmpty(*node, u"class");
    summary.name = AttributeOrNull(*node, u"name");
    summary.type = ControlType(*node);
    summary.extra.reserve(extra_attrs.size());
    for (const std::u16string& attr : extra_attrs) {
      summary.extra.push_back(AttributeOrNull(*node, attr));
    }
    out->push_back(std::move(summary));
  }
  return S_OK;
}

HRESULT CMemoryCollection::ReadSummariesFor(
    const std::vector<std::u16string>& extra_attrs,
    const std::vector<std::u16string>& wanted,
    std::vector<ElementSummary>* out) {
  if (!out) return E_POINTER;
  // An empty wanted text is refused because finding an empty string succeeds in every class name,
  // which would keep every row.
  for (const std::u16string& text : wanted) {
    if (text.empty()) return E_INVALIDARG;
  }
  std::vector<ElementSummary> rows;
  const HRESULT hr = ReadSummaries(extra_attrs, &rows);
  if (Failed(hr)) return hr;
  // A null id, name or extra attribute never matches, so an absent attribute cannot equal a wanted
  // text.
  const auto wanted_text = [&wanted](const Bstr& text) {
    if (text.is_null()) return false;
    for (const std::u16string& one : wanted) {
      if (text.view() == one) return true;
    }
    return false;
  };
  out->clear();
  for (ElementSummary& row : rows) {
    // A row is kept when its id, name or any extra attribute equals a wanted text exactly, or when
    // its class contains a wanted text anywhere. For example, wanted btn keeps class="btn-primary"
    // and also class="submitbtn". An empty wanted list keeps no rows.
    bool keep = wanted_text(row.id) || wanted_text(row.name);
    for (const std::u16string& one : wanted) {
      keep =
          keep || row.class_name.view().find(one) != std::u16string_view::npos;
    }
    for (const Bstr& text : row.extra) keep = keep || wanted_text(text);
    if (keep) out->push_back(std::move(row));
  }
  return S_OK;
}

}  // namespace corvane
