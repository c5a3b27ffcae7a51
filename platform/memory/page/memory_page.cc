/*
 * Builds and serves one parsed in-memory page. Create parses the HTML into the node tree, and the
 * tree queries walk it from root_. Wrap, Document and Window cache one object per node or per page
 * through raw back-pointers (each node's wrapper field, document_object_, window_object_), so
 * repeated requests return the same object. NotifyChange and PostMouseTransition post tasks to the
 * loop; each task later builds element and event objects and hands them to DeliverToSinks, which
 * reaches the sinks registered by AddSink. Window expandos are stored by index and addressed by
 * DISPIDs offset from kExpandoBase, and Unload empties handlers, sinks and expando values.
 */
#include "platform/memory/page/memory_page.h"

#include <algorithm>

#include "core/text/text_case.h"
#include "platform/memory/page/html_parser.h"
#include "platform/memory/page/memory_document.h"
#include "platform/memory/page/memory_element.h"
#include "platform/memory/page/memory_events.h"
#include "platform/memory/page/memory_window.h"

namespace corvane {

MemoryPage::MemoryPage(MessageLoop& loop, std::u16string url,
                       DocumentOptions options)
    : loop_(loop), url_(std::move(url)), options_(options) {}

MemoryPage::~MemoryPage() = default;

// The constructor is private, so the page is made with new and handed to a shared_ptr directly,
// since make_shared could not reach the constructor. Being owned by a shared_ptr is what later
// lets Wrap, Document, Window and the posted tasks call shared_from_this and weak_from_this.
std::shared_ptr<MemoryPage> MemoryPage::Create(MessageLoop& loop,
                                               std::u16string url,
                                               std::string_view html_utf8,
                                               DocumentOptions options) {
  std::shared_ptr<MemoryPage> page(
      new MemoryPage(loop, std::move(url), options));
  // root_ is set only here, after construction. Every other method dereferences it without a null
  // check.
  page->root_ = ParseHtmlDocument(html_utf8);
  return page;
}

// Stops at the first title element in ForEachElement's order; returning false from the callback
// ends the walk, and true continues it. A page without a title gives an empty string.
std::u16string MemoryPage::Title() const {
  std::u16string title;
  ForEachElement(*root_, [&](DomNode& node) {
    if (!node.Is(u"title")) return true;
    title = CollapseWhiteSpace(TextContent(node));
    return false;
  });
  return title;
}

// The first element child of the root node is the document element; non-element children before it
// are skipped. Gives null when the root has no element child.
DomNode* MemoryPage::DocumentElement() const {
  for (const NodePtr& child : root_->children) {
    if (child->is_element()) return child.get();
  }
  return nullptr;
}

// Only direct children of the document element are searched, and whichever of body or frameset
// comes first wins.
DomNode* MemoryPage::Body() const {
  DomNode* html = DocumentElement();
  if (!html) return nullptr;
  for (const NodePtr& child : html->children) {
    if (child->Is(u"body") || child->Is(u"frameset")) return child.get();
  }
  return nullptr;
}

// A node that already has an object gets that same object back, so one node reached two ways
// yields one object. Null and non-element nodes give null. The new object holds shared pointers to
// the page and the node, while the node keeps only a raw pointer back to it.
ComPtr<CMemoryElement> MemoryPage::Wrap(DomNode* element) {
  if (!element || !element->is_element()) return nullptr;
  if (element->wrapper) return ComPtr<CMemoryElement>(element->wrapper);
  auto object = MakeComObject<CMemoryElement>(shared_from_this(),
                                              element->shared_from_this());
  element->wrapper = object.get();
  return object;
}

// Same caching as Wrap, with document_object_ as the raw back-pointer. Forget clears it when the
// object goes away, so the next call makes a new object.
ComPtr<CMemoryDocument> MemoryPage::Document() {
  if (document_object_) return ComPtr<CMemoryDocument>(document_object_);
  auto object = MakeComObject<CMemoryDocument>(shared_from_this());
  document_object_ = object.get();
  return object;
}

ComPtr<CMemoryWindow> MemoryPage::Window() {
  if (window_object_) return ComPtr<CMemoryWindow>(window_object_);
  auto object = MakeComObject<CMemoryWindow>(shared_from_this());
  window_object_ = object.get();
  return object;
}

// The root node is the document node, so it maps to the document object. Every other node goes
// through Wrap, which gives null for non-element nodes.
ComPtr<IEventTarget> MemoryPage::TargetOf(DomNode* node) {
  if (!node) return nullptr;
  if (node == root_.get()) return ComPtr<IEventTarget>(Document().get());
  return ComPtr<IEventTarget>(Wrap(node).get());
}

void MemoryPage::Forget(const CMemoryDocument* document) {
  if (document_object_ == document) document_object_ = nullptr;
}

void MemoryPage::Forget(const CMemoryWindow* window) {
  if (window_object_ == window) window_object_ = nullptr;
}

void MemoryPage::DeliverToSinks(const std::u16string& type,
                                ComPtr<IHtmlEventObj> event) {
  // A copy: a sink may connect or disconnect sinks while it runs. A sink
  // disconnected meanwhile no longer receives the event.
  const auto sinks = sinks_;
  for (const auto& [cookie, sink] : sinks) {
    const auto id = cookie;  // clang 14 cannot capture a structured binding
    auto still = std::find_if(sinks_.begin(), sinks_.end(),
                              [&](const auto& s) { return s.first == id; });
    if (still == sinks_.end()) continue;
    // Any type other than propertychange and mouseover is delivered as onmouseout; the callers in
    // this file pass only these three types.
    if (type == u"propertychange") {
      sink->onpropertychange(event.get());
    } else if (type == u"mouseover") {
      sink->onmouseover(event.get());
    } else {
      sink->onmouseout(event.get());
    }
  }
}

// version_ rises at once, so collections see the change immediately, but the event arrives only
// when the loop runs the task. The task keeps the node alive through a shared pointer but holds
// the page weakly, so a page destroyed before then gets no event. The property is copied into a
// string because the view need not outlive this call.
void MemoryPage::NotifyChange(DomNode* node, std::u16string_view property) {
  ++version_;
  std::weak_ptr<MemoryPage> weak = weak_from_this();
  NodePtr changed = node ? node->shared_from_this() : nullptr;
  std::u16string name(property);
  loop_.PostTask([weak, changed, name] {
    std::shared_ptr<MemoryPage> page = weak.lock();
    // With no sinks connected, neither the element object nor the event object is created.
    if (!page || page->sinks_.empty()) return;
    // A null node gives a null source element.
    ComPtr<IHtmlElement> src(page->Wrap(changed.get()).get());
    auto event = MakeComObject<CMemoryHtmlEventObj>(
        u"propertychange", src, nullptr, nullptr, name, MousePosition{});
    page->DeliverToSinks(u"propertychange", ComPtr<IHtmlEventObj>(event.get()));
  });
}

// Both nodes are kept alive until the task runs. Wrap drops non-element and null nodes, so such an
// end produces no event of its own. Example: a move from a paragraph to null gives a single
// mouseout whose to-element is null.
void MemoryPage::PostMouseTransition(DomNode* from, DomNode* to,
                                     const MousePosition& position) {
  std::weak_ptr<MemoryPage> weak = weak_from_this();
  NodePtr from_node = from ? from->shared_from_this() : nullptr;
  NodePtr to_node = to ? to->shared_from_this() : nullptr;
  loop_.PostTask([weak, from_node, to_node, position] {
    std::shared_ptr<MemoryPage> page = weak.lock();
    if (!page) return;
    ComPtr<IHtmlElement> from_element(page->Wrap(from_node.get()).get());
    ComPtr<IHtmlElement> to_element(page->Wrap(to_node.get()).get());
    // The mouseout goes first, then the mouseover. Both events name the two ends of the move; the
    // source is the element left or the element entered.
    if (from_element) {
      auto out = MakeComObject<CMemoryHtmlEventObj>(
          u"mouseout", from_element, from_element, to_element, u"", position);
      page->DeliverToSinks(u"mouseout", ComPtr<IHtmlEventObj>(out.get()));
    }
    if (to_element) {
      auto over = MakeComObject<CMemoryHtmlEventObj>(
          u"mouseover", to_element, from_element, to_element, u"", position);
      page->DeliverToSinks(u"mouseover", ComPtr<IHtmlEventObj>(over.get()));
    }
  });
}

// Cookies start at 1 and increase with each call, so a cookie that was removed is not handed out
// again.
uint32_t MemoryPage::AddSink(ComPtr<IHtmlDocumentEvents> sink) {
  const uint32_t cookie = next_cookie_++;
  sinks_.emplace_back(cookie, std::move(sink));
  return cookie;
}

// An unknown or already removed cookie returns false and leaves the sinks unchanged.
bool MemoryPage::RemoveSink(uint32_t cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(),
                         [&](const auto& s) { return s.first == cookie; });
  if (it == sinks_.end()) return false;
  sinks_.erase(it);
  return true;
}

