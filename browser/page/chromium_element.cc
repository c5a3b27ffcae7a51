/*
 * Wraps one page element, known by an integer handle into its FrameDocument, and answers the
 * element interfaces plus the input, select, option, button, form and frame interfaces that match
 * its tag. Each read becomes a named operation sent through Run with the handle first, and the
 * JSON reply is converted to COM types. Writes either run at once through Run and Set, or are
 * queued through Deferred for clicks, focus changes and control values. Disabled, read-only and
 * type, and a select's option rows, are cached and used only while the snapshot or state epoch
 * that stamped them is current. Option wrappers made by item() carry the value and text taken from
 * those rows.
 */
#include "browser/page/chromium_element.h"

#include "browser/devtools/json_read.h"
#include "browser/page/chromium_collection.h"
#include "browser/page/chromium_document.h"
#include "browser/page/chromium_events.h"
#include "browser/page/chromium_style.h"
#include "browser/page/chromium_tab.h"
#include "core/text/text_case.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// An empty JSON array, the base of every argument list sent to the page.
Json::Value Args() { return Json::Value(Json::arrayValue); }

// A handler of the page's own (an inline onclick attribute or a script
// function), seen from the host: an object without members.
class CPageHandler : public ComClass<CPageHandler, IDispatch> {
 public:
  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

}  // namespace

CChromiumElement::CChromiumElement(std::shared_ptr<FrameDocument> document,
                                   int32_t handle, std::u16string tag)
    : document_(std::move(document)), handle_(handle), tag_(std::move(tag)) {}

// When the last reference goes, the handle is handed back to the document state through Forget.
void CChromiumElement::FinalRelease() { document_->Forget(handle_); }

CChromiumElement* AsChromiumElement(IUnknown* element) {
  if (!element) return nullptr;
  ComPtr<IHtmlElement> html;
  element->QueryInterface(IHtmlElement::kIid, html.ReleaseAndGetAddressOf());
  // Only this class answers with kIid of IHtmlElement and a handle; compare
  // identities through a query of our own kind.
  auto* candidate = dynamic_cast<CChromiumElement*>(html.get());
  return candidate;
}

bool CChromiumElement::Is(std::u16string_view lower_tag) const {
  // Only the stored tag is lowercased, so lower_tag must already be lowercase; Is(u"INPUT") never
  // matches.
  return AsciiLower(tag_) == lower_tag;
}

HRESULT CChromiumElement::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The kind-specific interfaces are granted only when the tag fits, so a div asked for
  // IHtmlInputElement gets E_NOINTERFACE. Both iframe and frame answer IHtmlIFrameElement. All
  // other iids go straight to the base class.
  const bool kind_query =
      iid == IHtmlInputElement::kIid || iid == IHtmlSelectElement::kIid ||
      iid == IHtmlOptionElement::kIid || iid == IHtmlButtonElement::kIid ||
      iid == IHtmlFormElement::kIid || iid == IHtmlIFrameElement::kIid;
  if (kind_query) {
    const bool answers =
        (iid == IHtmlInputElement::kIid && Is(u"input")) ||
        (iid == IHtmlSelectElement::kIid && Is(u"select")) ||
        (iid == IHtmlOptionElement::kIid && Is(u"option")) ||
        (iid == IHtmlButtonElement::kIid && Is(u"button")) ||
        (iid == IHtmlFormElement::kIid && Is(u"form")) ||
        (iid == IHtmlIFrameElement::kIid && (Is(u"iframe") || Is(u"frame")));
    if (!answers) return E_NOINTERFACE;
  }
  return ComClass::QueryInterface(iid, out);
}

// --- Calls into the page ---

std::optional<Json::Value> CChromiumElement::Run(std::string_view op,
                                                 Json::Value extra) {
  // The page receives [handle, ...extra]. For example, Get("id") sends "get" with [handle, "id"].
  // A non-array extra is ignored.
  Json::Value args = Args();
  args.append(handle_);
  if (extra.isArray()) {
    for (Json::Value& value : extra) args.append(std::move(value));
  }
  return document_->Run(op, std::move(args));
}

std::optional<Json::Value> CChromiumElement::Get(std::string_view property) {
  Json::Value extra = Args();
  extra.append(std::string(property));
  return Run("get", std::move(extra));
}

