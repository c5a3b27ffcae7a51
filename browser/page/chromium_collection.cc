/*
 * Implements a collection as a JSON spec that each member passes first to the page script through
 * FrameDocument::Run, so every answer comes from the page again. Summary reads go through the
 * document's summary cache: the cached generation is sent when the request key matches, and a
 * one-value reply reuses the cached rows. A full reply is parsed from a flat array of tag names,
 * type names and delta-coded rows, and it replaces the cache. Each row's type is noted on its
 * element for the current snapshot.
 */
#include "browser/page/chromium_collection.h"

#include <limits>

#include "browser/devtools/flat_json.h"
#include "browser/devtools/json_read.h"
#include "browser/page/chromium_element.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// A text of the page's rows; a null text for anything else (0 stands for
// a missing text).
Bstr TextOf(const FlatJsonValue& value) {
  return value.is_text() ? Bstr(ToWide(value.text)) : Bstr::Null();
}

}  // namespace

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
  // Handle 0 means a document collection, so no h field is sent.
  if (handle != 0) spec["h"] = handle;
  return MakeComObject<CChromiumCollection>(document, std::move(spec));
}

HRESULT CChromiumCollection::get_length(int32_t* out) {
  if (!out) return E_POINTER;
  Json::Value args(Json::arrayValue);
  args.append(spec_);
  std::optional<Json::Value> length = document_->Run("length", args);
  // A missing reply, or a length that is not an integer, fails the call.
  const std::optional<int32_t> count = length ? JsonInt(*length) : std::nullopt;
  if (!count) return E_FAIL;
  *out = *count;
  return S_OK;
}

HRESULT CChromiumCollection::item(int32_t index, ComPtr<IHtmlElement>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A negative index answers S_FALSE without asking the page.
  if (index < 0) return S_FALSE;
  Json::Value args(Json::arrayValue);
  args.append(spec_);
  args.append(index);
  std::optional<Json::Value> ref = document_->Run("item", args);
  if (!ref) return E_FAIL;
  *out = ComPtr<IHtmlElement>(document_->Wrap(*ref).get());
  // When there is no element at the index, the reference wraps to null and the call answers
  // S_FALSE.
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
    // References that wrap to no element are skipped.
    if (!element) continue;
    handles.append(element->handle());
    matches.push_back(ComPtr<IHtmlElement>(element.get()));
  }
  if (matches.empty()) return S_FALSE;
  // One match is returned as the element itself. Several, such as two inputs that share the name,
  // become a fixed collection of their handles that also keeps the element objects.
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
  return Read(extra_attrs, {}, out);
}

HRESULT CChromiumCollection::ReadSummariesFor(
    const std::vector<std::u16string>& extra_attrs,
    const std::vector<std::u16string>& wanted,
    std::vector<ElementSummary>* out) {
  for (const std::u16string& text : wanted) {
    // An empty wanted text is refused before the page is asked.
    if (text.empty()) return E_INVALIDARG;
  }
  return Read(extra_attrs, wanted, out);
}