DomNode* MemoryPage::focused() const {
  NodePtr node = focused_.lock();
  // An element removed from the page has lost the focus.
  if (!node || !root_->IsInclusiveAncestorOf(node.get())) return nullptr;
  return node.get();
}

// The node is held weakly, so the focus never keeps a node alive. Null clears the focus.
void MemoryPage::set_focused(DomNode* node) {
  focused_ = node ? node->weak_from_this() : std::weak_ptr<DomNode>();
}

// Names are found by a linear scan, matched with or without case as the caller asks. An expando's
// DISPID is kExpandoBase plus its index; for example, the third entry gets 10002. With ensure set,
// an unknown name is appended with an empty Variant. An empty name never matches and is never
// created. *id is set to DISPID_UNKNOWN before any failure can return.
HRESULT MemoryPage::FindExpando(std::u16string_view name, bool case_sensitive,
                                bool ensure, DISPID* id) {
  if (!id) return E_POINTER;
  *id = DISPID_UNKNOWN;
  if (name.empty()) return DISP_E_UNKNOWNNAME;
  for (size_t i = 0; i < expandos_.size(); ++i) {
    const std::u16string& known = expandos_[i].first;
    // In a case-insensitive lookup the earliest matching entry wins, even when several names
    // differ only by case.
    if (case_sensitive ? known == name : EqualsIgnoreCase(known, name)) {
      *id = kExpandoBase + static_cast<DISPID>(i);
      return S_OK;
    }
  }
  if (!ensure) return DISP_E_UNKNOWNNAME;
  expandos_.emplace_back(std::u16string(name), Variant());
  *id = kExpandoBase + static_cast<DISPID>(expandos_.size() - 1);
  return S_OK;
}