HRESULT CChromiumElement::GetText(std::string_view property, Bstr* out) {
  if (!out) return E_POINTER;
  std::optional<Json::Value> value = Get(property);
  if (!value) return E_FAIL;
  *out = JsonText(*value);
  return S_OK;
}

// A missing reply and a reply that is not an integer fitting in 32 bits both give E_FAIL, and *out
// is left unchanged.
HRESULT CChromiumElement::GetInt(std::string_view property, int32_t* out) {
  if (!out) return E_POINTER;
  std::optional<Json::Value> value = Get(property);
  const std::optional<int32_t> number =
      value ? JsonIntTruncated(*value) : std::nullopt;
  if (!number) return E_FAIL;
  *out = *number;
  return S_OK;
}

HRESULT CChromiumElement::GetBool(std::string_view property, bool* out) {
  if (!out) return E_POINTER;
  std::optional<Json::Value> value = Get(property);
  // Only a JSON boolean counts; a number or a string gives E_FAIL.
  if (!value || !value->isBool()) return E_FAIL;
  *out = value->asBool();
  return S_OK;
}

HRESULT CChromiumElement::Set(std::string_view property, Json::Value value) {
  Json::Value extra = Args();
  extra.append(std::string(property));
  extra.append(std::move(value));
  std::optional<Json::Value> done = Run("set", std::move(extra));
  if (!done) return E_FAIL;
  // The page answers true when it applied the write. Any other answer gives E_NOTIMPL, and no
  // answer at all gives E_FAIL.
  return JsonBool(*done) == true ? S_OK : E_NOTIMPL;
}

HRESULT CChromiumElement::Simple(std::string_view op) {
  // Any reply counts as success and its value is ignored; only a failed call gives E_FAIL.
  return Run(op) ? S_OK : E_FAIL;
}

HRESULT CChromiumElement::Deferred(std::string_view op, Json::Value extra) {
  Json::Value args = Args();
  args.append(handle_);
  if (extra.isArray()) {
    for (Json::Value& value : extra) args.append(std::move(value));
  }
  // The work is queued through Defer instead of running now. The element's handle goes as Defer's
  // third argument only for input, select and button elements; every other element passes 0 there.
  const bool control = Is(u"input") || Is(u"select") || Is(u"button");
  return document_->Defer(op, std::move(args), control ? handle_ : 0) ? S_OK
                                                                      : E_FAIL;
}

void CChromiumElement::KnowState(const Json::Value& disabled,
                                 const Json::Value& read_only,
                                 const Json::Value& type, uint64_t snapshot,
                                 uint64_t epoch) {
  // The state is reset first, so a reply whose disabled or readOnly field is not a boolean leaves
  // both stamps at 0, and StateHolds then fails. The type need not be a string; JsonText converts
  // whatever the page sent.
  state_ = KnownState();
  if (!disabled.isBool() || !read_only.isBool()) return;
  state_.disabled = disabled.asBool();
  state_.read_only = read_only.asBool();
  state_.type = JsonText(type);
  state_.snapshot = snapshot;
  state_.epoch = epoch;
}

bool CChromiumElement::StateHolds() const {
  // A stamp of 0 means unset. The state holds when it was read in the current snapshot, or while
  // the document is observing and its state epoch has not moved since the read.
  if (state_.snapshot != 0 && state_.snapshot == document_->snapshot()) {
    return true;
  }
  return state_.epoch != 0 && document_->observing() &&
         state_.epoch == document_->state_epoch();
}

const CChromiumElement::KnownState* CChromiumElement::State() {
  if (StateHolds()) return &state_;
  // The reply must be [disabled, readOnly, type]. BeginSnapshot gives the stamp for this read, and
  // the epoch is recorded only while the document is observing.
  std::optional<Json::Value> state = Run("state");
  if (!state || !state->isArray() || state->size() != 3) return nullptr;
  const uint64_t snapshot = document_->BeginSnapshot();
  KnowState((*state)[0], (*state)[1], (*state)[2], snapshot,
            document_->observing() ? document_->state_epoch() : 0);
  // Checked again because a malformed reply, or a zero stamp with no observation, leaves nothing
  // that holds; the caller then gets null.
  return StateHolds() ? &state_ : nullptr;
}

