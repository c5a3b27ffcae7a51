/*
 * Turns a DomNode tree back into UTF-16 markup. SerializeInner writes only a node's children, and
 * SerializeOuter writes the node itself as well. Both walk the tree through AppendNode and
 * AppendChildren, which call each other; each call tells the child whether its parent element
 * holds raw text, so text under script or style is written unescaped. AppendEscaped escapes text
 * and attribute values under different rules.
 */
#include "platform/memory/page/html_serializer.h"

#include <string_view>

namespace corvane {
namespace {

bool IsVoid(std::u16string_view tag) {
  static constexpr std::u16string_view kVoid[] = {
      u"area",  u"base", u"br",   u"col",   u"embed",  u"hr",    u"img",
      u"input", u"link", u"meta", u"param", u"source", u"track", u"wbr"};
  for (std::u16string_view v : kVoid) {
    if (v == tag) return true;
  }
  return false;
}

bool HoldsRawText(std::u16string_view tag) {
  static constexpr std::u16string_view kRaw[] = {
      u"style",   u"script",   u"xmp",      u"iframe",
      u"noembed", u"noframes", u"plaintext"};
  for (std::u16string_view v : kRaw) {
    if (v == tag) return true;
  }
  return false;
}

// Text escapes &, no-break space, < and >, while attribute values escape &, no-break space and the
// double quote. For example a<b"c becomes a&lt;b"c as text but a<b&quot;c inside an attribute.
void AppendEscaped(std::u16string_view text, bool in_attribute,
                   std::u16string* out) {
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        out->append(u"&amp;");
        break;
      case u'\u00A0':
        out->append(u"&nbsp;");
        break;
      case u'"':
        if (in_attribute) {
          out->append(u"&quot;");
        } else {
          out->push_back(c);
        }
        break;
      case u'<':
        if (in_attribute) {
          out->push_back(c);
        } else {
          out->append(u"&lt;");
        }
        break;
      case u'>':
        if (in_attribute) {
          out->push_back(c);
        } else {
          out->append(u"&gt;");
        }
        break;
      default:
        out->push_back(c);
    }
  }
}

void AppendNode(const DomNode& node, bool raw_parent, std::u16string* out);

void AppendChildren(const DomNode& node, std::u16string* out) {
  // The raw flag comes from the parent, so only the direct text children of a raw-text element go
  // out unescaped. A document node is not an element, so its text children are always escaped.
  const bool raw = node.is_element() && HoldsRawText(node.name);
  for (const NodePtr& child : node.children) AppendNode(*child, raw, out);
}

void AppendNode(const DomNode& node, bool raw_parent, std::u16string* out) {
  switch (node.kind) {
    case NodeKind::kDocument:
      AppendChildren(node, out);
      return;
    case NodeKind::kText:
      if (raw_parent) {
        out->append(node.text);
      } else {
        AppendEscaped(node.text, false, out);
      }
      return;
    case NodeKind::kComment:
      // Comment text is written exactly as stored, without escaping.
      out->append(u"<!--").append(node.text).append(u"-->");
      return;
    case NodeKind::kElement:
      out->push_back(u'<');
      out->append(node.name);
      for (const DomNode::Attribute& attr : node.attributes) {
        out->push_back(u' ');
        out->append(attr.first).append(u"=\"");
        AppendEscaped(attr.second, true, out);
        out->push_back(u'"');
      }
      out->push_back(u'>');
      // A void element gets no end tag, and any children it holds are not written.
      if (IsVoid(node.name)) return;
      AppendChildren(node, out);
      out->append(u"</").append(node.name).push_back(u'>');
      return;
  }
}

}  // namespace

std::u16string SerializeInner(const DomNode& node) {
  std::u16string out;
  AppendChildren(node, &out);
  return out;
}

// The walk starts with raw_parent false, so a text node serialized on its own is always escaped.
std::u16string SerializeOuter(const DomNode& node) {
  std::u16string out;
  AppendNode(node, false, &out);
  return out;
}

}  // namespace corvane
