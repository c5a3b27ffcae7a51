// The member table of IVeyLumenoBho as scripts see it (names and DISPIDs),
// who may call each member, and the script object a page or a window of
// the add-on actually receives.
//
// Pages never get the add-on object itself. Each exposure hands out a
// CVeyScriptObject bound to the address of the document it was made for
// (or, for the add-on's own windows, to the address their browser shows
// when a call arrives). Only callers on the service host may use the
// account, toast, settings and steering members; any page may call
// StartClient and CloseIconBar, which its start icon needs. A refused call
// changes nothing and answers S_FALSE with an empty result, never a script
// error.
//
// Threads: the tab's thread only.
#ifndef SIGNIN_VEY_SCRIPT_H_
#define SIGNIN_VEY_SCRIPT_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "base/com/com_object.h"
#include "core/net/service_context.h"
#include "platform/api/page/html_document.h"
#include "signin/vey_lumeno_interfaces.h"

namespace corvane {

// Who may call a member through a script object.
enum class VeyAccess {
  kAnyPage,      // the login page itself may call it
  kServiceOnly,  // only documents on the service host
};

struct VeyMember {
  std::u16string_view name;
  int number;  // DISPID is VeyDispId(number)
  VeyAccess access;
};

// The 16 members in slot order.
std::span<const VeyMember> VeyMembers();

// The member table over an add-on interface: GetIDsOfNames by name (ASCII
// case-insensitive), Invoke by DISPID with the arguments in call order.
// Texts are kBstr (empty / null read as a null text); 32-bit numbers kI4
// (or kBool, kIntPtr); LONG_PTR numbers kIntPtr or kI4; documents
// kDispatch or null. DISP_E_BADPARAMCOUNT for a wrong count,
// DISP_E_TYPEMISMATCH for a wrong kind, DISP_E_MEMBERNOTFOUND for an
// unknown DISPID.
HRESULT VeyGetIDsOfNames(std::u16string_view name, DISPID* id);
HRESULT VeyInvoke(IVeyLumenoBho& addon, DISPID id,
                  std::span<const Variant> args, Variant* result);
// The access class of a DISPID; kServiceOnly for unknown ones.
VeyAccess VeyAccessOf(DISPID id);

// Whether address is on the service host (the rule of the web view's
// external objects, IsServiceHostAddress): the configured base address, or
// the same host over https, followed by '/', '?', '#' or nothing. Scheme
// and host compare without letter case.
bool IsServiceAddress(const ServiceContext& service,
                      std::u16string_view address);

// The script object one caller receives. Owns a reference on the add-on's
// interface. `caller_trusted` tells, at each call, whether the caller is
// on the service host.
class CVeyScriptObject : public ComClass<CVeyScriptObject, IDispatch> {
 public:
  CVeyScriptObject(ComPtr<IVeyLumenoBho> addon,
                   std::function<bool()> caller_trusted)
      : addon_(std::move(addon)), caller_trusted_(std::move(caller_trusted)) {}

  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override {
    return VeyGetIDsOfNames(name, id);
  }
  HRESULT Invoke(DISPID id, uint16_t flags, std::span<const Variant> args,
                 Variant* result) override;

 private:
  ComPtr<IVeyLumenoBho> addon_;
  std::function<bool()> caller_trusted_;
};

// A script object bound to document's address as it reads now (a document
// whose address cannot be read is untrusted).
ComPtr<IDispatch> MakePageScriptObject(ComPtr<IVeyLumenoBho> addon,
                                       const ServiceContext& service,
                                       IHtmlDocument* document);

}  // namespace corvane

#endif  // SIGNIN_VEY_SCRIPT_H_
