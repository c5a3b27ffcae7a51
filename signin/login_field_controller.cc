#include "signin/login_field_controller.h"

#include <vector>

#include "core/address/site_key.h"
#include "core/text/text_case.h"
#include "signin/site_table_data.h"

namespace corvane {
namespace {

bool IsInputTag(std::u16string_view tag) {
  return tag == u"INPUT" || AsciiLower(tag) == u"input";
}

// The predicates' facts of one summary; only inputs get their texts read.
InputFacts FactsOf(const ElementSummary& summary) {
  InputFacts facts;
  facts.is_input =
      IsInputTag(summary.tag_name.view()) && !summary.type.is_null();
  if (!facts.is_input) return facts;
  facts.type = AsciiLower(summary.type.view());
  facts.id = UnicodeLower(summary.id.view());
  facts.name = UnicodeLower(summary.name.view());
  return facts;
}

// The facts of one element; nothing when a text cannot be read.
std::optional<InputFacts> FactsOf(IHtmlElement* element) {
  if (element == nullptr) return std::nullopt;
  ComPtr<IHtmlElement> keep(element);
  ComPtr<IHtmlInputElement> input = keep.As<IHtmlInputElement>();
  Bstr tag, type, name, id;
  if (!input || Failed(element->get_tagName(&tag)) ||
      Failed(input->get_type(&type)) || Failed(input->get_name(&name)) ||
      Failed(element->get_id(&id))) {
    return std::nullopt;
  }
  InputFacts facts;
  facts.is_input = IsInputTag(tag.view());
  facts.type = AsciiLower(type.view());
  facts.id = UnicodeLower(id.view());
  facts.name = UnicodeLower(name.view());
  return facts;
}

// The tag name, lowercased, equals `lowered`. Tag names are ASCII but for
// the rare exotic one, which takes the full lowering.
bool LoweredEquals(std::u16string_view tag_name, std::u16string_view lowered) {
  if (tag_name.size() != lowered.size()) {
    return UnicodeLower(tag_name) == lowered;
  }
  for (size_t i = 0; i < tag_name.size(); ++i) {
    char16_t c = tag_name[i];
    if (c >= 0x80) return UnicodeLower(tag_name) == lowered;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != lowered[i]) return false;
  }
  return true;
}

bool Allowed(const ComPtr<IHtmlElement>& restriction,
             const ComPtr<IHtmlElement>& element) {
  return !restriction || IsSameObject(restriction, element);
}

// The elements of a collection with their texts; false when it cannot be
// read.
bool ReadAll(const ComPtr<IHtmlElementCollection>& collection,
             std::vector<ElementSummary>* out) {
  return collection && Succeeded(collection->ReadSummaries({}, out));
}

}  // namespace

int LoginFieldController::MatchPage(IHtmlDocument* document) {
  if (document == nullptr) return 0;
  Bstr url;
  if (Failed(document->get_URL(&url))) return 0;
  page_document_ = ComPtr<IHtmlDocument>(document);
  std::u16string lowered = LowerVeyAddress(url.view());
  if (lowered == last_url_) return 1;
  last_url_ = std::move(lowered);

  if (std::optional<VeySiteKeys> keys = FindVeySiteKeysLowered(last_url_)) {
    for (const std::u16string& key : keys->lookup) {
      if (key.empty()) continue;
      if (const SiteEntry* row = table_.Find(key)) {
        entry_ = row;
        matched_ = true;
        matched_key_ = row->url_key;
        return 1;
      }
    }
    entry_ = nullptr;
    matched_ = false;
    matched_key_ = keys->fallback_key();
    return 1;
  }
  const std::u16string_view fallback = FallbackDomain();
  if (last_url_.find(fallback) != std::u16string::npos) {
    matched_ = true;
    matched_key_ = std::u16string(fallback);
    entry_ = table_.Find(fallback);
    return 1;
  }
  matched_ = false;
  return 1;
}

bool LoginFieldController::FindLoginFields(IHtmlDocument* document,
                                           IHtmlElement* id_restrict,
                                           IHtmlElement* pw_restrict) {
  id_restrict_ = ComPtr<IHtmlElement>(id_restrict);
  pw_restrict_ = ComPtr<IHtmlElement>(pw_restrict);
  if (!matched_) return false;
  if (entry_ != nullptr && entry_->HasFlag(kSiteFlagSkipFieldSearch)) {
    return true;
  }
  if (document == nullptr) return false;
  // Every container's inputs are a run of the document's inputs in the
  // same order, so when the whole document has no id input followed by a
  // password input, no container has one: the containers need no search.
  // (This keeps a page without a login form to one read of the page.)
  ComPtr<IHtmlElementCollection> all;
  std::vector<ElementSummary> everything;
  const std::vector<ElementSummary>* read = nullptr;
  if (Succeeded(document->get_all(&all)) && ReadAll(all, &everything)) {
    FoundInputs unused;
    if (!FindInputPair(everything, &unused)) return false;
    read = &everything;
  }
  if (entry_ != nullptr) {
    for (const FieldPair& pair : entry_->field_pairs) {
      if (pair.has_area) {
        return SearchContainersOf(document, pair.area.tag, pair.area.id, read);
      }
    }
  }
  for (std::u16string_view tag : kLoginContainerTags) {
    if (SearchContainersOf(document, tag, u"", read)) return true;
  }
  return false;
}

