// Steps of the sign-in road in a real Chromium, shared by the sign-in
// end-to-end tests: the start icon in place, the web view window with the
// service's account page, what the demo site's echo page received.
//
// Every function returns an error text, empty on success; deadlines are
// kE2eTimeoutMs on the harness's clock.
//
// Threads: the test's thread.
#ifndef E2E_SIGN_IN_SIGN_IN_STEPS_H_
#define E2E_SIGN_IN_SIGN_IN_STEPS_H_

#include <json/json.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "browser/devtools/devtools_session.h"
#include "e2e/support/e2e_harness.h"

namespace corvane {

// Address parts of the service's pages, as their windows show them.
inline constexpr char kWebViewPage[] = "/html/dralo_view_ax.html";
inline constexpr char kToastPage[] = "/html/dralo_view_toast.html";

// The start image of the inline icon block (its click starts the sign-in)
// and the block's close control.
inline constexpr char kStartImage[] =
    "#jov_start_button img[alt='휴대폰번호로 로그인']";
inline constexpr char kIconClose[] = "#jov_start_button a";

// Waits until the page has the inline start icon, placed (its position
// set) and shown.
std::string WaitForStartIcon(E2eHarness& harness,
                             const std::shared_ptr<DevToolsSession>& page);

// Waits for the web view window's page and for its account list (the
// confirm button enabled); *view gets its session.
std::string WaitForWebView(E2eHarness& harness,
                           std::shared_ptr<DevToolsSession>* view);

// Waits until the page is the demo sites' echo page and reads the posted
// fields into *fields.
std::string WaitForEcho(E2eHarness& harness,
                        const std::shared_ptr<DevToolsSession>& page,
                        std::map<std::string, std::string>* fields);

// Waits until the service recorded a statistics event of `event_type`
// ("1", "2" or "3") for `channel_code`.
std::string WaitForStatEvent(E2eHarness& harness,
                             const std::string& channel_code,
                             const std::string& event_type);

// The recorded statistics events of `event_type` for `channel_code`.
size_t CountStatEvents(E2eHarness& harness, const std::string& channel_code,
                       const std::string& event_type);

// The toast skip time the user hive holds (SkipTime under the sign-in
// product key), minutes since 1970; 0 when none.
uint32_t ToastSkipMinutes(E2eHarness& harness);

}  // namespace corvane

#endif  // E2E_SIGN_IN_SIGN_IN_STEPS_H_
