// Reading the service's JSON form of a field list (ParseFieldListJson).

#include <json/json.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "core/text/text_convert.h"
#include "formfill/field_list_cache.h"
#include "formfill/leading_decimal.h"

namespace corvane {
namespace {

// Every byte becomes one character (the texts are expected to be ASCII).
std::u16string WidenBytes(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size());
  for (char c : bytes) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

// True when `value` can be read as a text (asString): null (the empty
// text), strings, numbers and booleans. Arrays and objects cannot.
bool ReadText(const Json::Value& value, std::string* out) {
  if (value.isArray() || value.isObject()) return false;
  *out = value.asString();
  return true;
}

// member of an object read as text; `absent` when the member is missing,
// the empty text when it cannot be read as one.
std::string MemberText(const Json::Value& object, const char* key,
                       const char* absent) {
  const Json::Value* member =
      object.find(key, key + std::char_traits<char>::length(key));
  if (member == nullptr) return absent;
  std::string text;
  return ReadText(*member, &text) ? text : std::string();
}

// The member, or null when absent.
const Json::Value* Member(const Json::Value& object, const char* key) {
  return object.find(key, key + std::char_traits<char>::length(key));
}

// Present and not empty in jsoncpp's sense (null, [] and {} are empty).
bool PresentNotEmpty(const Json::Value* value) {
  return value != nullptr && !value->empty();
}

ParentInfo ReadParentInfo(const Json::Value& value) {
  ParentInfo parent;
  // A parent that is not an object names no element: the record then finds
  // nothing rather than searching the whole page.
  if (!value.isObject()) return parent;
  parent.tag_name = WidenBytes(MemberText(value, "tagName", ""));
  parent.attr_name = WidenBytes(MemberText(value, "attrName", ""));
  parent.attr_value = WidenBytes(MemberText(value, "attrValue", ""));
  return parent;
}

FieldRecord ReadRecord(const Json::Value& item) {
  FieldRecord record;
  record.field_name = WidenBytes(MemberText(item, "fieldName", ""));
  record.type = WidenBytes(MemberText(item, "type", ""));
  record.attr_name = WidenBytes(MemberText(item, "attrName", ""));
  record.attr_value = WidenBytes(MemberText(item, "attrValue", ""));
  const std::string value = MemberText(item, "fieldValue", "");
  if (!value.empty()) record.field_value = Utf8ToWide(value);
  const Json::Value* parent = Member(item, "parentInfo");
  if (parent != nullptr && !parent->isNull()) {
    record.parent = ReadParentInfo(*parent);
  }
  return record;
}

void ReadResult(const Json::Value& result, FieldList* list) {
  if (const Json::Value* inactivate = Member(result, "inactivate");
      PresentNotEmpty(inactivate)) {
    std::string text;
    if (ReadText(*inactivate, &text) &&
        LeadingDecimal(std::string_view(text)) > 0) {
      list->inactive = true;
    }
  }
  // Only a text holds the icon type; a number is ignored.
  if (const Json::Value* icon = Member(result, "iconType");
      PresentNotEmpty(icon) && icon->isString()) {
    list->icon_type = LeadingDecimal(std::string_view(icon->asString()));
  }
  const Json::Value* pos_x = Member(result, "posX");
  const Json::Value* pos_y = Member(result, "posY");
  if (pos_x != nullptr && !pos_x->isNull() && pos_y != nullptr &&
      !pos_y->isNull()) {
    std::string x, y;
    if (ReadText(*pos_x, &x) && ReadText(*pos_y, &y)) {
      list->pos_x = WidenBytes(x);
      list->pos_y = WidenBytes(y);
    }
  }
  list->top_field = WidenBytes(MemberText(result, "topField", "name"));

  std::vector<FieldRecord>& records = list->records.emplace();
  const Json::Value* info = Member(result, "fieldInfo");
  if (info == nullptr || !info->isArray()) return;
  records.reserve(info->size());
  for (const Json::Value& item : *info) {
    // Items that are not objects carry no record.
    if (item.isObject()) records.push_back(ReadRecord(item));
  }
}

}  // namespace

std::unique_ptr<FieldList> ParseFieldListJson(std::string_view text,
                                              uint32_t now_ticks) {
  auto list = std::make_unique<FieldList>();
  list->load_time = now_ticks;
  if (text.empty()) return list;

  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string errors;
  std::istringstream stream{std::string(text)};
  try {
    if (!Json::parseFromStream(builder, stream, &root, &errors)) return list;
    if (!root.isObject()) return list;
    const Json::Value* result = Member(root, "result");
    if (result == nullptr || result->empty() || !result->isObject()) {
      return list;
    }
    ReadResult(*result, list.get());
  } catch (const std::exception&) {
    // The reader's own limits (nesting depth); read as a reply without
    // "result".
    auto defaults = std::make_unique<FieldList>();
    defaults->load_time = now_ticks;
    return defaults;
  }
  return list;
}

}  // namespace corvane
