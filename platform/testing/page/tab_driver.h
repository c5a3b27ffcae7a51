// TabDriver: plays the browser around an in-memory tab for tests and
// tools. It holds a table of pages (address -> markup and document
// options), loads them into the tab's top-level browser and its frames, and
// fires the browser events in the order a browser gives them:
//
//   BeforeNavigate2(top)            (cancel: nothing is loaded)
//   NavigateComplete2(top)          document "interactive"
//   for each frame, document order, depth first:
//     BeforeNavigate2(frame), NavigateComplete2(frame), ...its frames...,
//     DocumentComplete(frame)
//   DownloadComplete                document "complete", Busy false
//   DocumentComplete(top)
//
// An address missing from the table gives NavigateError (status 404)
// instead of the completion events. The tab's loop is pumped after every
// event, as the browser's own loop would run queued page events between
// them. Frame events go to the top-level browser's sinks, with the frame's
// browser as the browser argument.
//
// It also feeds what a user would do: window state changes, closing, quit,
// and mouse moves between elements.
//
// Owned by the test; the loop must outlive it. Tab thread only.
#ifndef PLATFORM_TESTING_PAGE_TAB_DRIVER_H_
#define PLATFORM_TESTING_PAGE_TAB_DRIVER_H_

#include <map>
#include <string>
#include <string_view>

#include "platform/api/message_loop.h"
#include "platform/api/page/page.h"
#include "platform/memory/page/memory_browser.h"
#include "platform/memory/page/memory_page.h"

namespace corvane {

class TabDriver {
 public:
  // Window handles of the top-level browser are first_window, +1, +2;
  // frames get the following numbers.
  explicit TabDriver(MessageLoop& loop, WindowId first_window = 0x1000);
  ~TabDriver();
  TabDriver(const TabDriver&) = delete;
  TabDriver& operator=(const TabDriver&) = delete;

  MessageLoop& loop() const { return loop_; }
  ComPtr<IWebBrowser> browser() const {
    return ComPtr<IWebBrowser>(browser_.get());
  }
  CMemoryBrowser& memory_browser() const { return *browser_; }

  // Adds or replaces a page of the table.
  void AddPage(std::u16string url, std::string html_utf8,
               DocumentOptions options = {});

  // Loads url into the top-level browser with its frames, firing the
  // events above. True when the top-level document was loaded.
  bool Load(std::u16string_view url, const Bstr& post_data = Bstr::Null());
  // Loads what the top-level browser was last asked with Navigate2 (with
  // its post data). False when nothing is pending or the load failed.
  bool CompleteNavigation();

  // WindowStateChanged(flags, valid_mask).
  void ChangeWindowState(uint32_t flags, uint32_t valid_mask = 3);
  // WindowClosing; true when no sink cancelled the closing.
  bool CloseWindow(bool is_child_window = false);
  // OnQuit, as when the browser goes away.
  void QuitBrowser();
  // The mouse moves from one element to another of the top-level document
  // (either may be null): onmouseout and onmouseover are queued.
  void MoveMouse(IHtmlElement* from, IHtmlElement* to,
                 const MousePosition& position = {});
  // The browser of a frame element, once loaded; null otherwise.
  static ComPtr<IWebBrowser> FrameBrowser(IHtmlElement* frame);

 private:
  // Fires the top-level events; false when cancelled or unknown.
  bool LoadTop(std::u16string_view url, const Bstr& post_data);
  void LoadFrames(MemoryPage& page);
  void Pump();

  MessageLoop& loop_;
  WindowId next_window_;
  ComPtr<CMemoryBrowser> browser_;
  struct Source {
    std::string html;
    DocumentOptions options;
  };
  std::map<std::u16string, Source, std::less<>> pages_;
};

}  // namespace corvane

#endif  // PLATFORM_TESTING_PAGE_TAB_DRIVER_H_
