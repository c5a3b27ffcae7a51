// Markup of in-memory page nodes, as a modern browser writes innerHTML and
// outerHTML: lower-case tag names, attributes in markup order with double
// quotes, no end tag for void elements, raw text inside script and style.
#ifndef PLATFORM_MEMORY_PAGE_HTML_SERIALIZER_H_
#define PLATFORM_MEMORY_PAGE_HTML_SERIALIZER_H_

#include <string>

#include "platform/memory/page/dom_node.h"

namespace corvane {

std::u16string SerializeInner(const DomNode& node);
std::u16string SerializeOuter(const DomNode& node);

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_HTML_SERIALIZER_H_
