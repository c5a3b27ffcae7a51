// Stored text made safe for a terminal. Reports and statistics hold free
// text from anyone who can reach the service; printed raw, an escape
// sequence in them could retitle the window, clear the screen or fake
// lines. Every control character (C0, DEL and the C1 range U+0080..U+009F)
// and every byte that is not part of valid UTF-8 is written as \xHH (C1
// characters as \u0080..\u009f), and the backslash itself as \\; all other
// text, Korean included, stays as it is.
//
// Free function; any thread.
#ifndef SERVICE_PRINTABLE_TEXT_H_
#define SERVICE_PRINTABLE_TEXT_H_

#include <string>
#include <string_view>

namespace corvane {

std::string PrintableText(std::string_view text);

}  // namespace corvane

#endif  // SERVICE_PRINTABLE_TEXT_H_