HRESULT CChromiumCollection::Read(
    const std::vector<std::u16string>& extra_attrs,
    const std::vector<std::u16string>& wanted,
    std::vector<ElementSummary>* out) {
  if (!out) return E_POINTER;
  Json::Value extra(Json::arrayValue);
  for (const std::u16string& name : extra_attrs) extra.append(ToUtf8(name));
  Json::Value texts(Json::arrayValue);
  for (const std::u16string& text : wanted) texts.append(ToUtf8(text));
  // The key covers the spec, the extra attributes and the texts, so reading the same collection
  // with other attributes misses the cache.
  const std::string key =
      CompactJson(spec_) + CompactJson(extra) + CompactJson(texts);
  FrameDocument::SummaryCache& cache = document_->summary_cache();
  Json::Value args(Json::arrayValue);
  args.append(spec_);
  args.append(std::move(extra));
  // The cached generation is offered only for a matching key; -1 asks for full rows.
  args.append(Json::Int64(cache.key == key ? cache.generation : -1));
  args.append(std::move(texts));
  std::optional<Json::Value> reply = document_->Run("summaries", args);
  const std::optional<std::string> text =
      reply ? JsonString(*reply) : std::nullopt;
  std::optional<std::vector<FlatJsonValue>> flat =
      text ? ParseFlatJsonArray(*text) : std::nullopt;
  // The reply is a JSON string holding a flat array; an unreadable or empty one fails.
  if (!flat || flat->empty()) return E_FAIL;
  const std::vector<FlatJsonValue>& values = *flat;
  // A generation that is not a number keeps nothing: -1 matches none.
  const int64_t generation =
      values[0].Integer(0, std::numeric_limits<int64_t>::max()).value_or(-1);
  const uint64_t snapshot = document_->BeginSnapshot();
  // Only an unnarrowed read of the document holds every element.
  const bool whole_document =
      wanted.empty() && JsonString(JsonField(spec_, "k")) == "all";
  if (values.size() == 1) {
    // The page's shape is the one the cached rows were read in.
    if (cache.key != key || generation < 0 || generation != cache.generation) {
      return E_FAIL;
    }
    cache.whole_document_in = whole_document ? snapshot : 0;
    *out = cache.rows;
    // Reused rows note their types again under the new snapshot, so get_type can answer from them.
    for (const ElementSummary& summary : cache.rows) {
      static_cast<CChromiumElement*>(summary.element.get())
          ->NoteType(summary.type, snapshot);
    }
    return S_OK;
  }
  // The tag names, the control types (the first is none), then the rows
  // (see summaries in page_world.js): handle step, tag index, type index,
  // id, class name, name, extra attributes.
  size_t at = 1;
  // Reads the count at `at`, steps past it, and refuses a count larger than the values left; with
  // 10 values, a count read at index 1 may be at most 8.
  const auto count = [&]() -> std::optional<size_t> {
    if (at >= values.size()) return std::nullopt;
    const std::optional<long long> n =
        values[at++].Integer(0, static_cast<long long>(values.size()));
    if (!n || static_cast<size_t>(*n) > values.size() - at) {
      return std::nullopt;
    }
    return static_cast<size_t>(*n);
  };
  const std::optional<size_t> tag_count = count();
  if (!tag_count) return E_FAIL;
  std::vector<std::u16string> tag_names;
  tag_names.reserve(*tag_count);
  for (size_t i = 0; i < *tag_count; ++i, ++at) {
    // Tag names must be texts; any other value fails the read.
    if (!values[at].is_text()) return E_FAIL;
    tag_names.push_back(ToWide(values[at].text));
  }
  const std::optional<size_t> type_count = count();
  if (!type_count) return E_FAIL;
  std::vector<Bstr> type_names;
  type_names.reserve(*type_count);
  for (size_t i = 0; i < *type_count; ++i, ++at) {
    type_names.push_back(TextOf(values[at]));
  }
  // Each row has six fixed values plus one per extra attribute, so two extras make rows of 8
  // values, and the rest of the array must be a multiple of 8.
  const size_t width = 6 + extra_attrs.size();
  if ((values.size() - at) % width != 0) return E_FAIL;
  out->clear();
  out->reserve((values.size() - at) / width);
  int64_t handle = 0;
  for (; at < values.size(); at += width) {
    const std::optional<long long> step =
        values[at].Integer(-std::numeric_limits<int32_t>::max(),
                           std::numeric_limits<int32_t>::max());
    // An index outside its table fails; an empty tag table makes the upper bound -1, so any row
    // fails.
    const std::optional<long long> tag =
        values[at + 1].Integer(0, static_cast<long long>(tag_names.size()) - 1);
    const std::optional<long long> type = values[at + 2].Integer(
        0, static_cast<long long>(type_names.size()) - 1);
    if (!step || !tag || !type) return E_FAIL;
    // Handles are sent as steps from the previous one: steps 5, 1 and 3 give handles 5, 6 and 9,
    // and each handle must stay between 1 and the int32 maximum.
    handle += *step;
    if (handle < 1 || handle > std::numeric_limits<int32_t>::max()) {
      return E_FAIL;
    }
    ComPtr<CChromiumElement> element =
        document_->Wrap(static_cast<int32_t>(handle), tag_names[*tag]);
    ElementSummary summary;
    summary.tag_name = Bstr(tag_names[*tag]);
    summary.element = ComPtr<IHtmlElement>(element.get());
    summary.type = type_names[*type];
    summary.id = Bstr(TextOf(values[at + 3]).str());
    summary.class_name = Bstr(TextOf(values[at + 4]).str());
    summary.name = TextOf(values[at + 5]);
    summary.extra.reserve(extra_attrs.size());
    for (size_t i = 0; i < extra_attrs.size(); ++i) {
      summary.extra.push_back(TextOf(values[at + 6 + i]));
    }
    element->NoteType(summary.type, snapshot);
    out->push_back(std::move(summary));
  }
  // The cache is replaced only after every row has parsed, so a failed read leaves the earlier
  // rows cached.
  cache.key = key;
  cache.generation = generation;
  cache.rows = *out;
  // whole_document_in records the snapshot in which a read of every element was made, and is 0
  // when the read was narrowed or partial.
  cache.whole_document_in = whole_document ? snapshot : 0;
  return S_OK;
}

}  // namespace corvane
