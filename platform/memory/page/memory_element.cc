/*
 * Implements CMemoryElement, the wrapper of one DomNode of a MemoryPage. Reads come straight from
 * the node: attributes, stored geometry, or markup from the serializer. Writes change the node,
 * then call the page's NotifyChange with the lower-cased attribute name, onclick or innerHTML. The
 * node's wrapper pointer refers back to a wrapper and is cleared when that wrapper is finally
 * released. Interfaces tied to a kind of element are answered only for matching tags.
 */
#include "platform/memory/page/memory_element.h"

#include "core/text/text_case.h"
#include "core/text/text_convert.h"
#include "platform/memory/page/html_parser.h"
#include "platform/memory/page/html_serializer.h"
#include "platform/memory/page/memory_collection.h"
#include "platform/memory/page/memory_document.h"
#include "platform/memory/page/memory_style.h"
#include "platform/memory/page/out_param.h"

namespace corvane {
namespace {

// The handler object of an inline on... attribute. There is no script
// engine: the text is kept and calling the object does nothing.
class CInlineHandler : public ComClass<CInlineHandler, IDispatch> {
 public:
  explicit CInlineHandler(std::u16string source) : source_(std::move(source)) {}
  // The handler knows no names, so every name lookup fails with DISPID_UNKNOWN.
  HRESULT GetIDsOfNames(std::u16string_view, DISPID* id) override {
    if (id) *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  // Calling the handler does nothing and succeeds with an empty result.
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant* result) override {
    if (result) *result = Variant();
    return S_OK;
  }

 private:
  std::u16string source_;
};

bool IsVoidElement(std::u16string_view tag) {
  static constexpr std::u16string_view kVoid[] = {
      u"area",  u"base", u"br",   u"col",   u"embed",  u"hr",    u"img",
      u"input", u"link", u"meta", u"param", u"source", u"track", u"wbr"};
  for (std::u16string_view v : kVoid) {
    if (v == tag) return true;
  }
  return false;
}

}  // namespace

CMemoryElement* AsMemoryElement(IUnknown* element) {
  return dynamic_cast<CMemoryElement*>(element);
}

CMemoryElement::CMemoryElement(std::shared_ptr<MemoryPage> page, NodePtr node)
    : page_(std::move(page)), node_(std::move(node)) {}

void CMemoryElement::FinalRelease() {
  // The pointer is cleared only if it still refers to this object, so a wrapper made later for the
  // same node is left in place.
  if (node_->wrapper == this) node_->wrapper = nullptr;
}

HRESULT CMemoryElement::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  const DomNode& n = *node_;
  // Both frame and iframe answer IHtmlIFrameElement. Other element interfaces need their exact
  // tag.
  const bool refused =
      (iid == IHtmlInputElement::kIid && !n.Is(u"input")) ||
      (iid == IHtmlSelectElement::kIid && !n.Is(u"select")) ||
      (iid == IHtmlOptionElement::kIid && !n.Is(u"option")) ||
      (iid == IHtmlButtonElement::kIid && !n.Is(u"button")) ||
      (iid == IHtmlFormElement::kIid && !n.Is(u"form")) ||
      (iid == IHtmlIFrameElement::kIid && !n.Is(u"iframe") && !n.Is(u"frame"));
  if (refused) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return ComClass::QueryInterface(iid, out);
}

HRESULT CMemoryElement::get_tagName(Bstr* out) {
  return SetOut(out, Bstr(TagNameText(node_->name)));
}

HRESULT CMemoryElement::get_id(Bstr* out) {
  const std::u16string* id = node_->FindAttribute(u"id");
  return SetOut(out, Bstr(id ? *id : std::u16string()));
}

HRESULT CMemoryElement::get_className(Bstr* out) {
  const std::u16string* name = node_->FindAttribute(u"class");
  return SetOut(out, Bstr(name ? *name : std::u16string()));
}