bool CChromiumElement::LoadOptions() {
  // The option rows are reused for the whole snapshot they were read in. A zero stamp from
  // BeginSnapshot counts as a failed load.
  if (options_in_ != 0 && options_in_ == document_->snapshot()) return true;
  std::optional<Json::Value> rows = Run("options");
  if (!rows || !rows->isArray()) return false;
  options_ = std::move(*rows);
  options_in_ = document_->BeginSnapshot();
  return options_in_ != 0;
}

// --- IHtmlElement ---

HRESULT CChromiumElement::get_tagName(Bstr* out) {
  if (!out) return E_POINTER;
  *out = Bstr(tag_);
  return S_OK;
}

HRESULT CChromiumElement::get_id(Bstr* out) { return GetText("id", out); }

HRESULT CChromiumElement::get_className(Bstr* out) {
  return GetText("className", out);
}

HRESULT CChromiumElement::getAttribute(std::u16string_view name, Bstr* out) {
  if (!out) return E_POINTER;
  Json::Value extra = Args();
  extra.append(ToUtf8(name));
  std::optional<Json::Value> value = Run("attr", std::move(extra));
  if (!value) return E_FAIL;
  *out = JsonText(*value);
  return S_OK;
}

HRESULT CChromiumElement::setAttribute(std::u16string_view name,
                                       std::u16string_view value) {
  Json::Value extra = Args();
  extra.append(ToUtf8(name));
  extra.append(ToUtf8(value));
  // Any reply from the page counts as success; its value is not checked.
  return Run("setAttr", std::move(extra)) ? S_OK : E_FAIL;
}

HRESULT CChromiumElement::removeAttribute(std::u16string_view name,
                                          bool* removed) {
  Json::Value extra = Args();
  extra.append(ToUtf8(name));
  std::optional<Json::Value> had = Run("removeAttr", std::move(extra));
  if (!had) return E_FAIL;
  // removed is optional. It is true only when the page answers true, which means the attribute was
  // present.
  if (removed) *removed = JsonBool(*had) == true;
  return S_OK;
}

HRESULT CChromiumElement::get_parentElement(ComPtr<IHtmlElement>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::optional<Json::Value> ref = Get("parent");
  if (!ref) return E_FAIL;
  *out = ComPtr<IHtmlElement>(document_->Wrap(*ref).get());
  // S_FALSE means the reply wrapped to no element.
  return *out ? S_OK : S_FALSE;
}

HRESULT CChromiumElement::get_children(ComPtr<IHtmlElementCollection>* out) {
  if (!out) return E_POINTER;
  *out = ComPtr<IHtmlElementCollection>(
      MakeCollection(document_, "children", handle_).get());
  return S_OK;
}

HRESULT CChromiumElement::get_all(ComPtr<IHtmlElementCollection>* out) {
  if (!out) return E_POINTER;
  *out = ComPtr<IHtmlElementCollection>(
      MakeCollection(document_, "desc", handle_).get());
  return S_OK;
}

HRESULT CChromiumElement::get_document(ComPtr<IHtmlDocument>* out) {
  if (!out) return E_POINTER;
  *out = ComPtr<IHtmlDocument>(document_->Document().get());
  return S_OK;
}

HRESULT CChromiumElement::get_style(ComPtr<IHtmlStyle>* out) {
  if (!out) return E_POINTER;
  *out = ComPtr<IHtmlStyle>(
      MakeComObject<CChromiumStyle>(ComPtr<CChromiumElement>(this)).get());
  return S_OK;
}

HRESULT CChromiumElement::get_innerHTML(Bstr* out) {
  return GetText("innerHTML", out);
}

HRESULT CChromiumElement::get_outerHTML(Bstr* out) {
  return GetText("outerHTML", out);
}

HRESULT CChromiumElement::get_onclick(Variant* out) {
  if (!out) return E_POINTER;
  bool has = false;
  // The page answers only whether any onclick handler is set. When none is set the result is a
  // null Variant, not an empty one.
  if (HRESULT hr = GetBool("onclick", &has); Failed(hr)) return hr;
  if (!has) {
    *out = Variant::MakeNull();
    return S_OK;
  }
  // A handler set from the host through put_onclick is returned as it was given.
  ComPtr<IDispatch> handler = document_->ClickHandler(handle_);
  // The page's own handler cannot be called from here; it is reported as a
  // handler object without members.
  if (!handler)
    handler = ComPtr<IDispatch>(MakeComObject<CPageHandler>().get());
  *out = Variant(std::move(handler));
  return S_OK;
}

