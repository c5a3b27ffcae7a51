// ChromiumBrowser: a running Chromium and the DevTools connection to it —
// a fresh profile folder, the process, auto-attach of every target, and
// the browser's version.
//
// Close (or the destructor) closes the command pipe, which makes Chromium
// quit, waits for the process without polling (it is killed if it does not
// end within ChromiumProcess::kExitWaitMs), joins the reader thread and
// removes the profile folder it made.
//
// Ownership: the host program or the test owns it; sessions it hands out
// stay valid objects after Close (closed). Threads: Start, Close and the
// destructor on the owner's thread; OpenTab and the accessors from any
// thread except the connection's reader thread.
#ifndef BROWSER_DEVTOOLS_CHROMIUM_BROWSER_H_
#define BROWSER_DEVTOOLS_CHROMIUM_BROWSER_H_

#include <sys/types.h>

#include <memory>
#include <string>

#include "browser/devtools/chromium_process.h"
#include "browser/devtools/devtools_connection.h"
#include "platform/api/clock.h"

namespace corvane {

class ChromiumBrowser {
 public:
  struct Hooks {
    DevToolsConnection::AttachHandler on_attach;
    DevToolsConnection::DetachHandler on_detach;
  };

  // Starts Chromium with `options`. When options.user_data_dir is empty a
  // fresh folder is made under $TMPDIR (or /tmp) and removed at the end.
  // The hooks are installed before auto-attach starts, so they see every
  // target, the first tab included. nullptr with *error on failure.
  static std::unique_ptr<ChromiumBrowser> Start(ChromiumOptions options,
                                                Clock& clock,
                                                std::string* error,
                                                Hooks hooks = {});
  ~ChromiumBrowser();
  ChromiumBrowser(const ChromiumBrowser&) = delete;
  ChromiumBrowser& operator=(const ChromiumBrowser&) = delete;

  DevToolsConnection& connection() { return *connection_; }
  std::shared_ptr<DevToolsSession> browser_session() {
    return connection_->browser_session();
  }
  // Browser.getVersion's product without its name: "156.0.7390.54".
  const std::string& version() const { return version_; }
  // Browser.getVersion's product as given: "HeadlessChrome/156.0.7390.54".
  const std::string& product() const { return product_; }
  const std::string& user_agent() const { return user_agent_; }
  pid_t pid() const { return pid_; }
  const std::string& profile_dir() const { return profile_dir_; }

  // The page target Chromium opened at start (its first tab), attached and
  // running; nullptr with *error when there is none within timeout_ms.
  std::shared_ptr<DevToolsSession> FirstTab(
      std::string* error, int64_t timeout_ms = kStartTimeoutMs);
  // Opens a new tab (a new window when new_window) at `url` and returns
  // its page session, attached and running.
  std::shared_ptr<DevToolsSession> OpenTab(
      const std::string& url, std::string* error, bool new_window = false,
      int64_t timeout_ms = kStartTimeoutMs);

  // Ends Chromium and waits for it and for the connection's reader (every
  // session detached, every waiting command failed); returns its wait
  // status. Idempotent. connection() stays valid until this object goes.
  int Close();
  bool closed() const { return closed_; }

  static constexpr int64_t kStartTimeoutMs = 30000;

 private:
  ChromiumBrowser() = default;

  std::unique_ptr<ChromiumProcess> process_;
  std::unique_ptr<DevToolsConnection> connection_;
  pid_t pid_ = -1;
  std::string profile_dir_;
  bool own_profile_ = false;
  std::string version_;
  std::string product_;
  std::string user_agent_;
  bool closed_ = false;
  int exit_status_ = 0;
};

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_CHROMIUM_BROWSER_H_
