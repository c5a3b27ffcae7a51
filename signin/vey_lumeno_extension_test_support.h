// Test fakes of the toolbar button's site: a service provider whose shell
// browser service answers the tab window, with a command target, each of
// which a test may take away; and a site that is no service provider.
//
// Test-only; the test's thread.
#ifndef SIGNIN_VEY_LUMENO_EXTENSION_TEST_SUPPORT_H_
#define SIGNIN_VEY_LUMENO_EXTENSION_TEST_SUPPORT_H_

#include "base/com/com_object.h"
#include "platform/api/page/shell_browser.h"

namespace corvane {
namespace panel_test {

inline constexpr WindowId kFakeTabWindow = 0x4100;

// The tab's shell browser as a service of the button's site.
class FakeShellBrowser : public ComClass<FakeShellBrowser, IOleWindow> {
 public:
  bool fail = false;
  WindowId window = kFakeTabWindow;
  HRESULT GetWindow(WindowId* out) override {
    if (fail) return E_FAIL;
    *out = window;
    return S_OK;
  }
};

// The button's site: a service provider with the shell browser service and
// a command target, each of which a case may take away.
class FakeButtonSite
    : public ComClass<FakeButtonSite, IServiceProvider, IOleCommandTarget> {
 public:
  bool no_shell_browser = false;
  bool no_command_target = false;
  ComPtr<FakeShellBrowser> shell_browser = MakeComObject<FakeShellBrowser>();

  HRESULT QueryService(const Guid& service, const IID& iid,
                       void** out) override {
    *out = nullptr;
    if (service != kSidShellBrowser || no_shell_browser) return E_NOINTERFACE;
    return shell_browser->QueryInterface(iid, out);
  }
  HRESULT QueryStatus(const Guid*, std::span<OleCommand>) override {
    return S_OK;
  }
  HRESULT Exec(const Guid*, uint32_t, uint32_t, const Variant*,
               Variant*) override {
    return S_OK;
  }
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (no_command_target && iid == IOleCommandTarget::kIid) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return ComClass::QueryInterface(iid, out);
  }
};

// A site that is no service provider at all.
class PlainSite : public ComClass<PlainSite, IDispatch> {
 public:
  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

}  // namespace panel_test
}  // namespace corvane

#endif  // SIGNIN_VEY_LUMENO_EXTENSION_TEST_SUPPORT_H_