HRESULT CChromiumElement::put_onclick(const Variant& handler) {
  ComPtr<IDispatch> dispatch = handler.AsDispatch();
  // Only an object, null or empty is accepted. Null and empty both pass a null dispatch to
  // SetClickHandler, and any other type gives DISP_E_TYPEMISMATCH.
  if (!dispatch && !handler.is_null() && !handler.is_empty()) {
    return DISP_E_TYPEMISMATCH;
  }
  return document_->SetClickHandler(handle_, std::move(dispatch));
}

HRESULT CChromiumElement::get_offsetLeft(int32_t* out) {
  return GetInt("offsetLeft", out);
}
HRESULT CChromiumElement::get_offsetTop(int32_t* out) {
  return GetInt("offsetTop", out);
}
HRESULT CChromiumElement::get_offsetWidth(int32_t* out) {
  return GetInt("offsetWidth", out);
}
HRESULT CChromiumElement::get_offsetHeight(int32_t* out) {
  return GetInt("offsetHeight", out);
}

HRESULT CChromiumElement::getBoundingClientRect(PageRect* out) {
  if (!out) return E_POINTER;
  std::optional<Json::Value> rect = Get("rect");
  // The page gives four numbers in the field order of PageRect. If any of them is not a 32-bit
  // integer the call fails and *out is left unchanged.
  if (!rect || !rect->isArray() || rect->size() != 4) return E_FAIL;
  int32_t sides[4];
  for (Json::ArrayIndex i = 0; i < 4; ++i) {
    const std::optional<int32_t> side = JsonIntTruncated((*rect)[i]);
    if (!side) return E_FAIL;
    sides[i] = *side;
  }
  *out = {sides[0], sides[1], sides[2], sides[3]};
  return S_OK;
}

HRESULT CChromiumElement::get_scrollTop(int32_t* out) {
  return GetInt("scrollTop", out);
}
HRESULT CChromiumElement::get_scrollHeight(int32_t* out) {
  return GetInt("scrollHeight", out);
}
HRESULT CChromiumElement::get_scrollWidth(int32_t* out) {
  return GetInt("scrollWidth", out);
}

HRESULT CChromiumElement::click() { return Deferred("click"); }
HRESULT CChromiumElement::focus() { return Deferred("focus"); }
HRESULT CChromiumElement::blur() { return Deferred("blur"); }

HRESULT CChromiumElement::insertAdjacentHTML(std::u16string_view where,
                                             std::u16string_view html) {
  // The position is lowercased before both the check and the send, so "BeforeEnd" is sent as
  // "beforeend".
  const std::u16string position = AsciiLower(where);
  if (position != u"beforebegin" && position != u"afterbegin" &&
      position != u"beforeend" && position != u"afterend") {
    return E_INVALIDARG;
  }
  Json::Value extra = Args();
  extra.append(ToUtf8(position));
  extra.append(ToUtf8(html));
  std::optional<Json::Value> done = Run("insert", std::move(extra));
  if (!done) return E_FAIL;
  // The page answers true only when it inserted the HTML; any other answer gives E_INVALIDARG.
  return JsonBool(*done) == true ? S_OK : E_INVALIDARG;
}

HRESULT CChromiumElement::fireEvent(std::u16string_view event_name,
                                    bool* not_cancelled) {
  // The name needs an "on" prefix in any case and at least one more character. "onclick" fires a
  // bubbling, cancelable "click", "on" alone is refused, and the rest keeps its case.
  if (event_name.size() < 3 || AsciiLower(event_name.substr(0, 2)) != u"on") {
    return E_INVALIDARG;
  }
  auto event = MakeComObject<CChromiumDomEvent>(u"HTMLEvents");
  event->initEvent(event_name.substr(2), true, true);
  return event->DispatchAt(*document_, handle_, not_cancelled);
}

HRESULT CChromiumElement::removeChild(IHtmlElement* child,
                                      ComPtr<IHtmlElement>* removed) {
  CChromiumElement* node = AsChromiumElement(child);
  // The child must be a wrapper over the same FrameDocument, compared by pointer. A node from
  // another frame is refused before any page call.
  if (!node || node->document_ != document_) return E_INVALIDARG;
  Json::Value extra = Args();
  extra.append(node->handle_);
  std::optional<Json::Value> done = Run("removeChild", std::move(extra));
  if (!done) return E_FAIL;
  // The page answers true only when it removed the node. On success removed receives the very
  // pointer the caller passed.
  if (JsonBool(*done) != true) return E_INVALIDARG;
  if (removed) *removed = ComPtr<IHtmlElement>(child);
  return S_OK;
}

