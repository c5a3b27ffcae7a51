// The field list of a site: which page elements are the form's fields, how
// each is recognised, and where the start button goes.
//
// Field lists are made by ParseFieldListJson (the service's JSON form) or
// ParseChannelFieldLine (a channel line's one-field form), owned by the
// process-wide field list cache, and replaced, never changed in place.
#ifndef FORMFILL_FIELD_LIST_H_
#define FORMFILL_FIELD_LIST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Restricts the search for a field's element to the descendants of the
// element this names.
struct ParentInfo {
  std::u16string tag_name;  // lower-case tag name
  std::u16string attr_name;
  std::u16string attr_value;
};

struct FieldRecord {
  std::u16string field_name;   // "name", "zip", "mobile1", ...
  std::u16string type;         // kind of element accepted
  std::u16string attr_name;    // "id", "name", "class" or another attribute
  std::u16string attr_value;   // the value attr_name must have
  std::u16string field_value;  // fixed value for fields filled with one
  std::optional<ParentInfo> parent;
};

struct FieldList {
  // The form's fields in service order; nullopt ("no list") when the source
  // text was empty or had no "result".
  std::optional<std::vector<FieldRecord>> records;
  bool inactive = false;     // the site wants no start button
  uint32_t load_time = 0;    // tick count at creation (60-second expiry)
  int32_t icon_type = 1;     // start button style
  std::u16string pos_x;      // written to the start button's style top
  std::u16string pos_y;      // written to the start button's style left
  std::u16string top_field;  // fieldName beside which the button goes
};

}  // namespace corvane

#endif  // FORMFILL_FIELD_LIST_H_
