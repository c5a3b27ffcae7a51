// The script a hosted browser control's pages get before their own
// scripts run, in the page's own world:
//   - window.external is usable at once: until the control publishes the
//     external object into the new document, calls made through it wait
//     for it (up to kExternalWaitMs, then they are rejected), so a page
//     that calls it from its first script or its load handler is served;
//   - window.close() asks the control (through the binding named
//     `close_binding`, taken out of the page's reach) instead of closing.
#ifndef BROWSER_WINDOWS_HOSTED_PAGE_SCRIPT_H_
#define BROWSER_WINDOWS_HOSTED_PAGE_SCRIPT_H_

#include <string>

namespace corvane {

inline constexpr int kExternalWaitMs = 5000;

std::string HostedPageScript(const std::string& close_binding);

// A binding name page script cannot guess: `prefix` and 128 random bits.
std::string RandomBindingName(const char* prefix);

}  // namespace corvane

#endif  // BROWSER_WINDOWS_HOSTED_PAGE_SCRIPT_H_
