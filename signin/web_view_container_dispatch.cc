// The member table of IWebViewContainer as scripts reach it: names and
// DISPIDs in declaration order, arguments in call order. Texts are kBstr
// (empty or null variants read as a null text), numbers kI4 (or kBool,
// kIntPtr), LONG_PTR values kI4 or kIntPtr, the add-on object a dispatch
// object answering IVeyLumenoBho (or nothing); core/module/script_args.h
// has the readers. DISP_E_BADPARAMCOUNT for a wrong count,
// DISP_E_TYPEMISMATCH for a wrong kind.
#include <utility>

#include "base/com/dispatch_table.h"
#include "core/module/script_args.h"
#include "signin/web_view_container.h"

namespace corvane {
namespace {

using Args = std::span<const Variant>;
using C = CWebViewContainer;

using script_args::LongResult;
using script_args::Longs;
using script_args::NoArgs;
using script_args::ReadLong;
using script_args::ReadLongPtr;
using script_args::ReadObjectAs;
using script_args::ReadText;
using script_args::TextBack;
using script_args::TextResult;

// One text in, one text out; the text goes back only with S_OK (a member
// that finds nothing answers S_FALSE and the script gets no value).
template <class Call>
HRESULT TextToText(Args args, Variant* result, Call&& call) {
  // Forwards the member call unchanged to script_args::TextToText with TextBack::kOnSOkOnly, so
  // the script gets a value only when the member answers S_OK.
  return script_args::TextToText(args, result, TextBack::kOnSOkOnly,
                                 std::forward<Call>(call));
}

// ShowWebViewer (5 arguments) and ShowWebViewer_V2 (6).
HRESULT ShowViewer(C& c, Args args, bool with_caller) {
  // The count is checked before any argument is read, so args[5] is read only when six arguments
  // are present. ShowWebViewer needs exactly 5 arguments and ShowWebViewer_V2 exactly 6.
  if (args.size() != (with_caller ? 6u : 5u)) return DISP_E_BADPARAMCOUNT;
  ComPtr<IVeyLumenoBho> bho;
  intptr_t parent = 0, param = 0;
  Bstr channel, ctg;
  // For the five-argument form caller stays 0, so ShowWebViewer runs ShowWebViewer_V2 with caller
  // 0.
  int32_t caller = 0;
  // Arguments are read in call order and the first one of the wrong kind stops the reading. A bool
  // is refused for the window and the handle but accepted as the caller number, where true reads
  // as 1.
  if (!ReadObjectAs(args[0], &bho) || !ReadLongPtr(args[1], &parent) ||
      !ReadText(args[2], &channel) || !ReadText(args[3], &ctg) ||
      !ReadLongPtr(args[4], &param) ||
      (with_caller && !ReadLong(args[5], &caller))) {
    return DISP_E_TYPEMISMATCH;
  }
  // bho.get() is null when the script passed nothing as the add-on object. The window argument is
  // read as an integer and turned into a window handle by HwndFromParam.
  return c.ShowWebViewer_V2(bho.get(), HwndFromParam(parent), channel, ctg,
                            param, caller);
}

// The table is a function-local static, so it is built once, on the first name lookup or call.
// Each entry pairs a name with VeyDispId(n) and a lambda that checks and reads the arguments and
// then calls the same-named member of the container.
const DispatchTable<C>& Table() {
  static const DispatchTable<C> kTable({
      {u"GetClientId", VeyDispId(0),
       [](C& c, Args a, Variant* r) {
         // TextResult takes a call with no arguments and gives the member's text back as the
         // result.
         return TextResult(a, r, [&](Bstr* o) { return c.GetClientId(o); });
       }},
      {u"GetClientVersion", VeyDispId(1),
       [](C& c, Args a, Variant* r) {
         return TextResult(a, r,
                           [&](Bstr* o) { return c.GetClientVersion(o); });
       }},
      {u"GetSiteCode", VeyDispId(2),
       [](C& c, Args a, Variant* r) {
         return TextResult(a, r, [&](Bstr* o) { return c.GetSiteCode(o); });
       }},
      {u"GetCtgCode", VeyDispId(3),
       [](C& c, Args a, Variant* r) {
         return TextResult(a, r, [&](Bstr* o) { return c.GetCtgCode(o); });
       }},
      {u"GetSubCode", VeyDispId(4),
       [](C& c, Args a, Variant* r) {
         return TextResult(a, r, [&](Bstr* o) { return c.GetSubCode(o); });
       }},
      {u"GetPaymentInfo", VeyDispId(5),
       [](C& c, Args a, Variant* r) {
         // The member builds the answer from the phone number given and the stored channel code.
         return TextToText(a, r, [&](const Bstr& in, Bstr* o) {
           return c.GetPaymentInfo(in, o);
         });
       }},
      {u"PutAuthInfo", VeyDispId(6),
       [](C& c, Args a, Variant* r) {
         // The text is the account string split at ';'; the member answers with the third part.
         return TextToText(a, r, [&](const Bstr& in, Bstr* o) {
           return c.PutAuthInfo(in, o);
         });
       }},
      {u"InitCrypto", VeyDispId(7),
       [](C& c, Args a, Variant* r) {
         // Returns the seed that the page hands to the service; the service derives the channel
         // key from it.
         return TextResult(a, r, [&](Bstr* o) { return c.InitCrypto(o); });
       }},
      {u"EncryptText", VeyDispId(8),
       [](C& c, Args a, Variant* r) {
         return TextToText(a, r, [&](const Bstr& in, Bstr* o) {
           return c.EncryptText(in, o);
         });
       }},
      {u"DecryptText", VeyDispId(9),
       [](C& c, Args a, Variant* r) {
         return TextToText(a, r, [&](const Bstr& in, Bstr* o) {
           return c.DecryptText(in, o);
         });
       }},
      {u"PopupNewWindow", VeyDispId(10),
       [](C& c, Args a, Variant*) {
         // Exactly three arguments: the address as text, then width and height as numbers. This
         // member has no result, so the Variant* is unnamed.
         if (a.size() != 3) return DISP_E_BADPARAMCOUNT;
         Bstr url;
         int32_t w = 0, h = 0;
         if (!ReadText(a[0], &url) || !ReadLong(a[1], &w) ||
             !ReadLong(a[2], &h)) {
           return DISP_E_TYPEMISMATCH;
         }
         // The member's HRESULT goes back unchanged, including S_FALSE for a refused address or
         // when no view is open.
         return c.PopupNewWindow(url, w, h);
       }},
      {u"ResizeWindow", VeyDispId(11),
       [](C& c, Args a, Variant*) {
         // Longs<2> checks for exactly two numbers and reads them into v in call order.
         return Longs<2>(
             a, [&](int32_t* v) { return c.ResizeWindow(v[0], v[1]); });
       }},
      {u"NotifyDone", VeyDispId(12),
       [](C& c, Args a, Variant*) {
         return Longs<1>(a, [&](int32_t* v) { return c.NotifyDone(v[0]); });
       }},
      {u"ShowWebViewer", VeyDispId(13),
       [](C& c, Args a, Variant*) { return ShowViewer(c, a, false); }},
      {u"DisableAutoClosing", VeyDispId(14),
       [](C& c, Args a, Variant*) {
         // NoArgs refuses any argument and runs the call with none.
         return NoArgs(a, [&] { return c.DisableAutoClosing(); });
       }},
      {u"RestoreWebViewer", VeyDispId(15),
       [](C& c, Args a, Variant*) {
         return NoArgs(a, [&] { return c.RestoreWebViewer(); });
       }},
      {u"ShowWebViewer_V2", VeyDispId(16),
       [](C& c, Args a, Variant*) { return ShowViewer(c, a, true); }},
      {u"GetPopupOpenType", VeyDispId(17),
       [](C& c, Args a, Variant* r) {
         // LongResult gives back the number written to *o as the result.
         return LongResult(a, r,
                           [&](int32_t* o) { return c.GetPopupOpenType(o); });
       }},
  });
  return kTable;
}

}  // namespace

// Lookup goes through the shared table; a name that is not listed, such as "Exec", gets
// DISP_E_UNKNOWNNAME.
HRESULT CWebViewContainer::GetIDsOfNames(std::u16string_view name, DISPID* id) {
  return Table().GetIDsOfNames(name, id);
}

// The dispatch flags are ignored, so a member runs the same way however the script reaches it.
HRESULT CWebViewContainer::Invoke(DISPID id, uint16_t,
                                  std::span<const Variant> args,
                                  Variant* result) {
  return Table().Invoke(*this, id, args, result);
}

}  // namespace corvane
