// Finding the page elements of a field list's records (LocateFields) and
// the field element table of the FormFiller.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/text_case.h"
#include "formfill/form_filler.h"

namespace corvane {
namespace {

// Does the class name, split at each space, hold `wanted` as one part?
// Two spaces in a row give an empty part.
bool HasClassPart(std::u16string_view class_name, std::u16string_view wanted) {
  if (class_name.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t space = class_name.find(u' ', start);
    const std::u16string_view part = class_name.substr(
        start, space == std::u16string_view::npos ? std::u16string_view::npos
                                                  : space - start);
    if (part == wanted) return true;
    if (space == std::u16string_view::npos) return false;
    start = space + 1;
  }
}

bool IsIdOrName(std::u16string_view attr_name) {
  return attr_name == u"id" || attr_name == u"name";
}

// The elements the collection's item by name answers: one element, or the
// elements of the collection it returns, in order.
std::vector<ComPtr<IHtmlElement>> ItemsByName(IHtmlElementCollection* scope,
                                              std::u16string_view name) {
  std::vector<ComPtr<IHtmlElement>> found;
  ComPtr<IUnknown> answer;
  if (Failed(scope->itemByName(name, &answer)) || !answer) return found;
  if (ComPtr<IHtmlElement> element = answer.As<IHtmlElement>()) {
    found.push_back(element);
    return found;
  }
  ComPtr<IHtmlElementCollection> many = answer.As<IHtmlElementCollection>();
  if (!many) return found;
  int32_t length = 0;
  if (Failed(many->get_length(&length))) return found;
  for (int32_t i = 0; i < length; ++i) {
    ComPtr<IHtmlElement> element;
    if (Succeeded(many->item(i, &element)) && element) {
      found.push_back(element);
    }
  }
  return found;
}

// The elements of one scope (a collection), read in bulk once (the
// collection's ReadSummariesFor the texts searched for, so a page over a
// wire sends only the rows that may match) and then matched against the
// records' attributes: "id" and "name" as the collection's item by name
// answers (id or name attribute equal to the text), "class" by class part,
// any other attribute name by its getAttribute text. Lives for one
// LocateFields run.
class ScopeReader {
 public:
  // attr_names: the other attribute names that will be asked for; values:
  // the texts that will be (the empty text is left out: it narrows
  // nothing; a name or text asked for later reads again).
  ScopeReader(IHtmlElementCollection* scope,
              std::vector<std::u16string> attr_names,
              std::vector<std::u16string> values)
      : scope_(scope),
        attr_names_(std::move(attr_names)),
        values_(std::move(values)) {
    values_.erase(std::remove(values_.begin(), values_.end(), u""),
                  values_.end());
  }

  // The matching elements in index order.
  std::vector<ComPtr<IHtmlElement>> Matches(std::u16string_view attr_name,
                                            std::u16string_view attr_value) {
    // For the empty text the summary cannot tell a missing id from an
    // empty one, so the collection is asked.
    if (IsIdOrName(attr_name) && attr_value.empty()) {
      return ItemsByName(scope_.get(), attr_value);
    }
    std::vector<ComPtr<IHtmlElement>> found;
    const bool by_name = IsIdOrName(attr_name);
    const bool by_class = attr_name == u"class";
    size_t extra = 0;
    if (!by_class && !by_name) {
      while (extra < attr_names_.size() && attr_names_[extra] != attr_name) {
        ++extra;
      }
      if (extra == attr_names_.size()) {
        attr_names_.emplace_back(attr_name);
        loaded_ = false;
      }
    }
    if (attr_value.empty()) {
      // Only a class can match the empty text (an empty part): no search
      // narrows the read for it.
      if (!all_rows_) loaded_ = false;
      all_rows_ = true;
    } else if (std::find(values_.begin(), values_.end(), attr_value) ==
               values_.end()) {
      values_.emplace_back(attr_value);
      if (!all_rows_) loaded_ = false;
    }
    if (!Load()) return found;
    for (const ElementSummary& summary : summaries_) {
      if (!summary.element) continue;
      bool match = false;
      if (by_name) {
        // What the collection's item by name answers: the elements whose
        // id or name attribute equals the text, in order.
        match = summary.id.view() == attr_value ||
                (!summary.name.is_null() && summary.name.view() == attr_value);
      } else if (by_class) {
        match = HasClassPart(summary.class_name.view(), attr_value);
      } else {
        match = extra < summary.extra.size() &&
                !summary.extra[extra].is_null() &&
                summary.extra[extra].view() == attr_value;
      }
      if (match) found.push_back(summary.element);
    }
    return found;
  }

 private:
  bool Load() {
    if (loaded_) return true;
    const HRESULT hr =
        all_rows_ || values_.empty()
            ? scope_->ReadSummaries(attr_names_, &summaries_)
            : scope_->ReadSummariesFor(attr_names_, values_, &summaries_);
    if (Failed(hr)) return false;
    loaded_ = true;
    return true;
  }

