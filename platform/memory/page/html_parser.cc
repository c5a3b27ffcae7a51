/*
 * Turns gumbo's parse tree into DomNode trees: either a whole document, or the top-level nodes of
 * a fragment parsed as if inside a given context element. Convert copies every name and string
 * while walking gumbo's output, so the output can be destroyed before the tree is returned.
 */
#include "platform/memory/page/html_parser.h"

#include <gumbo.h>

#include <string>

#include "core/text/text_case.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Known tags take gumbo's normalized name. For other tags, gumbo_tag_from_original_text narrows
// the original tag text down to the name, which is then lowered.
std::u16string ElementName(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) {
    return ToWide(gumbo_normalized_tagname(element.tag));
  }
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return AsciiLower(ToWide(std::string_view(piece.data, piece.length)));
}

NodePtr Convert(const GumboNode& node);

// Children for which Convert returns null are skipped; each kept child gets its parent set here,
// because Convert leaves it null.
void ConvertChildren(const GumboVector& children, DomNode* parent) {
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (NodePtr converted = Convert(*child)) {
      converted->parent = parent;
      parent->children.push_back(std::move(converted));
    }
  }
}

NodePtr Convert(const GumboNode& node) {
  switch (node.type) {
    case GUMBO_NODE_DOCUMENT: {
      auto doc = std::make_shared<DomNode>(NodeKind::kDocument, u"#document");
      ConvertChildren(node.v.document.children, doc.get());
      return doc;
    }
    // Template elements are built as ordinary elements, with their children directly below them.
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& element = node.v.element;
      auto out =
          std::make_shared<DomNode>(NodeKind::kElement, ElementName(element));
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto* attr =
            static_cast<const GumboAttribute*>(element.attributes.data[i]);
        // Attribute names are lowered to keep the lower-case rule that FindAttribute relies on;
        // values are kept as written.
        out->attributes.emplace_back(AsciiLower(ToWide(attr->name)),
                                     ToWide(attr->value));
      }
      ConvertChildren(element.children, out.get());
      return out;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    // White-space runs also become text nodes, so TextContent keeps them.
    case GUMBO_NODE_WHITESPACE: {
      auto text = std::make_shared<DomNode>(NodeKind::kText, u"#text");
      text->text = ToWide(node.v.text.text);
      return text;
    }
    case GUMBO_NODE_COMMENT: {
      auto comment = std::make_shared<DomNode>(NodeKind::kComment, u"#comment");
      comment->text = ToWide(node.v.text.text);
      return comment;
    }
  }
  // Node types not handled above yield null, which ConvertChildren drops.
  return nullptr;
}

}  // namespace

NodePtr ParseHtmlDocument(std::string_view utf8) {
  GumboOutput* output =
      gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
  NodePtr doc = Convert(*output->document);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return doc;
}

std::vector<NodePtr> ParseHtmlFragment(std::string_view utf8,
                                       std::u16string_view context_tag) {
  GumboOptions options = kGumboDefaultOptions;
  const std::string context = ToUtf8(context_tag);
  GumboTag tag = gumbo_tag_enum(context.c_str());
  // Unknown context elements parse their content like a div's.
  options.fragment_context = tag == GUMBO_TAG_UNKNOWN ? GUMBO_TAG_DIV : tag;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  GumboOutput* output =
      gumbo_parse_with_options(&options, utf8.data(), utf8.size());
  std::vector<NodePtr> nodes;
  // The fragment's nodes are the children of the root (html) element.
  if (output->root && output->root->type == GUMBO_NODE_ELEMENT) {
    auto holder = std::make_shared<DomNode>(NodeKind::kElement, u"html");
    ConvertChildren(output->root->v.element.children, holder.get());
    // holder is destroyed on return, so the parents are cleared before the nodes are moved out;
    // its destructor then finds no children to clear.
    for (NodePtr& child : holder->children) child->parent = nullptr;
    nodes = std::move(holder->children);
    // The moved-from vector is cleared so that holder is certainly empty when it is destroyed.
    holder->children.clear();
  }
  gumbo_destroy_output(&options, output);
  return nodes;
}

}  // namespace corvane
