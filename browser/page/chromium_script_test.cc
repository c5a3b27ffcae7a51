// Script objects, frames and browser events of a tab on real headless
// Chromium.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/page/chromium_page_test_support.h"
#include "browser/page/page_scripts.h"

namespace corvane {
namespace {

// Waits for the promise a page expression made (stored in window.__r as
// "ok:<value>" or "error:<message>") by pumping the tab.
class ChromiumScriptTest : public ChromiumPageTest {
 protected:
  // An echo object published as "kyxbho" in `document`; null when the
  // publication failed.
  ComPtr<CEchoObject> PublishEcho(IHtmlDocument* document) {
    auto echo = MakeComObject<CEchoObject>();
    if (PublishScriptObject(document, u"kyxbho",
                            ComPtr<IDispatch>(echo.get())) != S_OK) {
      return nullptr;
    }
    return echo;
  }
  std::string Settled(IHtmlDocument* document, const std::string& call) {
    Eval(document, "(window.__r = null, " + call +
                       ".then(v => window.__r = 'ok:' + v,"
                       " e => window.__r = 'error:' + e.message), 1)");
    std::string result;
    PumpUntil([&] {
      result = Eval(document, "window.__r");
      return !result.empty() && result != "null";
    });
    return result;
  }

  // Takes the bridge's script for new documents out of the tab's page, so
  // that it comes in only when an object is published, after the page's
  // own scripts (as after a process swap).
  bool RemoveBridgeScript() {
    // The browser's scripts for new documents are numbered in the order
    // added; the bridge is the last the tab added before this one.
    Json::Value probe(Json::objectValue);
    probe["source"] = "0";
    const DevToolsReply added = tab_->page_session()->Call(
        "Page.addScriptToEvaluateOnNewDocument", probe);
    if (!added.ok()) return false;
    const int last = std::stoi(added.result()["identifier"].asString());
    for (int identifier : {last, last - 1}) {
      Json::Value remove(Json::objectValue);
      remove["identifier"] = std::to_string(identifier);
      if (!tab_->page_session()
               ->Call("Page.removeScriptToEvaluateOnNewDocument", remove)
               .ok()) {
        return false;
      }
    }
    return true;
  }