// --- IEventTarget ---

HRESULT CChromiumElement::addEventListener(std::u16string_view type,
                                           IDomEventListener* listener,
                                           bool use_capture) {
  return document_->AddListener(handle_, type, listener, use_capture);
}

HRESULT CChromiumElement::removeEventListener(std::u16string_view type,
                                              IDomEventListener* listener,
                                              bool use_capture) {
  return document_->RemoveListener(handle_, type, listener, use_capture);
}

HRESULT CChromiumElement::dispatchEvent(IDomEvent* event, bool* not_cancelled) {
  auto* own = dynamic_cast<CChromiumDomEvent*>(event);
  if (!own) return E_INVALIDARG;
  return own->DispatchAt(*document_, handle_, not_cancelled);
}

// --- Shared by kinds ---

HRESULT CChromiumElement::get_type(Bstr* out) {
  // The tag is checked before out, so other elements get E_NOTIMPL even for a null pointer.
  if (!Is(u"input") && !Is(u"select") && !Is(u"button")) return E_NOTIMPL;
  if (!out) return E_POINTER;
  // known_type_ is used only while known_in_ is stamped with the current snapshot; otherwise the
  // type comes from the cached or freshly read state.
  if (known_in_ != 0 && known_in_ == document_->snapshot()) {
    *out = known_type_;
    return S_OK;
  }
  const KnownState* state = State();
  if (!state) return E_FAIL;
  *out = state->type;
  return S_OK;
}

HRESULT CChromiumElement::get_name(Bstr* out) { return GetText("name", out); }

HRESULT CChromiumElement::get_value(Bstr* out) {
  if (!out) return E_POINTER;
  // An option wrapper made by item() answers from its row while the options snapshot is current,
  // with no page call.
  if (option_in_ != 0 && option_in_ == document_->snapshot()) {
    *out = option_value_;
    return S_OK;
  }
  std::optional<Json::Value> value = Get("value");
  if (!value) return E_FAIL;
  // A non-string value, such as one from an element without a value property, gives E_NOTIMPL.
  if (!value->isString()) return E_NOTIMPL;
  *out = JsonText(*value);
  return S_OK;
}

HRESULT CChromiumElement::get_disabled(bool* out) {
  if (!out) return E_POINTER;
  const KnownState* state = State();
  if (!state) return E_FAIL;
  *out = state->disabled;
  return S_OK;
}

HRESULT CChromiumElement::get_form(ComPtr<IHtmlFormElement>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::optional<Json::Value> ref = Get("form");
  if (!ref) return E_FAIL;
  ComPtr<CChromiumElement> form = document_->Wrap(*ref);
  *out = form.As<IHtmlFormElement>();
  return *out ? S_OK : S_FALSE;
}

// --- Input ---

// An input's value and check and a select list's choice always have the
// platform's setter, so these writes are queued.
HRESULT CChromiumElement::put_value(std::u16string_view value) {
  // Elements other than inputs write their value at once through Set.
  if (!Is(u"input")) return Set("value", Json::Value(ToUtf8(value)));
  Json::Value extra = Args();
  extra.append("value");
  extra.append(ToUtf8(value));
  return Deferred("set", std::move(extra));
}

HRESULT CChromiumElement::get_checked(bool* out) {
  return GetBool("checked", out);
}

HRESULT CChromiumElement::put_checked(bool checked) {
  // Elements other than inputs write checked at once through Set.
  if (!Is(u"input")) return Set("checked", Json::Value(checked));
  Json::Value extra = Args();
  extra.append("checked");
  extra.append(checked);
  return Deferred("set", std::move(extra));
}

HRESULT CChromiumElement::get_readOnly(bool* out) {
  if (!out) return E_POINTER;
  const KnownState* state = State();
  if (!state) return E_FAIL;
  *out = state->read_only;
  return S_OK;
}

// --- Select ---