bool LoginFieldController::SearchContainers(IHtmlDocument* document,
                                            std::u16string_view tag,
                                            std::u16string_view id) {
  return SearchContainersOf(document, tag, id, nullptr);
}

bool LoginFieldController::SearchContainersOf(
    IHtmlDocument* document, std::u16string_view tag, std::u16string_view id,
    const std::vector<ElementSummary>* everything) {
  if (document == nullptr) return false;
  std::vector<ElementSummary> candidates;
  ComPtr<IHtmlElementCollection> collection;
  if (tag == u"form") {
    if (Failed(document->get_forms(&collection))) return false;
    if (!ReadAll(collection, &candidates)) return false;
  } else {
    std::vector<ElementSummary> read;
    if (everything == nullptr) {
      if (Failed(document->get_all(&collection))) return false;
      if (!ReadAll(collection, &read)) return false;
      everything = &read;
    }
    for (const ElementSummary& summary : *everything) {
      if (LoweredEquals(summary.tag_name.view(), tag) &&
          (id.empty() || summary.id.view() == id)) {
        candidates.push_back(summary);
      }
    }
  }
  for (const ElementSummary& candidate : candidates) {
    if (candidate.element && ScanContainer(candidate.element.get())) {
      field_document_ = ComPtr<IHtmlDocument>(document);
      return true;
    }
  }
  return false;
}

bool LoginFieldController::ScanContainer(IHtmlElement* container) {
  if (container == nullptr) return false;
  ComPtr<IHtmlElementCollection> descendants;
  std::vector<ElementSummary> elements;
  if (Failed(container->get_all(&descendants)) ||
      !ReadAll(descendants, &elements)) {
    return false;
  }
  FoundInputs found;
  if (!FindInputPair(elements, &found)) return false;
  id_input_ = std::move(found.id_input);
  id_element_ = std::move(found.id_element);
  pw_input_ = std::move(found.pw_input);
  pw_element_ = std::move(found.pw_element);
  return true;
}

bool LoginFieldController::FindInputPair(
    const std::vector<ElementSummary>& elements, FoundInputs* found) const {
  FoundInputs candidate;
  for (const ElementSummary& summary : elements) {
    if (!summary.element) continue;
    const InputFacts facts = FactsOf(summary);
    if (!facts.is_input) continue;
    if (!candidate.id_element) {
      if (!IsIdInput(facts, entry_) ||
          !Allowed(id_restrict_, summary.element)) {
        continue;
      }
      candidate.id_input = summary.element.As<IHtmlInputElement>();
      if (candidate.id_input) candidate.id_element = summary.element;
      continue;
    }
    if (!IsPasswordInput(facts, entry_) ||
        !Allowed(pw_restrict_, summary.element)) {
      continue;
    }
    candidate.pw_input = summary.element.As<IHtmlInputElement>();
    if (!candidate.pw_input) continue;
    candidate.pw_element = summary.element;
    *found = std::move(candidate);
    return true;
  }
  return false;
}

bool LoginFieldController::IsLoginField(IHtmlElement* element) const {
  if (element == nullptr) return false;
  return (id_element_ && IsSameObject(id_element_.get(), element)) ||
         (pw_element_ && IsSameObject(pw_element_.get(), element));
}

bool LoginFieldController::IsIdField(IHtmlElement* element) const {
  const std::optional<InputFacts> facts = FactsOf(element);
  return facts && IsIdInput(*facts, entry_);
}

bool LoginFieldController::IsPasswordField(IHtmlElement* element) const {
  const std::optional<InputFacts> facts = FactsOf(element);
  return facts && IsPasswordInput(*facts, entry_);
}

void LoginFieldController::PrepareFields() {
  if (entry_ == nullptr || matched_key_ != EcommerceSiteKey()) return;
  const ComPtr<IHtmlDocument>& document =
      field_document_ ? field_document_ : page_document_;
  if (!document) return;
  ComPtr<IHtmlElementCollection> all;
  if (Failed(document->get_all(&all)) || !all) return;
  ComPtr<IUnknown> found;
  if (Failed(all->itemByName(kPreparedEmailField, &found)) || !found) return;
  // Several elements of that name or id: the first one.
  ComPtr<IHtmlElement> element = found.As<IHtmlElement>();
  if (!element) {
    ComPtr<IHtmlElementCollection> several = found.As<IHtmlElementCollection>();
    if (!several || Failed(several->item(0, &element))) return;
  }
  if (ComPtr<IHtmlInputElement> input = element.As<IHtmlInputElement>()) {
    input->put_value(EcommerceSampleAddress());
  }
}

}  // namespace corvane
