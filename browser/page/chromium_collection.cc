#include "browser/page/chromium_collection.h"

#include <limits>

#include "browser/devtools/json_read.h"
#include "browser/page/chromium_element.h"
#include "core/text/text_convert.h"

namespace corvane {

CChromiumCollection::CChromiumCollection(
    std::shared_ptr<FrameDocument> document, Json::Value spec,
    std::vector<ComPtr<IHtmlElement>> keep)
    : document_(std::move(document)),
      spec_(std::move(spec)),
      keep_(std::move(keep)) {}

ComPtr<CChromiumCollection> MakeCollection(
    const std::shared_ptr<FrameDocument>& document, const char* kind,
    int32_t handle) {
  Json::Value spec(Json::objectValue);
  spec["k"] = kind;
  if (handle != 0) spec["h"] = handle;
  return MakeComObject<CChromiumCollection>(document, std::move(spec));
}

HRESULT CChromiumCollection::get_length(int32_t* out) {
  if (!out) return E_POINTER;
  Json::Value args(Json::arrayValue);
  args.append(spec_);
  std::optional<Json::Value> length = document_->Run("length", args);
  const std::optional<int32_t> count = length ? JsonInt(*length) : std::nullopt;
  if (!count) return E_FAIL;
  *out = *count;
  return S_OK;
}

HRESULT CChromiumCollection::item(int32_t index, ComPtr<IHtmlElement>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (index < 0) return S_FALSE;
  Json::Value args(Json::arrayValue);
  args.append(spec_);
  args.append(index);
  std::optional<Json::Value> ref = document_->Run("item", args);
  if (!ref) return E_FAIL;
  *out = ComPtr<IHtmlElement>(document_->Wrap(*ref).get());
  return *out ? S_OK : S_FALSE;
}

HRESULT CChromiumCollection::itemByName(std::u16string_view name,
                                        ComPtr<IUnknown>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Json::Value args(Json::arrayValue);
  args.append(spec_);
  args.append(ToUtf8(name));
  std::optional<Json::Value> refs = document_->Run("byName", args);
  if (!refs || !refs->isArray()) return E_FAIL;
  std::vector<ComPtr<IHtmlElement>> matches;
  Json::Value handles(Json::arrayValue);
  for (const Json::Value& ref : *refs) {
    ComPtr<CChromiumElement> element = document_->Wrap(ref);
    if (!element) continue;
    handles.append(element->handle());
    matches.push_back(ComPtr<IHtmlElement>(element.get()));
  }
  if (matches.empty()) return S_FALSE;
  if (matches.size() == 1) {
    *out = ComPtr<IUnknown>(static_cast<IUnknown*>(matches[0].get()));
    return S_OK;
  }
  Json::Value spec(Json::objectValue);
  spec["k"] = "fixed";
  spec["hs"] = std::move(handles);
  auto collection = MakeComObject<CChromiumCollection>(
      document_, std::move(spec), std::move(matches));
  *out = ComPtr<IUnknown>(collection->GetUnknown());
  return S_OK;
}

HRESULT CChromiumCollection::ReadSummaries(
    const std::vector<std::u16string>& extra_attrs,
    std::vector<ElementSummary>* out) {
  if (!out) return E_POINTER;
  Json::Value extra(Json::arrayValue);
  for (const std::u16string& name : extra_attrs) extra.append(ToUtf8(name));
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const std::string key =
      Json::writeString(writer, spec_) + Json::writeString(writer, extra);
  FrameDocument::SummaryCache& cache = document_->summary_cache();
  Json::Value args(Json::arrayValue);
  args.append(spec_);
  args.append(std::move(extra));
  args.append(Json::Int64(cache.key == key ? cache.generation : -1));
  std::optional<Json::Value> reply = document_->Run("summaries", args);
  if (!reply || !reply->isObject()) return E_FAIL;
  const uint64_t snapshot = document_->BeginSnapshot();
  const bool whole_document = JsonString(JsonField(spec_, "k")) == "all";
  if (JsonBool(JsonField(*reply, "same")) == true && cache.key == key) {
    cache.whole_document_in = whole_document ? snapshot : 0;
    *out = cache.rows;
    for (const ElementSummary& summary : cache.rows) {
      static_cast<CChromiumElement*>(summary.element.get())
          ->NoteType(summary.type, snapshot);
    }
    return S_OK;
  }
  // The page's rows, flat (see summaryRows in page_world.js): handle step,
  // tag index, type index, id, class name, name, extra attributes.
  const Json::Value& tags = JsonField(*reply, "tags");
  const Json::Value& types = JsonField(*reply, "types");
  const Json::Value& rows = JsonField(*reply, "rows");
  const Json::ArrayIndex width = 6 + extra_attrs.size();
  if (!tags.isArray() || !types.isArray() || !rows.isArray() ||
      rows.size() % width != 0) {
    return E_FAIL;
  }
  std::vector<std::u16string> tag_names;
  tag_names.reserve(tags.size());
  for (const Json::Value& tag : tags) {
    if (!tag.isString()) return E_FAIL;
    tag_names.push_back(ToWide(tag.asString()));
  }
  std::vector<Bstr> type_names;
  type_names.reserve(types.size());
  for (const Json::Value& type : types) type_names.push_back(JsonText(type));
  out->clear();
  out->reserve(rows.size() / width);
  int64_t handle = 0;
  for (Json::ArrayIndex at = 0; at < rows.size(); at += width) {
    if (!rows[at].isInt() || !rows[at + 1].isUInt() || !rows[at + 2].isUInt()) {
      return E_FAIL;
    }
    handle += rows[at].asInt();
    if (handle < 1 || handle > std::numeric_limits<int32_t>::max()) {
      return E_FAIL;
    }
    const Json::ArrayIndex tag = rows[at + 1].asUInt();
    const Json::ArrayIndex type = rows[at + 2].asUInt();
    if (tag >= tag_names.size() || type >= type_names.size()) return E_FAIL;
    ComPtr<CChromiumElement> element =
        document_->Wrap(static_cast<int32_t>(handle), tag_names[tag]);
    ElementSummary summary;
    summary.tag_name = Bstr(tag_names[tag]);
    summary.element = ComPtr<IHtmlElement>(element.get());
    summary.type = type_names[type];
    summary.id = Bstr(JsonText(rows[at + 3]).str());
    summary.class_name = Bstr(JsonText(rows[at + 4]).str());
    summary.name = JsonText(rows[at + 5]);
    summary.extra.reserve(extra_attrs.size());
    for (Json::ArrayIndex i = 0; i < extra_attrs.size(); ++i) {
      summary.extra.push_back(JsonText(rows[at + 6 + i]));
    }
    element->NoteType(summary.type, snapshot);
    out->push_back(std::move(summary));
  }
  cache.key = key;
  // A generation that is not a number keeps nothing: -1 matches none.
  cache.generation = JsonInt64(JsonField(*reply, "g")).value_or(-1);
  cache.rows = *out;
  cache.whole_document_in = whole_document ? snapshot : 0;
  return S_OK;
}

}  // namespace corvane