HRESULT CChromiumElement::get_length(int32_t* out) {
  // Only a select uses the cached option rows; every other element asks the page for its "length"
  // property.
  if (!Is(u"select")) return GetInt("length", out);
  if (!out) return E_POINTER;
  if (!LoadOptions()) return E_FAIL;
  *out = static_cast<int32_t>(options_.size());
  return S_OK;
}

HRESULT CChromiumElement::item(int32_t index, ComPtr<IHtmlElement>* out) {
  if (!out) return E_POINTER;
  // Only a select whose option rows are current takes this path. Each row is [handle, tag, value,
  // text].
  if (Is(u"select") && options_in_ != 0 &&
      options_in_ == document_->snapshot()) {
    *out = nullptr;
    // An index outside the rows gives S_FALSE with a null *out; for example, index 3 with three
    // rows.
    if (index < 0 || static_cast<Json::ArrayIndex>(index) >= options_.size()) {
      return S_FALSE;
    }
    const Json::Value& row = options_[static_cast<Json::ArrayIndex>(index)];
    const std::optional<int32_t> handle =
        row.isArray() && row.size() == 4 ? JsonInt(row[0]) : std::nullopt;
    if (!handle || !row[1].isString()) return E_FAIL;
    ComPtr<CChromiumElement> option =
        document_->Wrap(*handle, ToWide(row[1].asString()));
    // The option keeps its value and text with the options stamp, so get_value and get_text need
    // no page call while that snapshot lasts.
    option->option_value_ = JsonText(row[2]);
    option->option_text_ = JsonText(row[3]);
    option->option_in_ = options_in_;
    *out = ComPtr<IHtmlElement>(option.get());
    return S_OK;
  }
  // Otherwise the page's "options" collection for this element answers, for any element.
  return MakeCollection(document_, "options", handle_)->item(index, out);
}

HRESULT CChromiumElement::get_selectedIndex(int32_t* out) {
  return GetInt("selectedIndex", out);
}

HRESULT CChromiumElement::put_selectedIndex(int32_t index) {
  // -1 is accepted; otherwise the index must be below the option count. For example, with three
  // options -1 to 2 pass and 3 gives E_INVALIDARG.
  if (index < -1) return E_INVALIDARG;
  int32_t length = 0;
  if (HRESULT hr = get_length(&length); Failed(hr)) return hr;
  if (index >= length) return E_INVALIDARG;
  Json::Value extra = Args();
  extra.append("selectedIndex");
  extra.append(index);
  return Deferred("set", std::move(extra));
}

// --- Option ---

HRESULT CChromiumElement::get_text(Bstr* out) {
  // out is checked here only to guard the cached path; GetText checks it again.
  if (out && option_in_ != 0 && option_in_ == document_->snapshot()) {
    *out = option_text_;
    return S_OK;
  }
  return GetText("text", out);
}

HRESULT CChromiumElement::get_selected(bool* out) {
  return GetBool("selected", out);
}

HRESULT CChromiumElement::get_index(int32_t* out) {
  return GetInt("index", out);
}

// --- Form ---

HRESULT CChromiumElement::submit() { return Simple("submit"); }

HRESULT CChromiumElement::get_action(Bstr* out) {
  return GetText("action", out);
}

// --- Inline frame ---

HRESULT CChromiumElement::put_width(int32_t pixels) {
  // The number is written as decimal attribute text, so 300 becomes "300".
  return setAttribute(u"width", ToWide(std::to_string(pixels)));
}

HRESULT CChromiumElement::put_height(int32_t pixels) {
  return setAttribute(u"height", ToWide(std::to_string(pixels)));
}

HRESULT CChromiumElement::get_width(Bstr* out) { return GetText("width", out); }

HRESULT CChromiumElement::get_height(Bstr* out) {
  return GetText("height", out);
}

HRESULT CChromiumElement::get_contentWindow(ComPtr<IHtmlWindow>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::shared_ptr<ChromiumTab> tab = document_->tab();
  // A missing tab gives E_FAIL. An element with no frame id, or a frame with no current document,
  // gives S_FALSE with a null *out.
  if (!tab) return E_FAIL;
  const std::string frame_id = document_->FrameIdOf(handle_);
  if (frame_id.empty()) return S_FALSE;
  std::shared_ptr<FrameDocument> frame = tab->DocumentOfFrame(frame_id);
  if (!frame) return S_FALSE;
  *out = ComPtr<IHtmlWindow>(frame->Window().get());
  return S_OK;
}

}  // namespace corvane
