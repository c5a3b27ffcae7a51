/*
 * Implements DomNode's tree edits and attribute access, plus free helpers that walk the tree:
 * element walks in document order, text gathering, white-space collapsing, tag-name raising and
 * ancestor search. Children are held by shared pointers in children, while parent is a raw back
 * pointer, so every edit here sets or clears parent alongside the vector.
 */
#include "platform/memory/page/dom_node.h"

#include <algorithm>

#include "core/text/text_case.h"

namespace corvane {
namespace {

bool IsHtmlSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Gathers the text of nested elements depth-first; comment nodes add nothing.
void AppendText(const DomNode& node, std::u16string* out) {
  for (const NodePtr& child : node.children) {
    if (child->kind == NodeKind::kText) {
      out->append(child->text);
    } else if (child->kind == NodeKind::kElement) {
      AppendText(*child, out);
    }
  }
}

// Walks in pre-order, visiting an element before its descendants. A false from visit is passed
// back up the recursion, so every level stops.
bool WalkElements(const DomNode& node,
                  const std::function<bool(DomNode&)>& visit) {
  for (const NodePtr& child : node.children) {
    if (!child->is_element()) continue;
    if (!visit(*child)) return false;
    if (!WalkElements(*child, visit)) return false;
  }
  return true;
}

}  // namespace

// Children may outlive this node through other shared pointers, so their back pointer is cleared
// rather than left pointing here.
DomNode::~DomNode() {
  for (const NodePtr& child : children) child->parent = nullptr;
}

// Only the query is lowered, which relies on stored names being lower case: "HREF" matches an
// attribute stored as "href".
const std::u16string* DomNode::FindAttribute(std::u16string_view attr) const {
  // Stored names are lower case; compare without making a lowered copy.
  for (const Attribute& a : attributes) {
    if (a.first.size() != attr.size()) continue;
    bool same = true;
    for (size_t i = 0; i < attr.size() && same; ++i) {
      char16_t c = attr[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      same = a.first[i] == c;
    }
    if (same) return &a.second;
  }
  return nullptr;
}

void DomNode::SetAttribute(std::u16string_view attr,
                           std::u16string_view value) {
  const std::u16string lower = AsciiLower(attr);
  // An existing attribute keeps its place in markup order; only its value changes.
  for (Attribute& a : attributes) {
    if (a.first == lower) {
      a.second = std::u16string(value);
      return;
    }
  }
  attributes.emplace_back(lower, std::u16string(value));
}

bool DomNode::RemoveAttribute(std::u16string_view attr) {
  const std::u16string lower = AsciiLower(attr);
  auto it = std::find_if(attributes.begin(), attributes.end(),
                         [&](const Attribute& a) { return a.first == lower; });
  if (it == attributes.end()) return false;
  attributes.erase(it);
  return true;
}

void DomNode::InsertBefore(const NodePtr& child, const DomNode* before) {
  // The extra reference keeps the node alive while it is removed from its old parent, whose vector
  // may hold the only other reference. Re-inserting into the same parent works because the
  // position is looked up after that removal.
  NodePtr keep = child;
  if (keep->parent) keep->parent->RemoveChild(keep.get());
  auto it = std::find_if(children.begin(), children.end(),
                         [&](const NodePtr& c) { return c.get() == before; });
  // A non-null before that is not a child leaves the iterator at end(), so the node is appended.
  children.insert(before ? it : children.end(), keep);
  keep->parent = this;
}

bool DomNode::RemoveChild(const DomNode* child) {
  auto it = std::find_if(children.begin(), children.end(),
                         [&](const NodePtr& c) { return c.get() == child; });
  if (it == children.end()) return false;
  (*it)->parent = nullptr;
  children.erase(it);
  return true;
}

DomNode* DomNode::ParentElement() const {
  return parent && parent->is_element() ? parent : nullptr;
}

bool DomNode::IsInclusiveAncestorOf(const DomNode* node) const {
  for (; node; node = node->parent) {
    if (node == this) return true;
  }
  return false;
}

void ForEachElement(const DomNode& root,
                    const std::function<bool(DomNode&)>& visit) {
  WalkElements(root, visit);
}

std::u16string TextContent(const DomNode& node) {
  std::u16string out;
  AppendText(node, &out);
  return out;
}

// A space is queued only once text has been written and emitted only before the next non-space
// character, which trims both ends: u"  a \n b  " becomes u"a b".
std::u16string CollapseWhiteSpace(std::u16string_view text) {
  std::u16string out;
  bool pending_space = false;
  for (char16_t c : text) {
    if (IsHtmlSpace(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(u' ');
    pending_space = false;
    out.push_back(c);
  }
  return out;
}

std::u16string TagNameText(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

// The search starts at node itself, so a matching node returns itself.
DomNode* FindAncestor(DomNode* node, std::u16string_view tag) {
  for (; node; node = node->parent) {
    if (node->Is(tag)) return node;
  }
  return nullptr;
}

}  // namespace corvane
