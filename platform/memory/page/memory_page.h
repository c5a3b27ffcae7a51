// MemoryPage: the state of one loaded in-memory document, shared by the
// objects the add-on holds (document, window, elements, collections). It
// owns the node tree and what a browser keeps per page: address, ready
// state, focus, the document event connections, the window's expando
// properties, and the records of executed scripts and form submissions.
//
// Object identity: the page hands out at most one document object, one
// window object and one element object per node at a time (weak
// back-pointers, cleared when an object goes away), so the same element
// reached two ways is the same object. Those objects keep the page alive
// (shared ownership); the page never keeps them alive.
//
// Change notifications: NotifyChange queues onpropertychange for the
// connected sinks on the tab's loop, so they arrive when the tab pumps.
//
// Owned by the browser that loaded it (and by the objects handed out).
// Tab thread only.
#ifndef PLATFORM_MEMORY_PAGE_MEMORY_PAGE_H_
#define PLATFORM_MEMORY_PAGE_MEMORY_PAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/com/unknown.h"
#include "base/com/variant.h"
#include "platform/api/message_loop.h"
#include "platform/api/page/html_document.h"
#include "platform/memory/page/dom_node.h"

namespace corvane {

class CMemoryDocument;
class CMemoryElement;
class CMemoryWindow;
class IEventTarget;
class IHtmlElement;
class IWebBrowser;

// How a document presents itself.
struct DocumentOptions {
  // Offer IHtmlDocument6 with this mode; without it the document counts as
  // a modern one.
  bool has_document_mode = true;
  int32_t document_mode = 11;
  // Offer IDocumentEvent (DOM events); old documents only have fireEvent.
  bool has_document_event = true;
};

// Mouse positions that tests feed with a mouse transition.
struct MousePosition {
  int32_t client_x = 0;
  int32_t client_y = 0;
  int32_t screen_x = 0;
  int32_t screen_y = 0;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
};

// A form submission (form.submit(), a submit control, Enter in a field).
// The form is kept as its tree node, not as an element object: an element
// object keeps its page alive, and the page keeps this record.
struct FormSubmission {
  std::shared_ptr<DomNode> form;
  std::u16string action;
};

struct ExecutedScript {
  std::u16string code;
  std::u16string language;
};

class MemoryPage : public std::enable_shared_from_this<MemoryPage> {
 public:
  // loop must outlive the page.
  static std::shared_ptr<MemoryPage> Create(MessageLoop& loop,
                                            std::u16string url,
                                            std::string_view html_utf8,
                                            DocumentOptions options);
  ~MemoryPage();
  MemoryPage(const MemoryPage&) = delete;
  MemoryPage& operator=(const MemoryPage&) = delete;

  MessageLoop& loop() const { return loop_; }
  const std::u16string& url() const { return url_; }
  // A same-document navigation (an in-page '#' link, location.hash,
  // history.pushState): the document stays and only its address changes.
  // The browser raises no event for it, as the Chromium host does not.
  void NavigateWithinDocument(std::u16string url) { url_ = std::move(url); }
  const DocumentOptions& options() const { return options_; }
  const std::u16string& ready_state() const { return ready_state_; }
  void set_ready_state(std::u16string state) {
    ready_state_ = std::move(state);
  }
  std::u16string Title() const;

  DomNode& root() const { return *root_; }
  DomNode* DocumentElement() const;
  DomNode* Body() const;
  // Increases with every change of the page; collections re-read then.
  uint64_t version() const { return version_; }

  // The one object of each kind (created on first need).
  ComPtr<CMemoryElement> Wrap(DomNode* element);
  ComPtr<CMemoryDocument> Document();
  ComPtr<CMemoryWindow> Window();
  // The element object of an element node, the document object of the
  // document node, as an event target.
  ComPtr<IEventTarget> TargetOf(DomNode* node);
  // Called by the objects' final release.
  void Forget(const CMemoryDocument* document);
  void Forget(const CMemoryWindow* window);

  // Records a change of node (property name, e.g. "value", "innerHTML")
  // and queues onpropertychange for the connected sinks.
  void NotifyChange(DomNode* node, std::u16string_view property);
  // Queues onmouseout (from) and onmouseover (to) as the mouse moves from
  // one element to another; either may be null.
  void PostMouseTransition(DomNode* from, DomNode* to,
                           const MousePosition& position);

  uint32_t AddSink(ComPtr<IHtmlDocumentEvents> sink);
  bool RemoveSink(uint32_t cookie);
  size_t sink_count() const { return sinks_.size(); }

  DomNode* focused() const;
  void set_focused(DomNode* node);

  // The window's expando properties: DISPIDs from kExpandoBase up.
  static constexpr DISPID kExpandoBase = 10000;
  HRESULT FindExpando(std::u16string_view name, bool case_sensitive,
                      bool ensure, DISPID* id);
  HRESULT PutExpando(DISPID id, const Variant& value);
  HRESULT GetExpando(DISPID id, Variant* value) const;
  const std::vector<std::pair<std::u16string, Variant>>& expandos() const {
    return expandos_;
  }

  std::vector<ExecutedScript>& scripts() { return scripts_; }
  std::vector<FormSubmission>& submissions() { return submissions_; }
  Variant& opener() { return opener_; }

  // The browser that shows this page (weak; cleared when it goes away).
  IWebBrowser* browser() const { return browser_; }
  void set_browser(IWebBrowser* browser) { browser_ = browser; }

  // Drops what could hold objects of this page in a cycle (listeners,
  // handlers, sinks, expandos, frames); done when the browser leaves it.
  void Unload();

 private:
  MemoryPage(MessageLoop& loop, std::u16string url, DocumentOptions options);
  void DeliverToSinks(const std::u16string& type, ComPtr<IHtmlEventObj> event);

  MessageLoop& loop_;
  std::u16string url_;
  DocumentOptions options_;
  std::u16string ready_state_ = u"loading";
  NodePtr root_;
  uint64_t version_ = 0;
  CMemoryDocument* document_object_ = nullptr;
  CMemoryWindow* window_object_ = nullptr;
  std::vector<std::pair<uint32_t, ComPtr<IHtmlDocumentEvents>>> sinks_;
  uint32_t next_cookie_ = 1;
  std::weak_ptr<DomNode> focused_;
  std::vector<std::pair<std::u16string, Variant>> expandos_;
  std::vector<ExecutedScript> scripts_;
  std::vector<FormSubmission> submissions_;
  Variant opener_;
  IWebBrowser* browser_ = nullptr;
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_MEMORY_PAGE_H_
