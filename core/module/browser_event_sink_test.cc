#include "core/module/browser_event_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// An owner that records what reaches it. `drop_on_quit` is its last
// outside reference, let go by OnQuit, as a teardown from an event does.
class CRecordingOwner : public ComClass<CRecordingOwner, IUnknown> {
 public:
  explicit CRecordingOwner(std::vector<std::string>* log) : log_(log) {}
  ~CRecordingOwner() { log_->push_back("destroyed"); }
  void FinalRelease() {}

  void OnBeforeNavigate2(IWebBrowser*, const Variant& url) {
    log_->push_back("before " + Url(url));
  }
  void OnNavigateComplete2(IWebBrowser*, const Variant& url) {
    log_->push_back("navigated " + Url(url));
  }
  void OnDocumentComplete(IWebBrowser*, const Variant& url) {
    log_->push_back("document " + Url(url));
  }
  void OnDownloadComplete() { log_->push_back("downloaded"); }
  void OnWindowStateChanged(uint32_t flags) {
    log_->push_back("state " + std::to_string(flags));
  }
  void OnQuit() {
    drop_on_quit.reset();
    log_->push_back("quit");
  }

  ComPtr<CRecordingOwner> drop_on_quit;

 private:
  static std::string Url(const Variant& url) {
    const Bstr* text = url.AsBstr();
    return text ? std::string(text->view().begin(), text->view().end()) : "?";
  }
  std::vector<std::string>* log_;
};

using Sink = BrowserEventSink<CRecordingOwner>;

void SendAll(IWebBrowserEvents& events) {
  bool cancel = false;
  events.BeforeNavigate2(nullptr, Variant(u"a"), Bstr(), &cancel);
  events.NavigateComplete2(nullptr, Variant(u"b"));
  events.DocumentComplete(nullptr, Variant(u"c"));
  events.DownloadComplete();
  events.WindowStateChanged(3, 3);
  events.NavigateError(nullptr, Variant(u"d"), Variant(), 404, &cancel);
  events.WindowClosing(false, &cancel);
}

TEST(BrowserEventSinkTest, ForwardsTheSixEventsUntilDisconnected) {
  std::vector<std::string> log;
  auto owner = MakeComObject<CRecordingOwner>(&log);
  auto sink = MakeComObject<Sink>(owner.get());
  SendAll(*sink);
  EXPECT_EQ(log,
            (std::vector<std::string>{"before a", "navigated b", "document c",
                                      "downloaded", "state 3"}));
  // The sink is an object of its own: the owner's QueryInterface never
  // reaches it.
  ComPtr<IUnknown> found;
  EXPECT_EQ(owner->QueryInterface(IWebBrowserEvents::kIid,
                                  found.ReleaseAndGetAddressOf()),
            E_NOINTERFACE);
  EXPECT_FALSE(IsSameObject(owner.get(), sink.get()));

  log.clear();
  sink->Disconnect();
  EXPECT_FALSE(sink->connected());
  SendAll(*sink);
  sink->OnQuit();
  EXPECT_TRUE(log.empty());
}

TEST(BrowserEventSinkTest, OwnerOutlivesTheEventThatDropsItsLastReference) {
  std::vector<std::string> log;
  Sink* sink_raw = nullptr;
  ComPtr<Sink> sink;
  {
    auto owner = MakeComObject<CRecordingOwner>(&log);
    owner->drop_on_quit = owner;
    sink = MakeComObject<Sink>(owner.get());
    sink_raw = sink.get();
  }
  // Only the owner's own reference to itself is left: OnQuit drops it and
  // still finishes before the owner goes.
  sink_raw->OnQuit();
  EXPECT_EQ(log, (std::vector<std::string>{"quit", "destroyed"}));
}

}  // namespace
}  // namespace corvane
