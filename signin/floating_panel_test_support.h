// Test fake of the sign-in add-on object for the floating panel and the
// toolbar button: records the `param` of every Exec call and the names of
// the StartClient, CloseIconBar and ToastPopupSkipMinute calls; every
// other member does nothing.
//
// Test-only; the test's thread.
#ifndef SIGNIN_FLOATING_PANEL_TEST_SUPPORT_H_
#define SIGNIN_FLOATING_PANEL_TEST_SUPPORT_H_

#include <functional>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "signin/vey_lumeno_interfaces.h"

namespace corvane {
namespace panel_test {

class ExecRecordingAddon : public ComClass<ExecRecordingAddon, IVeyLumenoBho> {
 public:
  std::vector<intptr_t> execs;
  std::vector<std::string> calls;
  // Runs inside Exec when set (a message box, a nested loop...).
  std::function<void()> on_exec;

  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT Deinitialize() override { return S_OK; }
  HRESULT Exec(intptr_t param) override {
    execs.push_back(param);
    if (on_exec) on_exec();
    return S_OK;
  }
  HRESULT PutAccountInfo(const Bstr&, const Bstr&, intptr_t) override {
    return S_OK;
  }
  HRESULT StartClient(IUnknown*) override {
    calls.push_back("StartClient");
    return S_OK;
  }
  HRESULT GetPopupOpenType(int32_t* open_type) override {
    if (open_type) *open_type = kOpenTypeIcon;
    return S_OK;
  }
  HRESULT GetToastPopupChannelID(Bstr*) override { return S_OK; }
  HRESULT GetToastPopupSiteUrl(Bstr*) override { return S_OK; }
  HRESULT GetToastPopupCtgCode(Bstr*) override { return S_OK; }
  HRESULT ToastPopupWindow(const Bstr&) override { return S_FALSE; }
  HRESULT ToastPopupClose() override { return S_OK; }
  HRESULT ToastPopupDisplayTime(intptr_t) override { return S_OK; }
  HRESULT ToastPopupSkipMinute(intptr_t) override {
    calls.push_back("ToastPopupSkipMinute");
    return S_OK;
  }
  HRESULT ToastPopupStartClient(IUnknown*) override { return S_OK; }
  HRESULT ToastPopupResizeWindow(int32_t, int32_t) override { return S_OK; }
  HRESULT DocumentEventHandlerClose(IUnknown*) override { return S_OK; }
  HRESULT CloseIconBar(IUnknown*) override {
    calls.push_back("CloseIconBar");
    return S_OK;
  }
};

}  // namespace panel_test
}  // namespace corvane

#endif  // SIGNIN_FLOATING_PANEL_TEST_SUPPORT_H_
