/*
 * Lets page scripts call the add-on's IKyxParloBho methods by name or DISPID. A static dispatch
 * table pairs each name and DISPID with a lambda that checks the argument count and kinds through
 * the script_args helpers, then calls the matching add-on method. KyxGetIDsOfNames and KyxInvoke
 * go straight to that table. kMembers lists the same names and numbers with an access class, which
 * KyxAccessOf and CKyxScriptObject::Invoke use to hold back service-only members from untrusted
 * callers. Both lists must stay in step, because the script object reports any DISPID missing from
 * kMembers as not found, even if the dispatch table has it.
 */
#include "formfill/kyx_script.h"

#include <utility>

#include "base/com/dispatch_table.h"
#include "core/module/script_args.h"

namespace corvane {
namespace {

using Args = std::span<const Variant>;

// Members 0 to 28, each with DISPID 0x60020000 + number; for example StartClient, number 1, is
// 0x60020001. Four members are kAnyPage: InstallWebInterface, StartClient, CloseClient and
// PopupFloatingWindow. The other 25 need a trusted caller.
constexpr KyxMember kMembers[] = {
    {u"InstallWebInterface", 0, KyxAccess::kAnyPage},
    {u"StartClient", 1, KyxAccess::kAnyPage},
    {u"CloseClient", 2, KyxAccess::kAnyPage},
    {u"GetClientId", 3, KyxAccess::kServiceOnly},
    {u"GetClientVersion", 4, KyxAccess::kServiceOnly},
    {u"GetSiteCode", 5, KyxAccess::kServiceOnly},
    {u"GetSubCode", 6, KyxAccess::kServiceOnly},
    {u"GetChannelCode", 7, KyxAccess::kServiceOnly},
    {u"PutUserInfo", 8, KyxAccess::kServiceOnly},
    {u"GetPhoneNo", 9, KyxAccess::kServiceOnly},
    {u"InitCrypto", 10, KyxAccess::kServiceOnly},
    {u"EncryptText", 11, KyxAccess::kServiceOnly},
    {u"DecryptText", 12, KyxAccess::kServiceOnly},
    {u"PopupNewWindow", 13, KyxAccess::kServiceOnly},
    {u"ResizeWindow", 14, KyxAccess::kServiceOnly},
    {u"NotifyDone", 15, KyxAccess::kServiceOnly},
    {u"DocumentEventHandlerClose", 16, KyxAccess::kServiceOnly},
    {u"PopupResize", 17, KyxAccess::kServiceOnly},
    {u"PopupFloatingWindow", 18, KyxAccess::kAnyPage},
    {u"PopupClose", 19, KyxAccess::kServiceOnly},
    {u"PopupNavigate", 20, KyxAccess::kServiceOnly},
    {u"PopupResizeNavigate", 21, KyxAccess::kServiceOnly},
    {u"PopupTitleMargin", 22, KyxAccess::kServiceOnly},
    {u"PopupMouseWheelEnable", 23, KyxAccess::kServiceOnly},
    {u"PutProperty", 24, KyxAccess::kServiceOnly},
    {u"GetProperty", 25, KyxAccess::kServiceOnly},
    {u"ClearProperty", 26, KyxAccess::kServiceOnly},
    {u"GetServiceCode", 27, KyxAccess::kServiceOnly},
    {u"GetCtgCode", 28, KyxAccess::kServiceOnly},
};

using script_args::Longs;
using script_args::NoArgs;
using script_args::OneObject;
using script_args::OneText;
using script_args::ReadLong;
using script_args::ReadObject;
using script_args::ReadText;
using script_args::TextBack;
using script_args::TextResult;

// One text in, one text out; the text goes back on any success.
template <class Call>
HRESULT TextToText(Args args, Variant* result, Call&& call) {
  // Used by GetPhoneNo, EncryptText, DecryptText and GetProperty, the members that take one text
  // and give one back.
  return script_args::TextToText(args, result, TextBack::kOnSuccess,
                                 std::forward<Call>(call));
}

using Table = DispatchTable<IKyxParloBho>;
using A = IKyxParloBho;

// The table is a function-local static, built once on the first name lookup or call; C++ makes
// that first build thread-safe. Each lambda gets the add-on, the arguments in call order and the
// result slot, and members that return nothing ignore the slot.
const Table& KyxTable() {
  static const Table kTable({
      {u"InstallWebInterface", KyxDispId(0),
       [](A& a, Args args, Variant*) {
         return OneObject(
             args, [&](IUnknown* d) { return a.InstallWebInterface(d); });
       }},
      {u"StartClient", KyxDispId(1),
       [](A& a, Args args, Variant*) {
         return OneObject(args, [&](IUnknown* d) { return a.StartClient(d); });
       }},
      {u"CloseClient", KyxDispId(2),
       [](A& a, Args args, Variant*) {
         return NoArgs(args, [&] { return a.CloseClient(); });
       }},
      {u"GetClientId", KyxDispId(3),
       [](A& a, Args args, Variant* r) {
         return TextResult(args, r, [&](Bstr* o) { return a.GetClientId(o); });
       }},
      {u"GetClientVersion", KyxDispId(4),
       [](A& a, Args args, Variant* r) {
         return TextResult(args, r,
                           [&](Bstr* o) { return a.GetClientVersion(o); });
       }},
      {u"GetSiteCode", KyxDispId(5),
       [](A& a, Args args, Variant* r) {
         return TextResult(args, r, [&](Bstr* o) { return a.GetSiteCode(o); });
       }},
      {u"GetSubCode", KyxDispId(6),
       [](A& a, Args args, Variant* r) {
         return TextResult(args, r, [&](Bstr* o) { return a.GetSubCode(o); });
       }},
      {u"GetChannelCode", KyxDispId(7),
       [](A& a, Args args, Variant* r) {
         return TextResult(args, r,
                           [&](Bstr* o) { return a.GetChannelCode(o); });
       }},
      {u"PutUserInfo", KyxDispId(8),
       [](A& a, Args args, Variant*) {
         return OneText(args,
                        [&](const Bstr& text) { return a.PutUserInfo(text); });
       }},
      {u"GetPhoneNo", KyxDispId(9),
       [](A& a, Args args, Variant* r) {
         return TextToText(args, r, [&](const Bstr& in, Bstr* o) {
           return a.GetPhoneNo(in, o);
         });
       }},
      {u"InitCrypto", KyxDispId(10),
       [](A& a, Args args, Variant* r) {
         return TextResult(args, r, [&](Bstr* o) { return a.InitCrypto(o); });
       }},
      {u"EncryptText", KyxDispId(11),
       [](A& a, Args args, Variant* r) {
         return TextToText(args, r, [&](const Bstr& in, Bstr* o) {
           return a.EncryptText(in, o);
         });
       }},
      {u"DecryptText", KyxDispId(12),
       [](A& a, Args args, Variant* r) {
         return TextToText(args, r, [&](const Bstr& in, Bstr* o) {
           return a.DecryptText(in, o);
         });
       }},
      {u"PopupNewWindow", KyxDispId(13),
       [](A& a, Args args, Variant*) {
         // The count is checked before any read, so args[2] is always in range. One argument of
         // the wrong kind makes the whole call fail with DISP_E_TYPEMISMATCH, and the add-on is
         // not called.
         if (args.size() != 3) return DISP_E_BADPARAMCOUNT;
         Bstr url;
         int32_t w = 0, h = 0;
         if (!ReadText(args[0], &url) || !ReadLong(args[1], &w) ||
             !ReadLong(args[2], &h)) {
           return DISP_E_TYPEMISMATCH;
         }
         return a.PopupNewWindow(url, w, h);
       }},
      {u"ResizeWindow", KyxDispId(14),
       [](A& a, Args args, Variant*) {
         return Longs<2>(
             args, [&](int32_t* v) { return a.ResizeWindow(v[0], v[1]); });
       }},
      {u"NotifyDone", KyxDispId(15),
       [](A& a, Args args, Variant*) {
         return Longs<1>(args, [&](int32_t* v) { return a.NotifyDone(v[0]); });
       }},
      {u"DocumentEventHandlerClose", KyxDispId(16),
       [](A& a, Args args, Variant*) {
         return OneObject(
             args, [&](IUnknown* d) { return a.DocumentEventHandlerClose(d); });
       }},
      {u"PopupResize", KyxDispId(17),
       [](A& a, Args args, Variant*) {
         return Longs<2>(args,
                         [&](int32_t* v) { return a.PopupResize(v[0], v[1]); });
       }},
      {u"PopupFloatingWindow", KyxDispId(18),
       [](A& a, Args args, Variant*) {
         // The document is read first, then the url, width and height. The ComPtr holds its
         // reference until the add-on call returns.
         if (args.size() != 4) return DISP_E_BADPARAMCOUNT;
         ComPtr<IUnknown> document;
         Bstr url;
         int32_t w = 0, h = 0;
         if (!ReadObject(args[0], &document) || !ReadText(args[1], &url) ||
             !ReadLong(args[2], &w) || !ReadLong(args[3], &h)) {
           return DISP_E_TYPEMISMATCH;
         }
         return a.PopupFloatingWindow(document.get(), url, w, h);
       }},
      {u"PopupClose", KyxDispId(19),
       [](A& a, Args args, Variant*) {
         return NoArgs(args, [&] { return a.PopupClose(); });
       }},
      {u"PopupNavigate", KyxDispId(20),
       [](A& a, Args args, Variant*) {
         return OneText(args,
                        [&](const Bstr& url) { return a.PopupNavigate(url); });
       }},
      {u"PopupResizeNavigate", KyxDispId(21),
       [](A& a, Args args, Variant*) {
         // Unlike PopupNewWindow, the size comes first here and the texts after it: width, height,
         // url, then the post data.
         if (args.size() != 4) return DISP_E_BADPARAMCOUNT;
         int32_t w = 0, h = 0;
         Bstr url, post;
         if (!ReadLong(args[0], &w) || !ReadLong(args[1], &h) ||
             !ReadText(args[2], &url) || !ReadText(args[3], &post)) {
           return DISP_E_TYPEMISMATCH;
         }
         return a.PopupResizeNavigate(w, h, url, post);
       }},
      {u"PopupTitleMargin", KyxDispId(22),
       [](A& a, Args args, Variant*) {
         return Longs<4>(args, [&](int32_t* v) {
           return a.PopupTitleMargin(v[0], v[1], v[2], v[3]);
         });
       }},
      {u"PopupMouseWheelEnable", KyxDispId(23),
       [](A& a, Args args, Variant*) {
         return Longs<1>(
             args, [&](int32_t* v) { return a.PopupMouseWheelEnable(v[0]); });
       }},
      {u"PutProperty", KyxDispId(24),
       [](A& a, Args args, Variant*) {
         // Both the key and the value must be texts. A number passed for either one gives
         // DISP_E_TYPEMISMATCH, not a conversion.
         if (args.size() != 2) return DISP_E_BADPARAMCOUNT;
         Bstr key, value;
         if (!ReadText(args[0], &key) || !ReadText(args[1], &value)) {
           return DISP_E_TYPEMISMATCH;
         }
         return a.PutProperty(key, value);
       }},
      {u"GetProperty", KyxDispId(25),
       [](A& a, Args args, Variant* r) {
         return TextToText(args, r, [&](const Bstr& in, Bstr* o) {
           return a.GetProperty(in, o);
         });
       }},
      {u"ClearProperty", KyxDispId(26),
       [](A& a, Args args, Variant*) {
         return NoArgs(args, [&] { return a.ClearProperty(); });
       }},
      {u"GetServiceCode", KyxDispId(27),
       [](A& a, Args args, Variant* r) {
         return TextResult(args, r,
                           [&](Bstr* o) { return a.GetServiceCode(o); });
       }},
      {u"GetCtgCode", KyxDispId(28),
       [](A& a, Args args, Variant* r) {
         return TextResult(args, r, [&](Bstr* o) { return a.GetCtgCode(o); });
       }},
  });
  return kTable;
}

}  // namespace

// The span points at the static array, so it stays valid for the life of the program.
std::span<const KyxMember> KyxMembers() { return kMembers; }

HRESULT KyxGetIDsOfNames(std::u16string_view name, DISPID* id) {
  return KyxTable().GetIDsOfNames(name, id);
}

HRESULT KyxInvoke(IKyxParloBho& addon, DISPID id, std::span<const Variant> args,
                  Variant* result) {
  return KyxTable().Invoke(addon, id, args, result);
}

KyxAccess KyxAccessOf(DISPID id) {
  // A linear scan over the 29 entries, stopping at the first one whose number gives this DISPID.
  for (const KyxMember& member : kMembers) {
    if (KyxDispId(member.number) == id) return member.access;
  }
  // An unknown DISPID falls into the stricter class, so an ID outside kMembers is never treated as
  // callable from any page.
  return KyxAccess::kServiceOnly;
}

HRESULT CKyxScriptObject::Invoke(DISPID id, uint16_t /*flags*/,
                                 std::span<const Variant> args,
                                 Variant* result) {
  // The loop checks every entry; a match anywhere sets known, and later entries cannot clear it.
  bool known = false;
  for (const KyxMember& member : kMembers) {
    known = known || KyxDispId(member.number) == id;
  }
  // An unknown ID gives a real dispatch error here, before the access check, whereas a known but
  // refused member below answers silently.
  if (!known) return DISP_E_MEMBERNOTFOUND;
  switch (KyxAccessOf(id)) {
    case KyxAccess::kAnyPage:
      break;
    case KyxAccess::kServiceOnly:
      // An empty caller_trusted_ counts as untrusted. The callback runs at every call, so it
      // judges the page as it is at call time, not as it was when the object was made.
      if (!caller_trusted_ || !caller_trusted_()) {
        // Refused like a missing target: no effect, no value, no error.
        if (result) *result = Variant();
        // S_FALSE is a success code, so the script gets a null result and no error is raised.
        return S_FALSE;
      }
      break;
  }
  // The flags are not used, so a method call and a property read reach the same table entry.
  return KyxInvoke(*addon_, id, args, result);
}

}  // namespace corvane