  ComPtr<IHtmlElementCollection> scope_;
  std::vector<std::u16string> attr_names_;
  std::vector<std::u16string> values_;  // none empty
  bool all_rows_ = false;
  bool loaded_ = false;
  std::vector<ElementSummary> summaries_;
};

// The texts that list's records and parents look for, once each.
std::vector<std::u16string> SearchedValues(const FieldList& list) {
  std::vector<std::u16string> values;
  auto add = [&values](const std::u16string& value) {
    if (std::find(values.begin(), values.end(), value) == values.end()) {
      values.push_back(value);
    }
  };
  for (const FieldRecord& record : *list.records) {
    add(record.attr_value);
    if (record.parent) add(record.parent->attr_value);
  }
  return values;
}

// The other attribute names (not id, name or class) that list's records
// and parents ask for, once each.
std::vector<std::u16string> OtherAttributeNames(const FieldList& list) {
  std::vector<std::u16string> names;
  auto add = [&names](const std::u16string& name) {
    if (IsIdOrName(name) || name == u"class") return;
    for (const std::u16string& known : names) {
      if (known == name) return;
    }
    names.push_back(name);
  };
  for (const FieldRecord& record : *list.records) {
    add(record.attr_name);
    if (record.parent) add(record.parent->attr_name);
  }
  return names;
}

bool TagIs(IHtmlElement* element, std::u16string_view lower_tag) {
  Bstr tag;
  if (Failed(element->get_tagName(&tag))) return false;
  return AsciiLower(tag.view()) == lower_tag;
}

// The descendants of the first element of scope that has the parent's tag
// name and matches its attribute; null when there is none.
ComPtr<IHtmlElementCollection> FindParentScope(ScopeReader& scope,
                                               const ParentInfo& parent) {
  for (const ComPtr<IHtmlElement>& candidate :
       scope.Matches(parent.attr_name, parent.attr_value)) {
    if (!TagIs(candidate.get(), parent.tag_name)) continue;
    ComPtr<IHtmlElementCollection> descendants;
    if (Failed(candidate->get_all(&descendants)) || !descendants) {
      return nullptr;
    }
    return descendants;
  }
  return nullptr;
}

}  // namespace

bool IsElementOfKind(IHtmlElement* element, std::u16string_view type) {
  if (element == nullptr) return false;
  ComPtr<IHtmlElement> keep(element);
  if (type == u"cselect" || type == u"ccheckbox") return true;
  if (type == u"select")
    return static_cast<bool>(keep.As<IHtmlSelectElement>());
  const bool text_too = type == u"email" || type == u"number" || type == u"tel";
  const bool exact_only = type == u"text" || type == u"hidden" ||
                          type == u"radio" || type == u"password" ||
                          type == u"checkbox";
  if (!text_too && !exact_only) return false;
  ComPtr<IHtmlInputElement> input = keep.As<IHtmlInputElement>();
  if (!input) return false;
  Bstr input_type;
  if (Failed(input->get_type(&input_type)) || input_type.is_null()) {
    return false;
  }
  return input_type.view() == type ||
         (text_too && input_type.view() == u"text");
}

void FormFiller::Register(const FieldRecord& record, IHtmlElement* element) {
  auto it = fields_.find(record.field_name);
  if (it == fields_.end()) {
    it = fields_.emplace(record.field_name, FieldEntry{record, {}}).first;
  }
  it->second.elements.emplace_back(element);
}

void FormFiller::LocateFields(IHtmlElementCollection* all,
                              const FieldList& list) {
  if (all == nullptr || !list.records) return;
  ScopeReader page(all, OtherAttributeNames(list), SearchedValues(list));
  for (const FieldRecord& record : *list.records) {
    std::optional<ScopeReader> parent_scope;
    if (record.parent) {
      ComPtr<IHtmlElementCollection> descendants =
          FindParentScope(page, *record.parent);
      if (!descendants) continue;
      parent_scope.emplace(descendants.get(), std::vector<std::u16string>(),
                           std::vector<std::u16string>{record.attr_value});
    }
    ScopeReader& scope = parent_scope ? *parent_scope : page;
    for (const ComPtr<IHtmlElement>& element :
         scope.Matches(record.attr_name, record.attr_value)) {
      if (IsElementOfKind(element.get(), record.type)) {
        Register(record, element.get());
      }
    }
  }
}

bool FormFiller::HasField(std::u16string_view field_name) const {
  return fields_.find(field_name) != fields_.end();
}

const FieldEntry* FormFiller::FindField(std::u16string_view field_name) const {
  auto it = fields_.find(field_name);
  return it == fields_.end() ? nullptr : &it->second;
}

ComPtr<IHtmlElement> FormFiller::FirstElement(
    std::u16string_view field_name) const {
  const FieldEntry* entry = FindField(field_name);
  if (entry == nullptr || entry->elements.empty()) return nullptr;
  return entry->elements.front();
}

}  // namespace corvane
