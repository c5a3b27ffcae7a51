// The member table of IWebViewContainer as scripts reach it: names and
// DISPIDs in declaration order, arguments in call order. Texts are kBstr
// (empty or null variants read as a null text), numbers kI4 (or kBool,
// kIntPtr), the add-on object a dispatch object answering IVeyLumenoBho
// (or nothing). DISP_E_BADPARAMCOUNT for a wrong count,
// DISP_E_TYPEMISMATCH for a wrong kind.
#include <functional>

#include "core/com/dispatch_table.h"
#include "signin/web_view_container.h"

namespace corvane {
namespace {

using Args = std::span<const Variant>;
using C = CWebViewContainer;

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

bool ReadLongPtr(const Variant& v, intptr_t* out) {
  if (auto i = v.AsI4()) {
    *out = *i;
    return true;
  }
  if (auto p = v.AsIntPtr()) {
    *out = *p;
    return true;
  }
  if (auto b = v.AsBool()) {
    *out = *b ? 1 : 0;
    return true;
  }
  return false;
}

bool ReadLong(const Variant& v, int32_t* out) {
  intptr_t value = 0;
  if (!ReadLongPtr(v, &value)) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

bool ReadAddOn(const Variant& v, ComPtr<IVeyLumenoBho>* out) {
  if (v.type() == VarType::kDispatch) {
    ComPtr<IDispatch> object = v.AsDispatch();
    *out = object ? object.As<IVeyLumenoBho>() : nullptr;
    return true;
  }
  if (v.is_empty() || v.is_null()) {
    *out = nullptr;
    return true;
  }
  return false;
}

template <class Call>
HRESULT TextResult(Args args, Variant* result, Call call) {
  if (!args.empty()) return DISP_E_BADPARAMCOUNT;
  Bstr out;
  const HRESULT hr = call(&out);
  if (Succeeded(hr)) *result = Variant(std::move(out));
  return hr;
}

template <class Call>
HRESULT TextToText(Args args, Variant* result, Call call) {
  if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
  Bstr in;
  if (!ReadText(args[0], &in)) return DISP_E_TYPEMISMATCH;
  Bstr out;
  const HRESULT hr = call(in, &out);
  if (hr == S_OK) *result = Variant(std::move(out));
  return hr;
}

template <size_t N, class Call>
HRESULT Longs(Args args, Call call) {
  if (args.size() != N) return DISP_E_BADPARAMCOUNT;
  int32_t v[N == 0 ? 1 : N] = {};
  for (size_t i = 0; i < N; ++i) {
    if (!ReadLong(args[i], &v[i])) return DISP_E_TYPEMISMATCH;
  }
  return call(v);
}

// ShowWebViewer (5 arguments) and ShowWebViewer_V2 (6).
HRESULT ShowViewer(C& c, Args args, bool with_caller) {
  if (args.size() != (with_caller ? 6u : 5u)) return DISP_E_BADPARAMCOUNT;
  ComPtr<IVeyLumenoBho> bho;
  intptr_t parent = 0, param = 0;
  Bstr channel, ctg;
  int32_t caller = 0;
  if (!ReadAddOn(args[0], &bho) || !ReadLongPtr(args[1], &parent) ||
      !ReadText(args[2], &channel) || !ReadText(args[3], &ctg) ||
      !ReadLongPtr(args[4], &param) ||
      (with_caller && !ReadLong(args[5], &caller))) {
    return DISP_E_TYPEMISMATCH;
  }
  return c.ShowWebViewer_V2(bho.get(), HwndFromParam(parent), channel, ctg,
                            param, caller);
}

const DispatchTable<C>& Table() {
  static const DispatchTable<C> kTable({
      {u"GetClientId", VeyDispId(0),
       [](C& c, Args a, Variant* r) {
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
         return TextToText(a, r, [&](const Bstr& in, Bstr* o) {
           return c.GetPaymentInfo(in, o);
         });
       }},
      {u"PutAuthInfo", VeyDispId(6),
       [](C& c, Args a, Variant* r) {
         return TextToText(a, r, [&](const Bstr& in, Bstr* o) {
           return c.PutAuthInfo(in, o);
         });
       }},
      {u"InitCrypto", VeyDispId(7),
       [](C& c, Args a, Variant* r) {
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
         if (a.size() != 3) return DISP_E_BADPARAMCOUNT;
         Bstr url;
         int32_t w = 0, h = 0;
         if (!ReadText(a[0], &url) || !ReadLong(a[1], &w) ||
             !ReadLong(a[2], &h)) {
           return DISP_E_TYPEMISMATCH;
         }
         return c.PopupNewWindow(url, w, h);
       }},
      {u"ResizeWindow", VeyDispId(11),
       [](C& c, Args a, Variant*) {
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
         return a.empty() ? c.DisableAutoClosing() : DISP_E_BADPARAMCOUNT;
       }},
      {u"RestoreWebViewer", VeyDispId(15),
       [](C& c, Args a, Variant*) {
         return a.empty() ? c.RestoreWebViewer() : DISP_E_BADPARAMCOUNT;
       }},
      {u"ShowWebViewer_V2", VeyDispId(16),
       [](C& c, Args a, Variant*) { return ShowViewer(c, a, true); }},
      {u"GetPopupOpenType", VeyDispId(17),
       [](C& c, Args a, Variant* r) {
         if (!a.empty()) return DISP_E_BADPARAMCOUNT;
         int32_t type = 0;
         const HRESULT hr = c.GetPopupOpenType(&type);
         if (Succeeded(hr)) *r = Variant(type);
         return hr;
       }},
  });
  return kTable;
}

}  // namespace

HRESULT CWebViewContainer::GetIDsOfNames(std::u16string_view name, DISPID* id) {
  return Table().GetIDsOfNames(name, id);
}

HRESULT CWebViewContainer::Invoke(DISPID id, uint16_t,
                                  std::span<const Variant> args,
                                  Variant* result) {
  return Table().Invoke(*this, id, args, result);
}

}  // namespace corvane
