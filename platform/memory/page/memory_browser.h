// CMemoryBrowser: an in-memory browser (a tab's top-level browser or the
// browser of a frame). It shows one MemoryPage at a time, records what it
// is asked to do (navigations with their post data, size, visibility,
// zoom, quit) and delivers its events to the connected sinks.
//
// It does not load pages by itself: a driver (the page test driver, or a
// tool) loads documents with LoadDocument and fires the events in the
// order a browser gives them. Keystrokes posted to it are queued on the
// tab's loop and delivered to the focused element when the tab pumps.
//
// Owned by its creator (and by every reference handed out); the frame
// browsers of a page are owned by their frame elements. Tab thread only.
#ifndef PLATFORM_MEMORY_PAGE_MEMORY_BROWSER_H_
#define PLATFORM_MEMORY_PAGE_MEMORY_BROWSER_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/com/com_object.h"
#include "platform/api/message_loop.h"
#include "platform/api/page/web_browser.h"
#include "platform/memory/page/memory_page.h"

namespace corvane {

// The window handles of a browser (opaque numbers the creator picks).
struct BrowserWindows {
  WindowId frame = 0;
  WindowId tab = 0;
  WindowId content = 0;
};

class CMemoryBrowser : public ComClass<CMemoryBrowser, IWebBrowser> {
 public:
  struct Navigation {
    std::u16string url;
    Bstr post_data;
  };

  // loop must outlive the browser.
  CMemoryBrowser(MessageLoop& loop, BrowserWindows windows);
  void FinalRelease();

  // Replaces the window handles the browser reports (a test that has made
  // the browser's windows on a virtual desktop).
  void set_windows(BrowserWindows windows) { windows_ = windows; }

  // IWebBrowser.
  HRESULT get_Document(ComPtr<IHtmlDocument>* out) override;
  HRESULT get_Busy(bool* out) override;
  HRESULT get_HWND(WindowId* out) override;
  HRESULT get_TabWindow(WindowId* out) override;
  HRESULT get_ContentWindow(WindowId* out) override;
  HRESULT Navigate2(std::u16string_view url, const Bstr& post_data) override;
  HRESULT put_Width(int32_t pixels) override;
  HRESULT put_Height(int32_t pixels) override;
  HRESULT get_Width(int32_t* out) override;
  HRESULT get_Height(int32_t* out) override;
  HRESULT put_Visible(bool visible) override;
  HRESULT get_Visible(bool* out) override;
  HRESULT put_Silent(bool silent) override;
  HRESULT get_Silent(bool* out) override;
  HRESULT ExecWB(uint32_t command, uint32_t option, const Variant& in,
                 Variant* out) override;
  HRESULT Quit() override;
  HRESULT PostKeyMessage(const KeyMessage& message) override;
  HRESULT Advise(IWebBrowserEvents* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;

  // Replaces the shown page by a new one parsed from html (the previous
  // page is unloaded); its ready state is "loading" until the driver
  // moves it on.
  std::shared_ptr<MemoryPage> LoadDocument(std::u16string url,
                                           std::string_view html_utf8,
                                           DocumentOptions options);
  const std::shared_ptr<MemoryPage>& page() const { return page_; }
  MessageLoop& loop() const { return loop_; }
  void set_busy(bool busy) { busy_ = busy; }

  // What the browser was asked.
  const std::vector<Navigation>& navigations() const { return navigations_; }
  // The last Navigate2 not yet completed by a driver, taken out.
  std::optional<Navigation> TakePendingNavigation();
  int32_t zoom() const { return zoom_; }
  bool quit_called() const { return quit_called_; }

  // Event delivery to the connected sinks, in connection order. A sink
  // disconnected during delivery gets nothing more.
  void ForEachSink(const std::function<void(IWebBrowserEvents&)>& deliver);

 private:
  MessageLoop& loop_;
  BrowserWindows windows_;
  std::shared_ptr<MemoryPage> page_;
  bool busy_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool visible_ = false;
  bool silent_ = false;
  int32_t zoom_ = 100;
  bool quit_called_ = false;
  std::vector<Navigation> navigations_;
  std::optional<Navigation> pending_;
  std::vector<std::pair<uint32_t, ComPtr<IWebBrowserEvents>>> sinks_;
  uint32_t next_cookie_ = 1;
};

// The in-memory browser behind browser, or null for another kind.
CMemoryBrowser* AsMemoryBrowser(IUnknown* browser);

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_MEMORY_BROWSER_H_
