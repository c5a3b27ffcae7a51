// Test helpers for the page model: a tab on a virtual loop, recording
// listeners and sinks, and short-hands for reading elements.
#ifndef PLATFORM_MEMORY_PAGE_PAGE_TEST_SUPPORT_H_
#define PLATFORM_MEMORY_PAGE_PAGE_TEST_SUPPORT_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/api/page/page.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/page/memory_element.h"
#include "platform/testing/page/tab_driver.h"

namespace corvane {
namespace page_test {

using Log = std::vector<std::string>;

// Appends "<label>:<type>:<phase>" for each event; optionally runs an
// action (to cancel, stop, or change the page).
class RecordingListener
    : public ComClass<RecordingListener, IDomEventListener> {
 public:
  // The log is shared, so several listeners append to one ordered log; the action, when given,
  // runs after the entry is written.
  RecordingListener(std::shared_ptr<Log> log, std::string label,
                    std::function<void(IDomEvent*)> action = nullptr)
      : log_(std::move(log)),
        label_(std::move(label)),
        action_(std::move(action)) {}
  void HandleEvent(IDomEvent* event) override {
    Bstr type;
    event->get_type(&type);
    EventPhase phase = EventPhase::kNone;
    event->get_eventPhase(&phase);
    // The phase is written as its underlying integer value.
    log_->push_back(label_ + ":" + ToUtf8(type.view()) + ":" +
                    std::to_string(static_cast<int>(phase)));
    if (action_) action_(event);
  }

 private:
  std::shared_ptr<Log> log_;
  std::string label_;
  std::function<void(IDomEvent*)> action_;
};

// Records document events as "<type>:<src id>:<property>".
class RecordingDocumentSink
    : public ComClass<RecordingDocumentSink, IHtmlDocumentEvents> {
 public:
  void onpropertychange(IHtmlEventObj* event) override { Record(event); }
  void onmouseover(IHtmlEventObj* event) override { Record(event); }
  void onmouseout(IHtmlEventObj* event) override { Record(event); }
  // log gets one string per delivered event, in delivery order; events keeps the matching event
  // object at the same index so a test can read more fields later.
  std::vector<std::string> log;
  std::vector<ComPtr<IHtmlEventObj>> events;

 private:
  void Record(IHtmlEventObj* event) {
    Bstr type, property, id;
    event->get_type(&type);
    event->get_propertyName(&property);
    ComPtr<IHtmlElement> src;
    event->get_srcElement(&src);
    // An event without a source element records an empty id, which leaves the middle field empty.
    if (src) src->get_id(&id);
    log.push_back(ToUtf8(type.view()) + ":" + ToUtf8(id.view()) + ":" +
                  ToUtf8(property.view()));
    events.emplace_back(event);
  }
};

// Records browser events as "<event>:<url>" with "frame" or "top".
class RecordingBrowserSink
    : public ComClass<RecordingBrowserSink, IWebBrowserEvents> {
 public:
  // top is the browser that is logged as "top"; any other browser counts as a frame.
  explicit RecordingBrowserSink(ComPtr<IWebBrowser> top)
      : top_(std::move(top)) {}
  void BeforeNavigate2(IWebBrowser* browser, const Variant& url,
                       const Bstr& post_data, bool* cancel) override {
    Record("BeforeNavigate2", browser, url);
    // Only the post data of the latest BeforeNavigate2 is kept.
    last_post_data = post_data;
    // A navigation is cancelled only when its url is a string equal to cancel_url; a url that is
    // not a string is never cancelled.
    if (cancel_url && url.AsBstr() && url.AsBstr()->str() == *cancel_url)
      *cancel = true;
  }
  void NavigateComplete2(IWebBrowser* browser, const Variant& url) override {
    Record("NavigateComplete2", browser, url);
  }
  void DocumentComplete(IWebBrowser* browser, const Variant& url) override {
    Record("DocumentComplete", browser, url);
  }
  void DownloadComplete() override { log.push_back("DownloadComplete"); }
  void WindowStateChanged(uint32_t flags, uint32_t mask) override {
    // Only flags is logged; mask does not appear in the entry.
    log.push_back("WindowStateChanged:" + std::to_string(flags));
  }
  void OnQuit() override { log.push_back("OnQuit"); }
  void NavigateError(IWebBrowser* browser, const Variant& url, const Variant&,
                     int32_t status, bool*) override {
    Record("NavigateError", browser, url);
  }
  void WindowClosing(bool, bool* cancel) override {
    log.push_back("WindowClosing");
    *cancel = cancel_closing;
  }

  std::vector<std::string> log;
  // browsers gets one entry for each event recorded through Record, in the same order as those
  // entries in log.
  std::vector<ComPtr<IWebBrowser>> browsers;
  Bstr last_post_data;
  std::optional<std::u16string> cancel_url;
  bool cancel_closing = false;

 private:
  void Record(const char* name, IWebBrowser* browser, const Variant& url) {
    // IsSameObject decides whether the browser is the top one; a url that is not a string is
    // logged as "?".
    const bool top = IsSameObject(browser, top_.get());
    log.push_back(std::string(name) + ":" + (top ? "top" : "frame") + ":" +
                  (url.AsBstr() ? ToUtf8(url.AsBstr()->view()) : "?"));
    browsers.emplace_back(browser);
  }
  ComPtr<IWebBrowser> top_;
};

// A tab on a virtual loop.
class PageTest : public ::testing::Test {
 protected:
  // loop_ runs on clock_ and tab_ runs on loop_, and members are built in declaration order, so
  // clock_, loop_ and tab_ must stay declared in that order.
  PageTest() : loop_(clock_), tab_(loop_) {}

  // Loads html as the tab's page and returns its document.
  ComPtr<IHtmlDocument> LoadPage(
      const std::string& html, DocumentOptions options = {},
      const std::u16string& url = u"http://shop.example.test/") {
    // The page is registered under url before it is loaded; a failed load fails the test but still
    // returns whatever document the browser holds.
    tab_.AddPage(url, html, options);
    EXPECT_TRUE(tab_.Load(url));
    ComPtr<IHtmlDocument> document;
    tab_.browser()->get_Document(&document);
    return document;
  }

  // Returns null when no element has the id.
  static ComPtr<IHtmlElement> ById(IHtmlDocument* document,
                                   std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    document->getElementById(id, &element);
    return element;
  }

  static std::string Text(const Bstr& text) { return ToUtf8(text.view()); }

  static std::string Id(IHtmlElement* element) {
    Bstr id;
    if (!element || Failed(element->get_id(&id))) return "<none>";
    return Text(id);
  }

  static std::string Outer(IHtmlElement* element) {
    Bstr html;
    element->get_outerHTML(&html);
    return Text(html);
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_;
  TabDriver tab_;
};

}  // namespace page_test
}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_PAGE_TEST_SUPPORT_H_
