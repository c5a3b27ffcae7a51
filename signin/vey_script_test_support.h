// Test fakes around the sign-in script interface: an add-on object that
// records every call of IVeyLumenoBho by name with its arguments (texts
// and numbers as text; documents as "doc" or "null").
//
// Test-only; the test's thread.
#ifndef SIGNIN_VEY_SCRIPT_TEST_SUPPORT_H_
#define SIGNIN_VEY_SCRIPT_TEST_SUPPORT_H_

#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "core/text/text_convert.h"
#include "signin/vey_lumeno_interfaces.h"
#include "signin/vey_script.h"

namespace corvane {
namespace vey_test {

class RecordingAddon : public ComClass<RecordingAddon, IVeyLumenoBho> {
 public:
  std::vector<std::string> calls;

  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override {
    return VeyGetIDsOfNames(name, id);
  }
  HRESULT Invoke(DISPID id, uint16_t, std::span<const Variant> args,
                 Variant* result) override {
    return VeyInvoke(*this, id, args, result);
  }
  HRESULT Deinitialize() override { return Log("Deinitialize"); }
  HRESULT Exec(intptr_t p) override { return Log("Exec " + std::to_string(p)); }
  HRESULT PutAccountInfo(const Bstr& id, const Bstr& pw, intptr_t p) override {
    return Log("PutAccountInfo " + ToUtf8(id.view()) + " " + ToUtf8(pw.view()) +
               " " + std::to_string(p));
  }
  HRESULT StartClient(IUnknown* d) override {
    return Log("StartClient " + Doc(d));
  }
  HRESULT GetPopupOpenType(int32_t* t) override {
    *t = 1;
    return Log("GetPopupOpenType");
  }
  HRESULT GetToastPopupChannelID(Bstr* out) override {
    *out = Bstr(u"ZZ05000000");
    return Log("GetToastPopupChannelID");
  }
  HRESULT GetToastPopupSiteUrl(Bstr* out) override {
    *out = Bstr(u"market.example.test");
    return Log("GetToastPopupSiteUrl");
  }
  HRESULT GetToastPopupCtgCode(Bstr* out) override {
    *out = Bstr(u"6");
    return Log("GetToastPopupCtgCode");
  }
  HRESULT ToastPopupWindow(const Bstr& url) override {
    return Log("ToastPopupWindow " + ToUtf8(url.view()));
  }
  HRESULT ToastPopupClose() override { return Log("ToastPopupClose"); }
  HRESULT ToastPopupDisplayTime(intptr_t p) override {
    return Log("ToastPopupDisplayTime " + std::to_string(p));
  }
  HRESULT ToastPopupSkipMinute(intptr_t p) override {
    return Log("ToastPopupSkipMinute " + std::to_string(p));
  }
  HRESULT ToastPopupStartClient(IUnknown* d) override {
    return Log("ToastPopupStartClient " + Doc(d));
  }
  HRESULT ToastPopupResizeWindow(int32_t w, int32_t h) override {
    return Log("ToastPopupResizeWindow " + std::to_string(w) + " " +
               std::to_string(h));
  }
  HRESULT DocumentEventHandlerClose(IUnknown* d) override {
    return Log("DocumentEventHandlerClose " + Doc(d));
  }
  HRESULT CloseIconBar(IUnknown* d) override {
    return Log("CloseIconBar " + Doc(d));
  }

 private:
  static std::string Doc(IUnknown* d) { return d ? "doc" : "null"; }
  HRESULT Log(std::string call) {
    calls.push_back(std::move(call));
    return S_OK;
  }
};

}  // namespace vey_test
}  // namespace corvane

#endif  // SIGNIN_VEY_SCRIPT_TEST_SUPPORT_H_
