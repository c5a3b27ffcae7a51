/*
 * Exposes the add-on object to page scripts under its member names. kMembers gives each member's
 * number and who may call it. VeyTable maps names and DISPIDs to calls that unpack the Variant
 * arguments into the IVeyLumenoBho virtuals. CVeyScriptObject::Invoke checks the caller before
 * dispatching. Trust is fixed per script object: MakePageScriptObject decides it once from the
 * document's URL and gives the object a callback that returns that answer.
 */
#include "signin/vey_script.h"

#include <functional>

#include "base/com/dispatch_table.h"
#include "core/module/script_args.h"
#include "signin/web_view_container_external.h"

namespace corvane {
namespace {

using Args = std::span<const Variant>;

// Numbers here must match those given to VeyDispId in VeyTable, since Invoke checks access by
// number while the table dispatches by DISPID; only StartClient and CloseIconBar may be called
// from any page.
constexpr VeyMember kMembers[] = {
    {u"Deinitialize", 0, VeyAccess::kServiceOnly},
    {u"Exec", 1, VeyAccess::kServiceOnly},
    {u"PutAccountInfo", 2, VeyAccess::kServiceOnly},
    {u"StartClient", 3, VeyAccess::kAnyPage},
    {u"GetPopupOpenType", 4, VeyAccess::kServiceOnly},
    {u"GetToastPopupChannelID", 5, VeyAccess::kServiceOnly},
    {u"GetToastPopupSiteUrl", 6, VeyAccess::kServiceOnly},
    {u"GetToastPopupCtgCode", 7, VeyAccess::kServiceOnly},
    {u"ToastPopupWindow", 8, VeyAccess::kServiceOnly},
    {u"ToastPopupClose", 9, VeyAccess::kServiceOnly},
    {u"ToastPopupDisplayTime", 10, VeyAccess::kServiceOnly},
    {u"ToastPopupSkipMinute", 11, VeyAccess::kServiceOnly},
    {u"ToastPopupStartClient", 12, VeyAccess::kServiceOnly},
    {u"ToastPopupResizeWindow", 13, VeyAccess::kServiceOnly},
    {u"DocumentEventHandlerClose", 14, VeyAccess::kServiceOnly},
    {u"CloseIconBar", 15, VeyAccess::kAnyPage},
};

using script_args::LongResult;
using script_args::NoArgs;
using script_args::OneLongPtr;
using script_args::OneObject;
using script_args::OneText;
using script_args::ReadLongPtr;
using script_args::ReadText;
using script_args::TextResult;

using Addon = IVeyLumenoBho;

// The add-on's member bound to the object, as a call shape wants it.
template <class Member>
auto Bound(Member member, Addon& a) {
  // bind_front fixes the object, so the helper calls the member with just the script's arguments;
  // e.g. Bound(&Addon::Exec, a)(5) calls a.Exec(5).
  return std::bind_front(member, &a);
}

using Table = DispatchTable<Addon>;

// Built once on first use as a function-local static and shared by every script object.
const Table& VeyTable() {
  static const Table kTable({
      {u"Deinitialize", VeyDispId(0),
       [](Addon& a, Args args, Variant*) {
         return NoArgs(args, Bound(&Addon::Deinitialize, a));
       }},
      {u"Exec", VeyDispId(1),
       [](Addon& a, Args args, Variant*) {
         return OneLongPtr(args, Bound(&Addon::Exec, a));
       }},
      {u"PutAccountInfo", VeyDispId(2),
       [](Addon& a, Args args, Variant*) {
         // Exactly three arguments, in the order user id, password, controller handle; a wrong
         // count, or any argument that cannot be read as its type, fails before the add-on is
         // called.
         if (args.size() != 3) return DISP_E_BADPARAMCOUNT;
         Bstr user_id, passwd;
         intptr_t param = 0;
         if (!ReadText(args[0], &user_id) || !ReadText(args[1], &passwd) ||
             !ReadLongPtr(args[2], &param)) {
           return DISP_E_TYPEMISMATCH;
         }
         return a.PutAccountInfo(user_id, passwd, param);
       }},
      {u"StartClient", VeyDispId(3),
       [](Addon& a, Args args, Variant*) {
         return OneObject(args, Bound(&Addon::StartClient, a));
       }},
      {u"GetPopupOpenType", VeyDispId(4),
       [](Addon& a, Args args, Variant* r) {
         return LongResult(args, r, Bound(&Addon::GetPopupOpenType, a));
       }},
      {u"GetToastPopupChannelID", VeyDispId(5),
       [](Addon& a, Args args, Variant* r) {
         return TextResult(args, r, Bound(&Addon::GetToastPopupChannelID, a));
       }},
      {u"GetToastPopupSiteUrl", VeyDispId(6),
       [](Addon& a, Args args, Variant* r) {
         return TextResult(args, r, Bound(&Addon::GetToastPopupSiteUrl, a));
       }},
      {u"GetToastPopupCtgCode", VeyDispId(7),
       [](Addon& a, Args args, Variant* r) {
         return TextResult(args, r, Bound(&Addon::GetToastPopupCtgCode, a));
       }},
      {u"ToastPopupWindow", VeyDispId(8),
       [](Addon& a, Args args, Variant*) {
         return OneText(args, Bound(&Addon::ToastPopupWindow, a));
       }},
      {u"ToastPopupClose", VeyDispId(9),
       [](Addon& a, Args args, Variant*) {
         return NoArgs(args, Bound(&Addon::ToastPopupClose, a));
       }},
      {u"ToastPopupDisplayTime", VeyDispId(10),
       [](Addon& a, Args args, Variant*) {
         return OneLongPtr(args, Bound(&Addon::ToastPopupDisplayTime, a));
       }},
      {u"ToastPopupSkipMinute", VeyDispId(11),
       [](Addon& a, Args args, Variant*) {
         return OneLongPtr(args, Bound(&Addon::ToastPopupSkipMinute, a));
       }},
      {u"ToastPopupStartClient", VeyDispId(12),
       [](Addon& a, Args args, Variant*) {
         return OneObject(args, Bound(&Addon::ToastPopupStartClient, a));
       }},
      {u"ToastPopupResizeWindow", VeyDispId(13),
       [](Addon& a, Args args, Variant*) {
         // Reads two numbers and passes the first as the width and the second as the height.
         return script_args::Longs<2>(args, [&](int32_t* v) {
           return a.ToastPopupResizeWindow(v[0], v[1]);
         });
       }},
      {u"DocumentEventHandlerClose", VeyDispId(14),
       [](Addon& a, Args args, Variant*) {
         return OneObject(args, Bound(&Addon::DocumentEventHandlerClose, a));
       }},
      {u"CloseIconBar", VeyDispId(15),
       [](Addon& a, Args args, Variant*) {
         return OneObject(args, Bound(&Addon::CloseIconBar, a));
       }},
  });
  return kTable;
}

}  // namespace

std::span<const VeyMember> VeyMembers() { return kMembers; }

HRESULT VeyGetIDsOfNames(std::u16string_view name, DISPID* id) {
  return VeyTable().GetIDsOfNames(name, id);
}

HRESULT VeyInvoke(IVeyLumenoBho& addon, DISPID id,
                  std::span<const Variant> args, Variant* result) {
  return VeyTable().Invoke(addon, id, args, result);
}

VeyAccess VeyAccessOf(DISPID id) {
  for (const VeyMember& member : kMembers) {
    if (VeyDispId(member.number) == id) return member.access;
  }
  // An id not in kMembers gets the stricter kServiceOnly.
  return VeyAccess::kServiceOnly;
}

bool IsServiceAddress(const ServiceContext& service,
                      std::u16string_view address) {
  return IsServiceHostAddress(service, address);
}

// The call kind in flags is not looked at, so a method call and a property read of a member go the
// same way.
HRESULT CVeyScriptObject::Invoke(DISPID id, uint16_t /*flags*/,
                                 std::span<const Variant> args,
                                 Variant* result) {
  bool known = false;
  // The loop runs over every member without stopping; known ends true if any member's DISPID
  // matches.
  for (const VeyMember& member : kMembers) {
    known = known || VeyDispId(member.number) == id;
  }
  // An unknown id is rejected before the access check, so it gets DISP_E_MEMBERNOTFOUND even from
  // an untrusted page.
  if (!known) return DISP_E_MEMBERNOTFOUND;
  switch (VeyAccessOf(id)) {
    case VeyAccess::kAnyPage:
      break;
    case VeyAccess::kServiceOnly:
      // A service-only member called without a trust callback, or from a page judged untrusted, is
      // refused with S_FALSE and an empty result rather than an error, and the add-on is never
      // called.
      if (!caller_trusted_ || !caller_trusted_()) {
        if (result) *result = Variant();
        return S_FALSE;
      }
      break;
  }
  return VeyInvoke(*addon_, id, args, result);
}

ComPtr<IDispatch> MakePageScriptObject(ComPtr<IVeyLumenoBho> addon,
                                       const ServiceContext& service,
                                       IHtmlDocument* document) {
  Bstr url;
  // A null document or a failed URL read leaves an empty URL, which is never trusted.
  if (!document || Failed(document->get_URL(&url))) url = Bstr();
  const bool trusted =
      !url.view().empty() && IsServiceAddress(service, url.view());
  // The callback returns the value worked out here, so the answer does not follow later changes of
  // the document's URL.
  auto object = MakeComObject<CVeyScriptObject>(std::move(addon),
                                                [trusted] { return trusted; });
  return ComPtr<IDispatch>(object.get());
}

}  // namespace corvane
