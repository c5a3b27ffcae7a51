/*
 * Starts Chromium through ChromiumProcess and hands the process's two pipe ends to a
 * DevToolsConnection. It then asks the browser session for its version and turns on auto-attach;
 * tabs are then found or opened through that session. Any failure after the object exists returns
 * nullptr. The destructor then runs Close, which waits for the process and the connection's
 * reader. After that it removes the profile folder, but only when Start made it.
 */
#include "browser/devtools/chromium_browser.h"

#include <stdlib.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace corvane {
namespace {

// mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, null-terminated copy of
// the pattern; an empty TMPDIR counts as unset, and an empty return value tells the caller it
// failed.
std::string MakeProfileDir(std::string* error) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-chromium-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    *error = "cannot make a profile folder under " + pattern;
    return "";
  }
  return buffer.data();
}

}  // namespace

std::unique_ptr<ChromiumBrowser> ChromiumBrowser::Start(ChromiumOptions options,
                                                        Clock& clock,
                                                        std::string* error,
                                                        Hooks hooks) {
  std::unique_ptr<ChromiumBrowser> browser(new ChromiumBrowser());
  if (options.user_data_dir.empty()) {
    options.user_data_dir = MakeProfileDir(error);
    // own_profile_ is set only once the folder exists, so a failed mkdtemp leaves nothing for the
    // destructor to remove.
    if (options.user_data_dir.empty()) return nullptr;
    browser->own_profile_ = true;
  }
  browser->profile_dir_ = options.user_data_dir;
  browser->process_ = ChromiumProcess::Launch(options, error);
  if (!browser->process_) {
    // With closed_ set, the destructor's Close returns at once, as there is neither a process nor
    // a connection to end.
    browser->closed_ = true;
    return nullptr;  // the destructor removes the profile folder
  }
  browser->pid_ = browser->process_->pid();
  browser->connection_ = std::make_unique<DevToolsConnection>(
      browser->process_->ReleaseCommandFd(),
      browser->process_->ReleaseReplyFd(), clock);
  browser->connection_->SetAttachHandler(std::move(hooks.on_attach));
  browser->connection_->SetDetachHandler(std::move(hooks.on_detach));

  const DevToolsReply version = browser->browser_session()->Call(
      "Browser.getVersion", {}, kStartTimeoutMs);
  if (!version.ok()) {
    *error = "Chromium did not answer: " + version.error().ToString();
    return nullptr;
  }
  browser->product_ = version.result().get("product", "").asString();
  browser->user_agent_ = version.result().get("userAgent", "").asString();
  // Example: "HeadlessChrome/156.0.7390.54" splits at the slash into "156.0.7390.54"; a product
  // with no slash is kept whole as the version.
  const size_t slash = browser->product_.find('/');
  browser->version_ = slash == std::string::npos
                          ? browser->product_
                          : browser->product_.substr(slash + 1);
  const DevToolsReply attach = browser->connection_->StartAutoAttach();
  if (!attach.ok()) {
    *error = "auto-attach failed: " + attach.error().ToString();
    return nullptr;
  }
  return browser;
}

ChromiumBrowser::~ChromiumBrowser() {
  Close();
  if (own_profile_ && !profile_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(profile_dir_, ignored);
  }
}

std::shared_ptr<DevToolsSession> ChromiumBrowser::FirstTab(std::string* error,
                                                           int64_t timeout_ms) {
  const DevToolsReply targets =
      browser_session()->Call("Target.getTargets", {}, timeout_ms);
  if (!targets.ok()) {
    *error = targets.error().ToString();
    return nullptr;
  }
  // Only targets of type "page" count, tried in the order Chromium lists them; each is waited for
  // up to timeout_ms, and the first that attaches is returned.
  for (const Json::Value& info : targets.result()["targetInfos"]) {
    if (info.get("type", "").asString() != "page") continue;
    auto session =
        connection_->WaitForTarget(info["targetId"].asString(), timeout_ms);
    if (session) return session;
  }
  *error = "Chromium has no tab";
  return nullptr;
}

std::shared_ptr<DevToolsSession> ChromiumBrowser::OpenTab(
    const std::string& url, std::string* error, bool new_window,
    int64_t timeout_ms) {
  Json::Value params(Json::objectValue);
  params["url"] = url;
  if (new_window) params["newWindow"] = true;
  const DevToolsReply created =
      browser_session()->Call("Target.createTarget", params, timeout_ms);
  if (!created.ok()) {
    *error = "cannot open a tab: " + created.error().ToString();
    return nullptr;
  }
  const std::string target_id = created.result()["targetId"].asString();
  auto session = connection_->WaitForTarget(target_id, timeout_ms);
  if (!session) *error = "the new tab " + target_id + " did not attach";
  return session;
}

int ChromiumBrowser::Close() {
  // A second call, including the destructor's, returns the first status without touching the
  // process again.
  if (closed_) return exit_status_;
  closed_ = true;
  // Closing the connection first is what makes Chromium quit; the process's Wait then kills it
  // only if it is still running after the default wait.
  if (connection_) connection_->Close();
  if (process_) exit_status_ = process_->Wait();
  // Chromium is gone, so its end of the reply pipe is closed too: the
  // reader ends after failing the waiting commands and detaching every
  // session. The connection object stays until this object goes, since tab
  // threads may still hold it; its calls now fail as "closed".
  if (connection_) connection_->WaitUntilClosed();
  process_.reset();
  return exit_status_;
}

}  // namespace corvane
