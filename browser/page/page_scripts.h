// The page scripts, embedded at build time: the page script's own world
// (page_world.js) and the script-object bridge of the page's world
// (main_world.js, a function expression the tab calls with its names).
#ifndef BROWSER_PAGE_PAGE_SCRIPTS_H_
#define BROWSER_PAGE_PAGE_SCRIPTS_H_

#include <string_view>

namespace corvane {

std::string_view PageWorldScript();
std::string_view MainWorldScript();

}  // namespace corvane

#endif  // BROWSER_PAGE_PAGE_SCRIPTS_H_
