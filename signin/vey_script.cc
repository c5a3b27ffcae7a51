#include "signin/vey_script.h"

#include "base/com/dispatch_table.h"
#include "signin/web_view_container_external.h"

namespace corvane {
namespace {

using Args = std::span<const Variant>;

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

bool ReadText(const Variant& v, Bstr* out) {
  if (const Bstr* text = v.AsBstr()) {
    *out = *text;
    return true;
  }
  if (v.is_empty() || v.is_null()) {
    *out = Bstr::Null();
    return true;
  }
  return false;
}

bool ReadLong(const Variant& v, int32_t* out) {
  if (auto i = v.AsI4()) {
    *out = *i;
    return true;
  }
  if (auto b = v.AsBool()) {
    *out = *b ? 1 : 0;
    return true;
  }
  if (auto p = v.AsIntPtr()) {
    *out = static_cast<int32_t>(*p);
    return true;
  }
  return false;
}

bool ReadLongPtr(const Variant& v, intptr_t* out) {
  if (auto p = v.AsIntPtr()) {
    *out = *p;
    return true;
  }
  if (auto i = v.AsI4()) {
    *out = *i;
    return true;
  }
  return false;
}

bool ReadObject(const Variant& v, ComPtr<IUnknown>* out) {
  if (v.type() == VarType::kDispatch) {
    *out = ComPtr<IUnknown>(v.AsDispatch().get());
    return true;
  }
  if (v.is_empty() || v.is_null()) {
    *out = nullptr;
    return true;
  }
  return false;
}

using Addon = IVeyLumenoBho;

HRESULT NoArgs(Args args, HRESULT (Addon::*call)(), Addon& a) {
  return args.empty() ? (a.*call)() : DISP_E_BADPARAMCOUNT;
}

HRESULT OneObject(Args args, HRESULT (Addon::*call)(IUnknown*), Addon& a) {
  if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
  ComPtr<IUnknown> object;
  if (!ReadObject(args[0], &object)) return DISP_E_TYPEMISMATCH;
  return (a.*call)(object.get());
}

HRESULT OneLongPtr(Args args, HRESULT (Addon::*call)(intptr_t), Addon& a) {
  if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
  intptr_t value = 0;
  if (!ReadLongPtr(args[0], &value)) return DISP_E_TYPEMISMATCH;
  return (a.*call)(value);
}

// A getter whose text result is handed to the script only when the member
// set one (the toast getters leave it untouched without a toast).
HRESULT TextResult(Args args, Variant* result, HRESULT (Addon::*call)(Bstr*),
                   Addon& a) {
  if (!args.empty()) return DISP_E_BADPARAMCOUNT;
  Bstr out;
  HRESULT hr = (a.*call)(&out);
  if (Succeeded(hr)) *result = Variant(std::move(out));
  return hr;
}

using Table = DispatchTable<Addon>;

const Table& VeyTable() {
  static const Table kTable({
      {u"Deinitialize", VeyDispId(0),
       [](Addon& a, Args args, Variant*) {
         return NoArgs(args, &Addon::Deinitialize, a);
       }},
      {u"Exec", VeyDispId(1),
       [](Addon& a, Args args, Variant*) {
         return OneLongPtr(args, &Addon::Exec, a);
       }},
      {u"PutAccountInfo", VeyDispId(2),
       [](Addon& a, Args args, Variant*) {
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
         return OneObject(args, &Addon::StartClient, a);
       }},
      {u"GetPopupOpenType", VeyDispId(4),
       [](Addon& a, Args args, Variant* r) {
         if (!args.empty()) return DISP_E_BADPARAMCOUNT;
         int32_t type = 0;
         HRESULT hr = a.GetPopupOpenType(&type);
         if (Succeeded(hr)) *r = Variant(type);
         return hr;
       }},
      {u"GetToastPopupChannelID", VeyDispId(5),
       [](Addon& a, Args args, Variant* r) {
         return TextResult(args, r, &Addon::GetToastPopupChannelID, a);
       }},
      {u"GetToastPopupSiteUrl", VeyDispId(6),
       [](Addon& a, Args args, Variant* r) {
         return TextResult(args, r, &Addon::GetToastPopupSiteUrl, a);
       }},
      {u"GetToastPopupCtgCode", VeyDispId(7),
       [](Addon& a, Args args, Variant* r) {
         return TextResult(args, r, &Addon::GetToastPopupCtgCode, a);
       }},
      {u"ToastPopupWindow", VeyDispId(8),
       [](Addon& a, Args args, Variant*) {
         if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
         Bstr url;
         if (!ReadText(args[0], &url)) return DISP_E_TYPEMISMATCH;
         return a.ToastPopupWindow(url);
       }},
      {u"ToastPopupClose", VeyDispId(9),
       [](Addon& a, Args args, Variant*) {
         return NoArgs(args, &Addon::ToastPopupClose, a);
       }},
      {u"ToastPopupDisplayTime", VeyDispId(10),
       [](Addon& a, Args args, Variant*) {
         return OneLongPtr(args, &Addon::ToastPopupDisplayTime, a);
       }},
      {u"ToastPopupSkipMinute", VeyDispId(11),
       [](Addon& a, Args args, Variant*) {
         return OneLongPtr(args, &Addon::ToastPopupSkipMinute, a);
       }},
      {u"ToastPopupStartClient", VeyDispId(12),
       [](Addon& a, Args args, Variant*) {
         return OneObject(args, &Addon::ToastPopupStartClient, a);
       }},
      {u"ToastPopupResizeWindow", VeyDispId(13),
       [](Addon& a, Args args, Variant*) {
         if (args.size() != 2) return DISP_E_BADPARAMCOUNT;
         int32_t w = 0, h = 0;
         if (!ReadLong(args[0], &w) || !ReadLong(args[1], &h)) {
           return DISP_E_TYPEMISMATCH;
         }
         return a.ToastPopupResizeWindow(w, h);
       }},
      {u"DocumentEventHandlerClose", VeyDispId(14),
       [](Addon& a, Args args, Variant*) {
         return OneObject(args, &Addon::DocumentEventHandlerClose, a);
       }},
      {u"CloseIconBar", VeyDispId(15),
       [](Addon& a, Args args, Variant*) {
         return OneObject(args, &Addon::CloseIconBar, a);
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
  return VeyAccess::kServiceOnly;
}

bool IsServiceAddress(const ServiceContext& service,
                      std::u16string_view address) {
  return IsServiceHostAddress(service, address);
}

HRESULT CVeyScriptObject::Invoke(DISPID id, uint16_t /*flags*/,
                                 std::span<const Variant> args,
                                 Variant* result) {
  bool known = false;
  for (const VeyMember& member : kMembers) {
    known = known || VeyDispId(member.number) == id;
  }
  if (!known) return DISP_E_MEMBERNOTFOUND;
  switch (VeyAccessOf(id)) {
    case VeyAccess::kAnyPage:
      break;
    case VeyAccess::kServiceOnly:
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
  if (!document || Failed(document->get_URL(&url))) url = Bstr();
  const bool trusted =
      !url.view().empty() && IsServiceAddress(service, url.view());
  auto object = MakeComObject<CVeyScriptObject>(std::move(addon),
                                                [trusted] { return trusted; });
  return ComPtr<IDispatch>(object.get());
}

}  // namespace corvane