HRESULT CMemoryElement::getAttribute(std::u16string_view name, Bstr* out) {
  if (name.empty()) return E_INVALIDARG;
  const std::u16string* value = node_->FindAttribute(name);
  // A missing attribute gives a null Bstr, not an empty string, so callers can tell absent from
  // empty.
  return SetOut(out, value ? Bstr(*value) : Bstr::Null());
}

HRESULT CMemoryElement::setAttribute(std::u16string_view name,
                                     std::u16string_view value) {
  if (name.empty()) return E_INVALIDARG;
  node_->SetAttribute(name, value);
  // The change is reported under the lower-cased name, so one attribute is reported the same way
  // however it was spelled.
  page_->NotifyChange(node_.get(), AsciiLower(name));
  return S_OK;
}

HRESULT CMemoryElement::removeAttribute(std::u16string_view name,
                                        bool* removed) {
  if (name.empty()) return E_INVALIDARG;
  const bool was = node_->RemoveAttribute(name);
  if (removed) *removed = was;
  // The page is notified only when an attribute was actually removed.
  if (was) page_->NotifyChange(node_.get(), AsciiLower(name));
  return S_OK;
}

HRESULT CMemoryElement::get_parentElement(ComPtr<IHtmlElement>* out) {
  return SetOutObject(out, page_->Wrap(node_->ParentElement()));
}

HRESULT CMemoryElement::get_children(ComPtr<IHtmlElementCollection>* out) {
  return SetOutObject(out,
                      MakeComObject<CMemoryCollection>(
                          page_, node_, CMemoryCollection::Scope::kChildren));
}

HRESULT CMemoryElement::get_all(ComPtr<IHtmlElementCollection>* out) {
  return SetOutObject(
      out, MakeComObject<CMemoryCollection>(
               page_, node_, CMemoryCollection::Scope::kDescendants));
}

HRESULT CMemoryElement::get_document(ComPtr<IHtmlDocument>* out) {
  return SetOutObject(out, page_->Document());
}

HRESULT CMemoryElement::get_style(ComPtr<IHtmlStyle>* out) {
  // Each call makes a new style object that holds its own reference to this element.
  return SetOutObject(
      out, MakeComObject<CMemoryStyle>(ComPtr<CMemoryElement>(this)));
}

HRESULT CMemoryElement::get_innerHTML(Bstr* out) {
  return SetOut(out, Bstr(SerializeInner(*node_)));
}

HRESULT CMemoryElement::get_outerHTML(Bstr* out) {
  return SetOut(out, Bstr(SerializeOuter(*node_)));
}

HRESULT CMemoryElement::get_onclick(Variant* out) {
  if (!out) return E_POINTER;
  // A script object stored with put_onclick takes precedence over the onclick attribute. For
  // example, with only onclick="f()" set, each read returns a new inline handler for that text.
  // With neither, the result is a null variant.
  if (node_->onclick.AsDispatch()) {
    *out = node_->onclick;
  } else if (const std::u16string* source = node_->FindAttribute(u"onclick")) {
    *out = Variant(
        ComPtr<IDispatch>(MakeComObject<CInlineHandler>(*source).get()));
  } else {
    *out = Variant::MakeNull();
  }
  return S_OK;
}

HRESULT CMemoryElement::put_onclick(const Variant& handler) {
  // Values other than a dispatch object, null or empty are refused without any change. Clearing
  // drops only the stored object: the onclick attribute stays, so get_onclick then returns an
  // inline handler again.
  if (handler.AsDispatch()) {
    node_->onclick = handler;
  } else if (handler.is_null() || handler.is_empty()) {
    node_->onclick = Variant();
  } else {
    return DISP_E_TYPEMISMATCH;
  }
  page_->NotifyChange(node_.get(), u"onclick");
  return S_OK;
}

