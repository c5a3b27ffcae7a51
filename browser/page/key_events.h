// Posted keyboard messages as the browser's input events: the parameters
// of Input.dispatchKeyEvent for one KeyMessage. Key-down becomes
// "rawKeyDown" and key-up "keyUp" with the virtual key code (and the key's
// name where the code has one); a character message becomes "char" with
// its text, which the page sees as keypress and input, as typing does.
// The events are trusted (isTrusted) in the page.
#ifndef BROWSER_PAGE_KEY_EVENTS_H_
#define BROWSER_PAGE_KEY_EVENTS_H_

#include <json/json.h>

#include "platform/api/page/page_types.h"

namespace corvane {

Json::Value KeyEventParams(const KeyMessage& message);

}  // namespace corvane

#endif  // BROWSER_PAGE_KEY_EVENTS_H_
