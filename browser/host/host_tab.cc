#include "browser/host/host_tab.h"

#include <optional>

#include "browser/host/button_site.h"
#include "browser/host/tab_window_tree.h"
#include "browser/windows/chromium_window_system.h"
#include "core/text/text_convert.h"
#include "platform/memory/hosted_browser/memory_hosted_browser.h"
#include "platform/window_model/memory_window_system.h"

namespace corvane {

HostTab::HostTab(std::shared_ptr<DevToolsSession> page, HostServices& services,
                 RealClock& clock, TabAddonSource* addons,
                 EndedCallback on_ended, ConnectionSource connection,
                 bool headless)
    : page_session_(std::move(page)),
      target_id_(page_session_->target_id()),
      services_(services),
      addon_source_(addons),
      on_ended_(std::move(on_ended)),
      connection_(std::move(connection)),
      headless_(headless),
      loop_(clock),
      page_(ChromiumTab::Attach(page_session_, loop_)) {
  thread_ = std::thread([this] { ThreadMain(); });
}

HostTab::~HostTab() {
  End();
  if (thread_.joinable()) thread_.join();
}

void HostTab::AttachFrame(std::shared_ptr<DevToolsSession> session) {
  page_->AttachFrameTarget(std::move(session));
}

bool HostTab::OwnsSession(const std::string& session_id) const {
  return page_->OwnsSession(session_id);
}

void HostTab::DetachSession(const std::string& session_id) {
  const bool page_gone = session_id == page_session_->session_id();
  page_->DetachSession(session_id);
  if (page_gone) End();
}

void HostTab::Navigate(const std::string& url) {
  loop_.PostTask([this, url] {
    if (ComPtr<IWebBrowser> browser = page_->browser()) {
      browser->Navigate2(ToWide(url), Bstr());
    }
  });
}

void HostTab::PressToolbarButton(std::u16string text,
                                 std::function<void(HRESULT)> done) {
  loop_.PostTask([this, text = std::move(text), done = std::move(done)] {
    HRESULT hr = E_FAIL;
    WindowId tab_window = 0;
    if (ComPtr<IWebBrowser> browser = page_->browser();
        addon_source_ && site_ && browser &&
        browser->get_TabWindow(&tab_window) == S_OK) {
      auto button_site = MakeComObject<CButtonSite>(tab_window);
      hr = addon_source_->PressButton(
          text, static_cast<IServiceProvider*>(button_site.get()));
    }
    if (done) done(hr);
  });
}

void HostTab::End() {
  loop_.PostTask([this] { ending_ = true; });
}

void HostTab::ThreadMain() {
  {
    // The tab's desktop: the add-ons' windows, timers and message boxes on
    // this thread's loop. Hosted browser controls have no browser yet.
    MemoryWindowSystem memory_desktop(loop_);
    MemoryHostedBrowserHost memory_hosted(
        memory_desktop.memory_windows(),
        [](Hwnd) { return ComPtr<IWebBrowser>(); });
    // With Chromium at hand, the windows people must see are Chromium
    // windows, the screen is Chromium's and message boxes go to the log.
    std::optional<ChromiumWindowSystem> chromium_desktop;
    if (connection_) {
      ChromiumWindowSystem::Options options;
      options.screen = ChromiumDisplay::FromPage(page_session_);
      options.headless = headless_;
      chromium_desktop.emplace(loop_, connection_, std::move(options));
    }
    WindowSystem& desktop = chromium_desktop
                                ? static_cast<WindowSystem&>(*chromium_desktop)
                                : memory_desktop;
    HostedBrowserHost& hosted =
        chromium_desktop ? chromium_desktop->hosted_browsers() : memory_hosted;
    // The browser's windows, as the add-ons look for them under it.
    std::optional<TabWindowTree> windows(std::in_place, desktop,
                                         page_->browser());
    // On the screen, a press in the page is the person going back to the
    // browser window.
    if (chromium_desktop && !headless_) {
      chromium_desktop->WatchTabPage(page_session_, windows->frame());
    }
    page_->SetWindows(TabWindows{ToWindowId(windows->frame()),
                                 ToWindowId(windows->view()),
                                 ToWindowId(windows->document_window())});
    site_ = CTabSite::Make(services_, TabParts{loop_, desktop, hosted},
                           page_->browser());
    std::unique_ptr<TabAddonSet> addons;
    if (addon_source_) addons = addon_source_->AttachTab(site_.get());

    // RunUntil returns false on Quit, which nobody calls; the end comes as
    // a posted task.
    while (!loop_.RunUntil([this] { return ending_; })) {
    }

    // The add-ons first (they get their site withdrawn while the page model
    // still answers), then the page model, then whatever they posted.
    addons.reset();
    windows.reset();
    page_->Close();
    site_->DropBrowser();
    site_ = nullptr;
    loop_.RunPending();
  }
  ended_.store(true);
  if (on_ended_) on_ended_(this);
}

}  // namespace corvane