HRESULT CMemoryElement::get_offsetLeft(int32_t* out) {
  // The geometry getters return values stored on the node; nothing is laid out or computed.
  return SetOut(out, node_->geometry.offset_left);
}
HRESULT CMemoryElement::get_offsetTop(int32_t* out) {
  return SetOut(out, node_->geometry.offset_top);
}
HRESULT CMemoryElement::get_offsetWidth(int32_t* out) {
  return SetOut(out, node_->geometry.offset_width);
}
HRESULT CMemoryElement::get_offsetHeight(int32_t* out) {
  return SetOut(out, node_->geometry.offset_height);
}
HRESULT CMemoryElement::getBoundingClientRect(PageRect* out) {
  return SetOut(out, node_->geometry.client_rect);
}
HRESULT CMemoryElement::get_scrollTop(int32_t* out) {
  return SetOut(out, node_->geometry.scroll_top);
}
HRESULT CMemoryElement::get_scrollHeight(int32_t* out) {
  return SetOut(out, node_->geometry.scroll_height);
}
HRESULT CMemoryElement::get_scrollWidth(int32_t* out) {
  return SetOut(out, node_->geometry.scroll_width);
}

HRESULT CMemoryElement::insertAdjacentHTML(std::u16string_view where,
                                           std::u16string_view html) {
  // The position is matched case-insensitively, so AfterEnd and afterend are treated the same.
  const std::u16string position = AsciiLower(where);
  DomNode* container = nullptr;
  const DomNode* before = nullptr;
  if (position == u"beforebegin" || position == u"afterend") {
    container = node_->ParentElement();
    // The outside positions need a parent element, so a node without one gives E_INVALIDARG and
    // nothing changes.
    if (!container) return E_INVALIDARG;
    if (position == u"beforebegin") {
      before = node_.get();
    } else {
      auto& siblings = container->children;
      // For afterend, the anchor is the next sibling. For example, with siblings [a, node, b] the
      // anchor is b. With [a, node] it is null, which appends at the end.
      for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i] == node_) {
          before = i + 1 < siblings.size() ? siblings[i + 1].get() : nullptr;
          break;
        }
      }
    }
  } else if (position == u"afterbegin" || position == u"beforeend") {
    // Elements that cannot have content refuse it, as the browser does.
    if (IsVoidElement(node_->name)) return E_INVALIDARG;
    container = node_.get();
    // For afterbegin, the anchor is the first child. An empty container leaves the anchor null,
    // which appends.
    if (position == u"afterbegin" && !container->children.empty()) {
      before = container->children.front().get();
    }
  } else {
    return E_INVALIDARG;
  }
  std::string utf8;
  // The markup is converted to UTF-8 for the parser. If conversion fails, the call returns
  // E_INVALIDARG before the tree is touched.
  if (!EncodeUtf8(html, &utf8)) return E_INVALIDARG;
  // The fragment is parsed in the context of the node that receives it. For beforebegin and
  // afterend that is the parent, not this element.
  std::vector<NodePtr> nodes = ParseHtmlFragment(utf8, container->name);
  // Every node is inserted before the same anchor, so the parsed nodes keep their order.
  for (const NodePtr& node : nodes) container->InsertBefore(node, before);
  // One notification covers the whole insertion, reported on the container.
  page_->NotifyChange(container, u"innerHTML");
  return S_OK;
}

HRESULT CMemoryElement::removeChild(IHtmlElement* child,
                                    ComPtr<IHtmlElement>* removed) {
  if (!child) return E_POINTER;
  CMemoryElement* target = AsMemoryElement(child);
  // Only an element wrapped by this implementation and directly under this node can be removed.
  // Anything else gives E_INVALIDARG.
  if (!target || target->node_->parent != node_.get()) return E_INVALIDARG;
  // The reference keeps the child's wrapper alive while its node is detached, so it can be handed
  // back in removed.
  ComPtr<CMemoryElement> keep(target);
  node_->RemoveChild(target->node_.get());
  page_->NotifyChange(node_.get(), u"innerHTML");
  if (removed) *removed = ComPtr<IHtmlElement>(keep.get());
  return S_OK;
}

}  // namespace corvane
