// HTML5 parsing of in-memory pages with gumbo: whole documents, and
// fragments parsed in the context of the element that will receive them
// (insertAdjacentHTML). Markup comes as UTF-8; the tree holds UTF-16.
#ifndef PLATFORM_MEMORY_PAGE_HTML_PARSER_H_
#define PLATFORM_MEMORY_PAGE_HTML_PARSER_H_

#include <string_view>
#include <vector>

#include "platform/memory/page/dom_node.h"

namespace corvane {

// A "#document" node holding the parsed tree (always with html, head and
// body elements, as the HTML5 algorithm builds them).
NodePtr ParseHtmlDocument(std::string_view utf8);

// The nodes that markup makes as the content of an element named
// context_tag (lower case), in order, not attached anywhere.
std::vector<NodePtr> ParseHtmlFragment(std::string_view utf8,
                                       std::u16string_view context_tag);

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_HTML_PARSER_H_