  // Opens another tab of the browser at `url`; its top document once it is
  // there, null at the deadline.
  ComPtr<IHtmlDocument> OpenOtherTab(const std::string& url) {
    Json::Value params(Json::objectValue);
    params["url"] = url;
    if (!chromium_->browser_session()
             ->Call("Target.createTarget", params)
             .ok()) {
      return nullptr;
    }
    ComPtr<IHtmlDocument> found;
    PumpUntil([&] {
      std::vector<std::shared_ptr<ChromiumTab>> tabs;
      {
        MutexLock lock(mutex_);
        tabs = tabs_;
      }
      for (const auto& tab : tabs) {
        if (tab == tab_) continue;
        ComPtr<IWebBrowser> browser = tab->browser();
        ComPtr<IHtmlDocument> document;
        Bstr address;
        if (browser && browser->get_Document(&document) == S_OK && document &&
            document->get_URL(&address) == S_OK &&
            ToUtf8(address.view()) == url &&
            Eval(document.get(), "document.readyState") == R"("complete")") {
          found = document;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  bool WaitFor(const std::string& entry) {
    return PumpUntil([&] {
      for (const std::string& e : events_->entries) {
        if (e == entry) return true;
      }
      return false;
    });
  }
};

TEST_F(ChromiumScriptTest, PublishedObjectAnswersWithPromisesAndCallerOrigin) {
  ASSERT_TRUE(Load("/publish.html", "<!doctype html><body>page</body>"));
  ComPtr<IHtmlDocument> document = TopDocument();
  ComPtr<CEchoObject> echo = PublishEcho(document.get());
  ASSERT_TRUE(echo);
  EXPECT_EQ(Eval(document.get(), "typeof kyxbho"), R"("object")");

  EXPECT_EQ(Settled(document.get(), "kyxbho.Echo('hi', document)"),
            R"("ok:echo:hi")");
  ASSERT_EQ(echo->origins.size(), 1u);
  EXPECT_EQ(echo->origins[0],
            "http://top.test:" + std::to_string(server_.port()));
  // The document argument is the calling frame's document.
  ASSERT_EQ(echo->documents.size(), 1u);
  EXPECT_TRUE(IsSameObject(echo->documents[0], document));

  // Failures reject the promise; nothing throws into the page.
  EXPECT_EQ(Settled(document.get(), "kyxbho.Fail()"), R"("error:0x80070005")");
  EXPECT_EQ(Settled(document.get(), "kyxbho.Nothing()"),
            R"("error:no such member")");
  EXPECT_EQ(Settled(document.get(), "kyxbho.Echo(1)"), R"("error:0x8002000E")");
  // The raw binding is nowhere in the page's world (its name only catches
  // a late copy and reads as undefined).
  EXPECT_EQ(Eval(document.get(),
                 "Object.getOwnPropertyNames(window).filter("
                 "n => (n.startsWith('cvb') || n === 'corvanePageBinding' ||"
                 " n === 'corvanePage') && window[n] !== undefined).length"),
            "0");

  // A new document does not inherit the object.
  ASSERT_TRUE(Load("/next.html", "<!doctype html><body>next</body>"));
  EXPECT_EQ(Eval(TopDocument().get(), "typeof kyxbho"), R"("undefined")");
}

// After a process swap the browser's own copy of the calls' binding may
// never reach the page's new world; the tab then adds it to that world by
// id. The page's script must take such a late binding and send the calls
// made while it waited, without the page ever seeing it.
// A new document whose page world the browser left without the script
// objects' bridge (it happens after a process swap) still gets its objects:
// the host puts the bridge in at the first publication.
TEST_F(ChromiumScriptTest, PublishingPutsTheBridgeWhereTheBrowserDidNot) {
  ASSERT_TRUE(RemoveBridgeScript());
  ASSERT_TRUE(Load("/bare.html", "<!doctype html><body>page</body>"));
  ComPtr<IHtmlDocument> document = TopDocument();
  ASSERT_EQ(Eval(document.get(),
                 "Object.getOwnPropertyNames(window).filter("
                 "n => n.startsWith('cvo')).length"),
            "0");
  ComPtr<CEchoObject> echo = PublishEcho(document.get());
  ASSERT_TRUE(echo);
  EXPECT_EQ(Settled(document.get(), "kyxbho.Echo('hi', document)"),
            R"("ok:echo:hi")");
  ASSERT_EQ(echo->documents.size(), 1u);
  EXPECT_TRUE(IsSameObject(echo->documents[0], document));
}

// After a process swap the renderer sometimes reports none of the new
// document's worlds. The tab asks for them again before it raises the
// commit: the add-ons find the document at NavigateComplete2 and its
// script objects answer.
TEST_F(ChromiumScriptTest, ADocumentWhoseWorldsWentUnreportedIsFoundAtCommit) {
  ASSERT_TRUE(Load("/first.html", "<!doctype html><body>first</body>"));
  // The session's runtime reports nothing from here on, as in that case.
  ASSERT_TRUE(
      tab_->page_session()->Call("Runtime.disable", Json::Value()).ok());
  const std::string second = UrlOn("other.test", "/second.html");
  server_.Serve("/second.html",
                HtmlPage("<!doctype html><body><input id=a value=x></body>"));
  ASSERT_TRUE(LoadUrl(second));
  EXPECT_EQ(events_->documents_at_commit, std::vector<std::string>{second});
  ComPtr<IHtmlDocument> document = TopDocument();
  ComPtr<IHtmlElement> a = ById(document.get(), u"a");
  ASSERT_TRUE(a);
  ComPtr<CEchoObject> echo = PublishEcho(document.get());
  ASSERT_TRUE(echo);
  EXPECT_EQ(Settled(document.get(), "kyxbho.Echo('hi', document)"),
            R"("ok:echo:hi")");
  EXPECT_EQ(Eval(document.get(), "typeof window.corvanePageBinding"),
            R"("undefined")");
}

TEST_F(ChromiumScriptTest, LateBindingCarriesTheCallsThatWaited) {
  DevToolsSession& session = *tab_->page_session();
  // Shared with the handlers, which may outlive this body until TearDown.
  struct Seen {
    int main_context = 0;
    std::vector<std::string> payloads;
  };
  auto seen = std::make_shared<Seen>();
  session.Subscribe("Runtime.executionContextCreated",
                    [seen](const DevToolsEvent& event) {
                      const Json::Value& context = event.params["context"];
                      if (context["auxData"]["isDefault"].asBool()) {
                        seen->main_context = context["id"].asInt();
                      }
                    });
  session.Subscribe(
      "Runtime.bindingCalled", [seen](const DevToolsEvent& event) {
        if (event.params["name"].asString() == "lateBinding") {
          seen->payloads.push_back(event.params["payload"].asString());
        }
      });
  ASSERT_TRUE(Load("/late.html", "<!doctype html><body>late</body>"));
  ASSERT_NE(seen->main_context, 0);
  Json::Value evaluate(Json::objectValue);
  evaluate["expression"] =
      std::string(MainWorldScript()) +
      "('lateBinding', 'lateBridge'); lateBridge.install('late');"
      " late.Call(7); typeof lateBinding";
  evaluate["returnByValue"] = true;
  DevToolsReply reply = session.Call("Runtime.evaluate", evaluate);
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  EXPECT_EQ(reply.result()["result"]["value"].asString(), "undefined");

  Json::Value add(Json::objectValue);
  add["name"] = "lateBinding";
  add["executionContextId"] = seen->main_context;
  ASSERT_TRUE(session.Call("Runtime.addBinding", add).ok());
  ASSERT_TRUE(PumpUntil([&] { return !seen->payloads.empty(); }));
  EXPECT_NE(seen->payloads[0].find(R"("member":"Call")"), std::string::npos)
      << seen->payloads[0];
  evaluate["expression"] = "typeof lateBinding";
  reply = session.Call("Runtime.evaluate", evaluate);
  EXPECT_EQ(reply.result()["result"]["value"].asString(), "undefined");
}

TEST_F(ChromiumScriptTest, NavigationEventsComeInBrowserOrder) {
  server_.Serve("/child.html", HtmlPage("<!doctype html><body>child</body>"));
  const std::string child = UrlOn("top.test", "/child.html");
  ASSERT_TRUE(Load("/parent.html",
                   "<!doctype html><body><iframe src='/child.html'></iframe>"
                   "</body>"));
  const std::string top = UrlOn("top.test", "/parent.html");
  // Download completions of the top level may come more than once; the
  // navigation events come exactly in this order.
  std::vector<std::string> order;
  for (const std::string& e : events_->entries) {
    if (e != "DownloadComplete" || order.empty() ||
        order.back() != "DownloadComplete") {
      order.push_back(e);
    }
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{
                "BN2 " + top, "NC2 " + top, "BN2 " + child, "NC2 " + child,
                "DC " + child, "DownloadComplete", "DC " + top}));
  // Top-level events name the top-level browser, frame events the frame's.
  ASSERT_EQ(events_->browsers.size(), 6u);
  EXPECT_TRUE(IsSameObject(events_->browsers[0], browser_));
  EXPECT_FALSE(IsSameObject(events_->browsers[2], browser_));
  EXPECT_TRUE(IsSameObject(events_->browsers[2], events_->browsers[4]));
  bool busy = true;
  ASSERT_EQ(browser_->get_Busy(&busy), S_OK);
  EXPECT_FALSE(busy);
  ComPtr<IHtmlDocument> frame_document;
  ASSERT_EQ(events_->browsers[4]->get_Document(&frame_document), S_OK);
  Bstr url;
  frame_document->get_URL(&url);
  EXPECT_EQ(url, Bstr(ToWide(child)));
  if (url != Bstr(ToWide(child))) {
    for (const std::string& e : protocol_log_) ADD_FAILURE() << e;
  }
}

// An add-on reads the browser's document at NavigateComplete2 to decide
// whether the page is one of its sites: it must already be the new one,
// also when the navigation moved the tab into another renderer process.
TEST_F(ChromiumScriptTest, NewDocumentIsThereAtNavigateComplete) {
  static const struct {
    const char* host;
    const char* path;
  } kSteps[] = {
      {"one.test", "/a.html"},  // from the blank first page
      {"one.test", "/b.html"},  // same site
      {"two.test", "/c.html"},  // another site: another process
      {"one.test", "/d.html"},  // and back
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(std::string(step.host) + step.path);
    server_.Serve(step.path,
                  HtmlPage("<!doctype html><body><iframe "
                           "srcdoc='<p>inner</p>'></iframe></body>"));
    const std::string url = UrlOn(step.host, step.path);
    ASSERT_TRUE(LoadUrl(url));
    ASSERT_FALSE(events_->documents_at_commit.empty());
    EXPECT_EQ(events_->documents_at_commit.front(), url);
    if (events_->documents_at_commit.front() != url) {
      for (const std::string& e : protocol_log_) ADD_FAILURE() << e;
    }
    for (const std::string& address : events_->documents_at_commit) {
      EXPECT_NE(address, "(no document)");
    }
  }
}

TEST_F(ChromiumScriptTest, CrossOriginFrameGetsItsOwnScriptObject) {
  server_.Serve("/inner.html", HtmlPage("<!doctype html><body>inner</body>"));
  const std::string inner = UrlOn("other.test", "/inner.html");
  ASSERT_TRUE(Load("/outer.html", "<!doctype html><body><iframe id=fr src='" +
                                      inner + "'></iframe></body>"));
  ComPtr<IWebBrowser> frame_browser = events_->BrowserOf("DC " + inner);
  ASSERT_TRUE(frame_browser);
  ComPtr<IHtmlDocument> frame_document;
  ASSERT_EQ(frame_browser->get_Document(&frame_document), S_OK);
  ComPtr<CEchoObject> echo = PublishEcho(frame_document.get());
  ASSERT_TRUE(echo);
  EXPECT_EQ(Settled(frame_document.get(), "kyxbho.Echo('in', document)"),
            R"("ok:echo:in")");
  ASSERT_EQ(echo->origins.size(), 1u);
  EXPECT_EQ(echo->origins[0],
            "http://other.test:" + std::to_string(server_.port()));
  EXPECT_TRUE(IsSameObject(echo->documents[0], frame_document));
  // The top document has no such object, and the frame element leads to
  // the frame's window.
  ComPtr<IHtmlDocument> top = TopDocument();
  EXPECT_EQ(Eval(top.get(), "typeof kyxbho"), R"("undefined")");
  ComPtr<IHtmlIFrameElement> frame_element =
      ById(top.get(), u"fr").As<IHtmlIFrameElement>();
  ASSERT_TRUE(frame_element);
  ComPtr<IHtmlWindow> frame_window;
  ASSERT_EQ(frame_element->get_contentWindow(&frame_window), S_OK);
  ComPtr<IHtmlDocument> through_element;
  frame_window->get_document(&through_element);
  EXPECT_TRUE(IsSameObject(through_element, frame_document));
}

TEST_F(ChromiumScriptTest, MinimisingTheWindowChangesTheWindowState) {
  ASSERT_TRUE(Load("/shown.html", "<!doctype html><body>x</body>"));
  events_->entries.clear();
  DevToolsReply window =
      tab_->page_session()->Call("Browser.getWindowForTarget");
  ASSERT_TRUE(window.ok()) << window.error().ToString();
  Json::Value params(Json::objectValue);
  params["windowId"] = window.result()["windowId"];
  params["bounds"]["windowState"] = "minimized";
  ASSERT_TRUE(
      tab_->page_session()->Call("Browser.setWindowBounds", params).ok());
  ASSERT_TRUE(WaitFor("WindowStateChanged 2/3"));
  params["bounds"]["windowState"] = "normal";
  ASSERT_TRUE(
      tab_->page_session()->Call("Browser.setWindowBounds", params).ok());
  ASSERT_TRUE(WaitFor("WindowStateChanged 3/3"));
}

// A page may replace any built-in of its world before it calls an object:
// toJSON on the prototypes (which JSON.stringify honours), the array and
// map methods, Object.defineProperty, Proxy, the accessor members every
// property descriptor would inherit. Its calls still go out as the bridge
// made them (none of this chose the host's message, which once ended the
// whole browser host), and the objects still answer.
TEST_F(ChromiumScriptTest, PrototypeTricksOfThePageDoNotChooseItsCalls) {
  // The first page of a site may come in a new process whose document the
  // browser makes without the bridge (see the test above): a page of the
  // same site first, so that the bridge runs before the page's scripts.
  ASSERT_TRUE(Load("/warm.html", "<!doctype html><body>warm</body>"));
  ASSERT_TRUE(Load("/tricks.html", R"(<!doctype html><body>tricks<script>
    const hostile = function() { return {k: {}, id: 1}; };
    const fail = function() { throw new Error('replaced'); };
    for (const proto of [Object.prototype, Array.prototype, String.prototype,
                         Number.prototype, Boolean.prototype]) {
      proto.toJSON = hostile;
    }
    Array.prototype.map = fail;
    Array.prototype.push = fail;
    Array.prototype[Symbol.iterator] = fail;
    Map.prototype.get = fail;
    Map.prototype.set = fail;
    Object.defineProperty(Array.prototype, '0', {get: fail, set: fail});
    Object.defineProperty(Object.prototype, 'id', {get: fail, set: fail});
    Object.prototype.get = fail;
    Object.defineProperty = fail;
    window.Proxy = fail;
    window.queueMicrotask = fail;
    const stringify = JSON.stringify;
    JSON.stringify = (value) => stringify(
        typeof value === 'object' && value !== null ? {k: {}, id: 1} : value);
  </script></body>)"));
  ComPtr<IHtmlDocument> document = TopDocument();
  ComPtr<CEchoObject> echo = PublishEcho(document.get());
  ASSERT_TRUE(echo);
  EXPECT_EQ(Eval(document.get(), "typeof kyxbho"), R"("object")");
  EXPECT_EQ(Settled(document.get(), R"(kyxbho.Echo('a"b\\c', document))"),
            R"("ok:echo:a\"b\\c")");
  ASSERT_EQ(echo->documents.size(), 1u);
  EXPECT_TRUE(IsSameObject(echo->documents[0], document));
  EXPECT_EQ(Settled(document.get(), "kyxbho.Echo({}, document)"),
            R"("error:0x8002000E")");
}

// A page whose scripts ran before the bridge (as after a process swap) can
// reach the raw binding and send the host any text at all. Each malformed
// call costs only itself: a call with an id the page is waiting for is
// refused, the tab's objects go on answering, and so do the browser's
// other tabs.
TEST_F(ChromiumScriptTest, MalformedCallsOnTheRawBindingCostOnlyThemselves) {
  const std::string calm = UrlOn("calm.test", "/calm.html");
  server_.Serve("/calm.html", HtmlPage("<!doctype html><body>calm</body>"));
  ComPtr<IHtmlDocument> other = OpenOtherTab(calm);
  ASSERT_TRUE(other);
  ASSERT_TRUE(RemoveBridgeScript());
  ASSERT_TRUE(Load("/raw.html", R"(<!doctype html><body>raw<script>
    const name = Object.getOwnPropertyNames(window).find(
        (n) => n.startsWith('cvb') && typeof window[n] === 'function');
    window.raw = window[name];
    window.sendHostile = () => {
      const deep = '['.repeat(100000) + ']'.repeat(100000);
      for (const text of [
          '{"k":{},"id":1}', '{"k":"call","id":{}}', '[1,2]', '"call"',
          'not json', deep, '{"k":"call","id":18446744073709551615}',
          '{"k":"call","id":1e300,"object":"kyxbho","member":"Echo"}',
          '{"k":"call","id":2,"object":{},"member":"Echo","origin":[]}',
          '{"k":"call","id":3,"object":"kyxbho","member":{"a":1},' +
              '"origin":"' + location.origin + '"}',
          '{"k":"call","id":4,"object":"kyxbho","member":"Echo",' +
              '"origin":"' + location.origin + '","args":{"0":"x"}}']) {
        raw(text);
      }
      return typeof raw;
    };
  </script></body>)"));
  ComPtr<IHtmlDocument> document = TopDocument();
  ASSERT_EQ(Eval(document.get(), "sendHostile()"), R"("function")");
  ComPtr<CEchoObject> echo = PublishEcho(document.get());
  ASSERT_TRUE(echo);
  EXPECT_TRUE(echo->origins.empty());
  // The host answers the malformed call before the bridge's own call of the
  // same number arrives.
  EXPECT_EQ(Settled(document.get(),
                    "(raw('{\"k\":\"call\",\"id\":1,\"object\":[]}'),"
                    " kyxbho.Echo('first', document))"),
            R"("error:refused")");
  EXPECT_EQ(Settled(document.get(), "kyxbho.Echo('next', document)"),
            R"("ok:echo:next")");

  ComPtr<CEchoObject> other_echo = PublishEcho(other.get());
  ASSERT_TRUE(other_echo);
  EXPECT_EQ(Settled(other.get(), "kyxbho.Echo('calm', document)"),
            R"("ok:echo:calm")");
}

TEST_F(ChromiumScriptTest, ClosingTheTabEndsItsDocumentsAndSinks) {
  ASSERT_TRUE(Load("/close.html", "<!doctype html><body>x</body>"));
  ComPtr<IHtmlDocument> document = TopDocument();
  auto changes = MakeComObject<CChangeLog>();
  uint32_t cookie = 0;
  ASSERT_EQ(document->Advise(changes.get(), &cookie), S_OK);
  tab_->Close();
  EXPECT_EQ(events_->entries.back(), "OnQuit");
  ComPtr<IHtmlElement> body;
  EXPECT_TRUE(Failed(document->get_body(&body)));
  EXPECT_TRUE(Failed(browser_->Navigate2(u"about:blank", Bstr())));
}

}  // namespace
}  // namespace corvane
