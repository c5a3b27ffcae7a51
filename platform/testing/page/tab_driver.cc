/*
 * Plays a browser's navigation around an in-memory tab. Markup is looked up in the page table and
 * loaded into the top-level CMemoryBrowser, then each frame element is loaded recursively into a
 * browser of its own. Every event goes to the top-level browser's sinks and is followed by a pump
 * of the message loop. Window numbers are handed out in blocks of three from next_window_. The
 * remaining methods forward user actions as sink events, or as a queued mouse transition on the
 * loaded page.
 */
#include "platform/testing/page/tab_driver.h"

#include <vector>

#include "platform/memory/page/memory_element.h"

namespace corvane {

// With the default 0x1000, the top-level browser takes 0x1000 to 0x1002 and the first frame gets
// 0x1003 to 0x1005.
TabDriver::TabDriver(MessageLoop& loop, WindowId first_window)
    : loop_(loop), next_window_(first_window + 3) {
  browser_ = MakeComObject<CMemoryBrowser>(
      loop, BrowserWindows{first_window, first_window + 1, first_window + 2});
}

TabDriver::~TabDriver() = default;

void TabDriver::AddPage(std::u16string url, std::string html_utf8,
                        DocumentOptions options) {
  pages_[std::move(url)] = Source{std::move(html_utf8), options};
}

void TabDriver::Pump() { PumpMessages(loop_); }

bool TabDriver::Load(std::u16string_view url, const Bstr& post_data) {
  return LoadTop(url, post_data);
}

// Returns false without loading when nothing is pending. Otherwise it loads with the recorded
// address and post data.
bool TabDriver::CompleteNavigation() {
  std::optional<CMemoryBrowser::Navigation> pending =
      browser_->TakePendingNavigation();
  if (!pending) return false;
  return LoadTop(pending->url, pending->post_data);
}

bool TabDriver::LoadTop(std::u16string_view url, const Bstr& post_data) {
  ComPtr<CMemoryBrowser> top = browser_;
  const Variant url_arg{std::u16string(url)};
  // All sinks share one cancel flag, and it is read only after the loop has been pumped.
  bool cancel = false;
  top->ForEachSink([&](IWebBrowserEvents& sink) {
    sink.BeforeNavigate2(top.get(), url_arg, post_data, &cancel);
  });
  Pump();
  if (cancel) {
    top->set_busy(false);
    return false;
  }
  // std::less<> lets find take the string_view without building a u16string.
  auto source = pages_.find(url);
  // An unknown address gets NavigateError with an empty frame name and status 404, and no document
  // is loaded.
  if (source == pages_.end()) {
    top->set_busy(false);
    bool ignored = false;
    top->ForEachSink([&](IWebBrowserEvents& sink) {
      sink.NavigateError(top.get(), url_arg, Variant(u""), 404, &ignored);
    });
    Pump();
    return false;
  }
  top->set_busy(true);
  std::shared_ptr<MemoryPage> page = top->LoadDocument(
      std::u16string(url), source->second.html, source->second.options);
  page->set_ready_state(u"interactive");
  top->ForEachSink([&](IWebBrowserEvents& sink) {
    sink.NavigateComplete2(top.get(), url_arg);
  });
  Pump();
  // Frames load while the top document is still "interactive", so every frame's DocumentComplete
  // comes before DownloadComplete and the top's DocumentComplete.
  LoadFrames(*page);
  page->set_ready_state(u"complete");
  top->set_busy(false);
  top->ForEachSink([&](IWebBrowserEvents& sink) { sink.DownloadComplete(); });
  Pump();
  top->ForEachSink([&](IWebBrowserEvents& sink) {
    sink.DocumentComplete(top.get(), url_arg);
  });
  Pump();
  return true;
}

// Frame elements are gathered before any event fires, so the walk is finished before sinks or
// pumped page events run. The NodePtrs keep each node alive through the loads. Only iframe and
// frame elements that have a src attribute are loaded.
void TabDriver::LoadFrames(MemoryPage& page) {
  std::vector<NodePtr> frames;
  ForEachElement(page.root(), [&](DomNode& node) {
    if ((node.Is(u"iframe") || node.Is(u"frame")) &&
        node.FindAttribute(u"src")) {
      frames.push_back(node.shared_from_this());
    }
    return true;
  });
  ComPtr<CMemoryBrowser> top = browser_;
  for (const NodePtr& frame : frames) {
    const std::u16string src = *frame->FindAttribute(u"src");
    const std::u16string* name = frame->FindAttribute(u"name");
    const Variant url_arg{src};
    // A new browser and three window numbers are taken even when the navigation is then cancelled
    // or the address is unknown.
    auto browser = MakeComObject<CMemoryBrowser>(
        loop_,
        BrowserWindows{next_window_, next_window_ + 1, next_window_ + 2});
    next_window_ += 3;
    // The frame browser is attached before BeforeNavigate2, so sinks can reach it through
    // FrameBrowser during the events.
    frame->frame_browser = ComPtr<IWebBrowser>(browser.get());
    bool cancel = false;
    top->ForEachSink([&](IWebBrowserEvents& sink) {
      sink.BeforeNavigate2(browser.get(), url_arg, Bstr::Null(), &cancel);
    });
    Pump();
    if (cancel) continue;
    auto source = pages_.find(src);
    if (source == pages_.end()) {
      bool ignored = false;
      // The frame's name attribute is passed as the target frame name, or empty when it has none.
      const Variant frame_name{name ? *name : std::u16string()};
      top->ForEachSink([&](IWebBrowserEvents& sink) {
        sink.NavigateError(browser.get(), url_arg, frame_name, 404, &ignored);
      });
      Pump();
      continue;
    }
    browser->set_busy(true);
    std::shared_ptr<MemoryPage> child =
        browser->LoadDocument(src, source->second.html, source->second.options);
    child->set_ready_state(u"interactive");
    top->ForEachSink([&](IWebBrowserEvents& sink) {
      sink.NavigateComplete2(browser.get(), url_arg);
    });
    Pump();
    // Nested frames load before this frame completes, giving depth-first order. Frames get no
    // DownloadComplete.
    LoadFrames(*child);
    child->set_ready_state(u"complete");
    browser->set_busy(false);
    top->ForEachSink([&](IWebBrowserEvents& sink) {
      sink.DocumentComplete(browser.get(), url_arg);
    });
    Pump();
  }
}

void TabDriver::ChangeWindowState(uint32_t flags, uint32_t valid_mask) {
  browser_->ForEachSink([&](IWebBrowserEvents& sink) {
    sink.WindowStateChanged(flags, valid_mask);
  });
  Pump();
}

// Returns false when any sink set the flag during WindowClosing.
bool TabDriver::CloseWindow(bool is_child_window) {
  bool cancel = false;
  browser_->ForEachSink([&](IWebBrowserEvents& sink) {
    sink.WindowClosing(is_child_window, &cancel);
  });
  Pump();
  return !cancel;
}

void TabDriver::QuitBrowser() {
  browser_->ForEachSink([](IWebBrowserEvents& sink) { sink.OnQuit(); });
  Pump();
}

// Does nothing before a page is loaded. An element that is not a memory element is passed on as
// null.
void TabDriver::MoveMouse(IHtmlElement* from, IHtmlElement* to,
                          const MousePosition& position) {
  const std::shared_ptr<MemoryPage>& page = browser_->page();
  if (!page) return;
  CMemoryElement* from_element = AsMemoryElement(from);
  CMemoryElement* to_element = AsMemoryElement(to);
  page->PostMouseTransition(from_element ? &from_element->node() : nullptr,
                            to_element ? &to_element->node() : nullptr,
                            position);
}

// Null for an element that is not a memory element.
ComPtr<IWebBrowser> TabDriver::FrameBrowser(IHtmlElement* frame) {
  CMemoryElement* element = AsMemoryElement(frame);
  return element ? element->node().frame_browser : nullptr;
}

}  // namespace corvane
