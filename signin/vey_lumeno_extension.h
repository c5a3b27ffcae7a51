// CVeyLumenoExtension: the sign-in add-on's browser toolbar button. When
// the user presses it, it opens the sign-in service for the current tab
// exactly as the page icon does — Exec(0) on the tab's add-on object, found
// in the process-wide window registry by the tab window. A tab without an
// add-on object (the add-on is switched off) gets a message box telling
// how to switch it on.
//
// The browser sites the button (IObjectWithSite) with an object whose
// service provider gives the tab's shell browser window (SID_SShellBrowser,
// IOleWindow) and a command target; the button keeps the site, the window
// and the command target, nothing else.
//
// Ownership: created by the module's class factory and held by the browser;
// the registry outlives it (the process's), and so do the message boxes
// given at construction. Threads: the tab's thread.
#ifndef SIGNIN_VEY_LUMENO_EXTENSION_H_
#define SIGNIN_VEY_LUMENO_EXTENSION_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "base/com/com_object.h"
#include "base/com/site_interfaces.h"
#include "platform/api/page/shell_browser.h"
#include "platform/api/window/message_box.h"
#include "signin/vey_lumeno_interfaces.h"
#include "signin/window_registry.h"

namespace corvane {

// The button's own dispatch interface: no members of its own.
class IVeyLumenoExtension : public IDispatch {
 public:
  static constexpr IID kIid = kVeyLumenoExtensionIid;
  using Base = IDispatch;

 protected:
  ~IVeyLumenoExtension() = default;
};

// The message box of a press in a tab without an add-on object.
inline constexpr char16_t kExtensionDisabledText[] =
    u"프로그램이 비활성화 상태 입니다.\r\n"
    u"[추가기능관리] -> [도구 모음 및 확장 프로그램] 목록에서\r\n"
    u"[루메노(할벡스) BHO]를 [사용함]으로 변경해 주세요.";
inline constexpr char16_t kExtensionCaption[] = u"루메노";

class CVeyLumenoExtension
    : public ComClass<CVeyLumenoExtension, IVeyLumenoExtension, IObjectWithSite,
                      IOleCommandTarget> {
 public:
  CVeyLumenoExtension(WindowRegistry& registry, MessageBoxes& message_boxes);

  // IDispatch: no members.
  HRESULT GetIDsOfNames(std::u16string_view, DISPID* id) override;
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  // IObjectWithSite. With a site: its service provider's shell browser
  // window and its command target are kept; when any of them cannot be
  // had, whatever was obtained is let go and S_FALSE (1) is returned
  // without keeping the site. Without a site: the command target is let
  // go. The new site is kept in both cases.
  HRESULT SetSite(IUnknown* site) override;
  // The kept site queried for iid; E_FAIL (null) without one, E_POINTER for
  // a null out.
  HRESULT GetSite(const IID& iid, void** out) override;

  // IOleCommandTarget. QueryStatus answers S_OK and changes nothing. Exec
  // ignores its arguments: Exec(0) on the tab's add-on object, or the
  // message box above owned by the tab window; S_OK.
  HRESULT QueryStatus(const Guid* group,
                      std::span<OleCommand> commands) override;
  HRESULT Exec(const Guid* group, uint32_t id, uint32_t options,
               const Variant* in, Variant* out) override;

  WindowId tab_window() const { return tab_window_; }
  bool has_command_target() const { return static_cast<bool>(command_target_); }

 private:
  WindowRegistry& registry_;
  MessageBoxes& message_boxes_;
  ComPtr<IUnknown> site_;
  WindowId tab_window_ = 0;
  ComPtr<IOleCommandTarget> command_target_;
};

}  // namespace corvane

#endif  // SIGNIN_VEY_LUMENO_EXTENSION_H_
