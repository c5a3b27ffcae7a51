// The sign-in add-on's document event handler: watches one document (the
// top-level page or a frame) for the add-on object. It owns the page's
// LoginFieldController, runs the page step (field search, start icon or
// floating panel, toast request) when the page changes, and follows the
// mouse over the login inputs of floating-panel sites.
//
// SigninPageHost is what the handler needs of its add-on object beyond the
// script interface: the script object, the start icon, the floating
// panel, the toast request and the usage reports.
//
// Ownership: created by the add-on object at NavigateComplete2 and held in
// its handler map; the handler holds a reference on the add-on's script
// interface (and uses the host, the same object, through it) until Detach.
// While attached the document holds the handler as its event sink.
// Threads: the tab's thread only.
#ifndef SIGNIN_SIGNIN_DOCUMENT_HANDLER_H_
#define SIGNIN_SIGNIN_DOCUMENT_HANDLER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/com/com_object.h"
#include "platform/api/page/page.h"
#include "platform/api/window/window_types.h"
#include "signin/login_field_controller.h"
#include "signin/site_entry.h"
#include "signin/site_table.h"
#include "signin/vey_lumeno_interfaces.h"

namespace corvane {

class SigninPageHost {
 public:
  // Publishes the script object "dralobho" on document's window.
  virtual void ExposeScriptObject(IHtmlDocument* document) = 0;
  // Inserts or moves the inline start icon next to the controller's
  // inputs in document.
  virtual void ShowStartIcon(IHtmlDocument* document,
                             LoginFieldController& controller) = 0;
  // The floating panel's current width, pixels.
  virtual int32_t PanelWidth() = 0;
  // Shows the floating panel for controller at screen point `at` (after
  // the panel's delay), or asks it to hide (after its delay).
  virtual void ShowPanel(LoginFieldController& controller, Point at) = 0;
  virtual void HidePanel() = 0;
  // Usage statistics: whether they are sent, and one report.
  virtual bool UsageEnabled() = 0;
  virtual void ReportPanelShown(std::u16string_view channel_code) = 0;
  // Asks for the toast of the site `key` (entry may be null); S_OK when a
  // toast was created.
  virtual HRESULT RequestToast(const SiteEntry* entry,
                               std::u16string_view key) = 0;

 protected:
  ~SigninPageHost() = default;
};

namespace vey {

// The handler's own interface; it has no members of its own.
class IDocumentEventHandler : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("F2B6E8A3-7C1D-4D95-A4E8-1B9C5D3A7E64");
  using Base = IUnknown;

 protected:
  ~IDocumentEventHandler() = default;
};

inline constexpr CLSID kDocumentEventHandlerClsid =
    MakeGuid("7B4D1A96-2F6C-4E83-8D25-9C3A7E1B5D38");

class CDocumentEventHandler
    : public ComClass<CDocumentEventHandler, IDocumentEventHandler,
                      IHtmlDocumentEvents> {
 public:
  // sites outlives the handler (process-wide table).
  explicit CDocumentEventHandler(const SiteTable& sites);

  // Keeps addon and document and connects to the document's events. host
  // is the add-on object behind addon (valid while addon is held). A
  // connection failure leaves the handler without events. Must not be
  // called while attached.
  void Attach(ComPtr<IVeyLumenoBho> addon, SigninPageHost* host,
              IHtmlDocument* document);
  // Matches the document's address against the site table.
  int MatchPage();
  // Closes the toast this handler opened, tells the add-on the page goes
  // away (DocumentEventHandlerClose), disconnects from the document and
  // lets go of the document and the add-on.
  void Detach();

  // The page step: the field search; when it succeeds the script object
  // is published, the start icon placed (inline sites) and the toast
  // requested (unless the row has kSiteFlagNoToast). Returns whether the
  // fields were found.
  bool PageStep();

  LoginFieldController& controller() { return controller_; }
  const LoginFieldController& controller() const { return controller_; }
  IHtmlDocument* document() const { return document_.get(); }
  bool attached() const { return cookie_ != 0; }
  bool toast_opened() const { return toast_opened_; }

  // IHtmlDocumentEvents.
  void onpropertychange(IHtmlEventObj* event) override;
  void onmouseover(IHtmlEventObj* event) override;
  void onmouseout(IHtmlEventObj* event) override;

 private:
  // A floating-panel page: matched, with a row carrying the panel flag.
  bool FollowsMouse() const;
  // (x, y) lies strictly inside the id or the password input's box.
  bool InsideFields(int32_t x, int32_t y) const;

  uint32_t cookie_ = 0;
  ComPtr<IHtmlDocument> document_;
  LoginFieldController controller_;
  ComPtr<IVeyLumenoBho> addon_;
  SigninPageHost* host_ = nullptr;  // the object behind addon_
  ComPtr<IHtmlElement> last_hovered_;
  std::u16string last_reported_channel_;
  bool toast_opened_ = false;
};

}  // namespace vey
}  // namespace corvane

#endif  // SIGNIN_SIGNIN_DOCUMENT_HANDLER_H_