HRESULT MemoryPage::PutExpando(DISPID id, const Variant& value) {
  // The id is widened to int64_t before subtracting, so even the most negative DISPID cannot
  // overflow. Any id below kExpandoBase or past the last entry is rejected.
  const int64_t index = int64_t{id} - kExpandoBase;
  if (index < 0 || static_cast<size_t>(index) >= expandos_.size())
    return DISP_E_MEMBERNOTFOUND;
  expandos_[index].second = value;
  return S_OK;
}

HRESULT MemoryPage::GetExpando(DISPID id, Variant* value) const {
  if (!value) return E_POINTER;
  const int64_t index = int64_t{id} - kExpandoBase;
  if (index < 0 || static_cast<size_t>(index) >= expandos_.size())
    return DISP_E_MEMBERNOTFOUND;
  *value = expandos_[index].second;
  return S_OK;
}

// Walks the whole tree with an explicit stack instead of recursion. Expando names are kept and
// only their values are reset, so DISPIDs already handed out stay valid. The nodes, scripts,
// submissions, focus and URL are left as they are.
void MemoryPage::Unload() {
  std::vector<DomNode*> stack = {root_.get()};
  while (!stack.empty()) {
    DomNode* node = stack.back();
    stack.pop_back();
    node->listeners.clear();
    node->onclick = Variant();
    node->frame_browser = nullptr;
    for (const NodePtr& child : node->children) stack.push_back(child.get());
  }
  sinks_.clear();
  for (auto& expando : expandos_) expando.second = Variant();
  opener_ = Variant();
  browser_ = nullptr;
}

}  // namespace corvane
