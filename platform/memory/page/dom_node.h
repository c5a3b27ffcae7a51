// DomNode: one node of an in-memory page tree (document, element, text,
// comment). Parents own their children; a child's parent pointer is cleared
// when it is removed or its parent goes away. The add-on never sees nodes:
// it holds element objects (CMemoryElement) that keep their node alive.
//
// Besides the markup (tag, attributes, children) an element node keeps the
// state a browser keeps beside it: form-control values once changed, the
// geometry a test sets (there is no layout), event listeners, the assigned
// onclick handler, the browser of a frame, and a weak pointer to its one
// wrapper object. Used on the tab's thread only.
#ifndef PLATFORM_MEMORY_PAGE_DOM_NODE_H_
#define PLATFORM_MEMORY_PAGE_DOM_NODE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/com/unknown.h"
#include "base/com/variant.h"
#include "platform/api/page/html_events.h"
#include "platform/api/page/page_types.h"
#include "platform/api/page/web_browser.h"

namespace corvane {

class CMemoryElement;

// Layout numbers of an element, set by tests.
struct ElementGeometry {
  int32_t offset_left = 0;
  int32_t offset_top = 0;
  int32_t offset_width = 0;
  int32_t offset_height = 0;
  PageRect client_rect;
  int32_t scroll_top = 0;
  int32_t scroll_height = 0;
  int32_t scroll_width = 0;
};

struct EventListenerEntry {
  std::u16string type;
  ComPtr<IDomEventListener> listener;
  bool capture = false;
};

enum class NodeKind { kDocument, kElement, kText, kComment };

struct DomNode : std::enable_shared_from_this<DomNode> {
  using Attribute = std::pair<std::u16string, std::u16string>;

  DomNode(NodeKind kind, std::u16string name)
      : kind(kind), name(std::move(name)) {}
  ~DomNode();
  DomNode(const DomNode&) = delete;
  DomNode& operator=(const DomNode&) = delete;

  NodeKind kind;
  // Lower-case tag name of an element; "#document", "#text", "#comment".
  std::u16string name;
  // Data of a text or comment node.
  std::u16string text;
  // Attributes in markup order; names in lower case.
  std::vector<Attribute> attributes;
  std::vector<std::shared_ptr<DomNode>> children;
  DomNode* parent = nullptr;

  // Form-control state once changed (otherwise the markup decides).
  std::optional<std::u16string> value;
  std::optional<bool> checked;
  std::optional<int32_t> selected_index;

  ElementGeometry geometry;
  std::vector<EventListenerEntry> listeners;
  Variant onclick;
  ComPtr<IWebBrowser> frame_browser;
  CMemoryElement* wrapper = nullptr;

  bool is_element() const { return kind == NodeKind::kElement; }
  bool Is(std::u16string_view tag) const {
    return kind == NodeKind::kElement && name == tag;
  }
  // Attribute text or null; name is matched without regard to ASCII case.
  const std::u16string* FindAttribute(std::u16string_view attr) const;
  void SetAttribute(std::u16string_view attr, std::u16string_view value);
  bool RemoveAttribute(std::u16string_view attr);

  // Inserts child (detached first) before `before` (null: at the end).
  void InsertBefore(const std::shared_ptr<DomNode>& child,
                    const DomNode* before);
  // Detaches child from this node; false when it is not a child.
  bool RemoveChild(const DomNode* child);
  // Parent element, or null for the root element and detached nodes.
  DomNode* ParentElement() const;
  bool IsInclusiveAncestorOf(const DomNode* node) const;
};

using NodePtr = std::shared_ptr<DomNode>;

// Calls visit for every element below root (root excluded), document order.
// visit returns false to stop the walk.
void ForEachElement(const DomNode& root,
                    const std::function<bool(DomNode&)>& visit);
// The concatenated text of every text node below node.
std::u16string TextContent(const DomNode& node);
// Collapses runs of HTML white space to one space and trims both ends.
std::u16string CollapseWhiteSpace(std::u16string_view text);
// The tag name as get_tagName gives it: A to Z raised.
std::u16string TagNameText(std::u16string_view name);
// The nearest inclusive ancestor with that tag, or null.
DomNode* FindAncestor(DomNode* node, std::u16string_view tag);

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_DOM_NODE_H_
