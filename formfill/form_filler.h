// FormFiller: what the form-fill add-on knows of one page's form, and the
// operations that work on it: placing the start button (PlaceStartButton),
// finding the page elements of the site's field list (LocateFields), and
// writing the user's data into them with the events a user's typing would
// cause (FillUserValue and the fills below it).
//
// Owned by the page's document handler, created and destroyed with it; it
// holds references to the document and to the elements it found. Used only
// on the tab's thread. Filling pumps the tab's loop after every step, so
// page scripts and document events run in between; the owner keeps the
// start button placement out while a fill runs (the placement would
// rebuild the field element table), and the filler itself works on copies
// of the table entries it fills.
#ifndef FORMFILL_FORM_FILLER_H_
#define FORMFILL_FORM_FILLER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/com/unknown.h"
#include "core/net/service_context.h"
#include "formfill/field_list.h"
#include "formfill/field_list_cache.h"
#include "platform/api/message_loop.h"
#include "platform/api/page/page.h"

namespace corvane {

// The site whose text inputs also get key events when filled.
inline constexpr char16_t kKeyEventSiteCode[] = u"AA00000027";

// The user-data keys, in the order they are read and filled.
inline constexpr const char16_t* kUserDataKeys[] = {
    u"name",        u"phone_no", u"zip",    u"addr",
    u"addr_detail", u"birth",    u"gender", u"email"};
// The field filled (with the empty value) after the user data.
inline constexpr char16_t kAgreeField[] = u"agree";

// The user information map: user-data key -> plain value.
using UserInfoMap = std::map<std::u16string, std::u16string>;

// The page elements found for one fieldName: a copy of the record that
// first registered the name (its type and fieldValue are what the filler
// uses) and the elements in registration order.
struct FieldEntry {
  FieldRecord record;
  std::vector<ComPtr<IHtmlElement>> elements;
};

// Whether element is of the kind a field record's type accepts:
//   "text": inputs of type "text";
//   "email", "number", "tel": inputs of that type and of type "text";
//   "hidden", "radio", "password", "checkbox": inputs of that type;
//   "select": select elements; "cselect", "ccheckbox": any element;
//   any other type (also ""): none.
bool IsElementOfKind(IHtmlElement* element, std::u16string_view type);

class FormFiller {
 public:
  // All three must outlive the filler.
  FormFiller(const ServiceContext& service, FieldListCache& field_lists,
             MessageLoop& loop);
  ~FormFiller();
  FormFiller(const FormFiller&) = delete;
  FormFiller& operator=(const FormFiller&) = delete;

  // The siteCode of the page's adopted catalogue entry (set by the
  // document handler after a successful placement).
  const std::u16string& site_code() const { return site_code_; }
  void set_site_code(std::u16string site_code) {
    site_code_ = std::move(site_code);
  }
  // The document of the last placement; null before the first one.
  IHtmlDocument* document() const { return document_.get(); }

  // Places the start button of the catalogue entry (site_code,
  // service_type) on document, once: 1 when the page is served by this
  // entry (button inserted, or already there, or no button wanted by
  // iconType 0), 0 otherwise. Rebuilds the field element table unless the
  // field list is inactive or has no list of records. Idempotent: a
  // document that holds an element with id "kyx_start_button" gets no
  // second one (it is only moved by posX/posY).
  int PlaceStartButton(IHtmlDocument* document, std::u16string_view site_code,
                       int32_t service_type);

  // Registers the elements of every record of list, found in the
  // all-elements collection `all`, under the records' fieldNames. Adds to
  // the table; ClearFields first to rebuild it.
  void LocateFields(IHtmlElementCollection* all, const FieldList& list);
  // Empties the field element table and releases its elements.
  void ClearFields() { fields_.clear(); }

  // Table lookups.
  bool HasField(std::u16string_view field_name) const;
  // Null when the name has no entry.
  const FieldEntry* FindField(std::u16string_view field_name) const;
  ComPtr<IHtmlElement> FirstElement(std::u16string_view field_name) const;
  const std::map<std::u16string, FieldEntry, std::less<>>& fields() const {
    return fields_;
  }

  // Fills the user-data value of key into the fields it goes to, with the
  // split rules of phone numbers ("phone_no"), birth dates ("birth"),
  // gender ("gender": the field's own fieldValue) and e-mail ("email"). Any
  // other key fills the field of the same name.
  void FillUserValue(std::u16string_view key, std::u16string_view value);
  // Fills every element of field_name's entry: 1 when the last element
  // handled was filled, 0 otherwise (also without entry or elements).
  int FillField(std::u16string_view field_name, std::u16string_view value);

  // One element each; 1 when filled.
  int FillInput(IHtmlElement* element, std::u16string_view value);
  int FillSelect(IHtmlElement* element, std::u16string_view value);
  int FillCustomList(IHtmlElement* element, std::u16string_view value);

  // Fires the HTML event `name` (bubbling, cancelable) at element through
  // the filler's document.
  void FireHtmlEvent(IHtmlElement* element, std::u16string_view name);
  // Runs everything waiting in the tab's loop.
  void PumpMessages();

 private:
  void Register(const FieldRecord& record, IHtmlElement* element);
  void FillPhone(std::u16string_view value);
  void FillBirth(std::u16string_view value);
  void FillGender(std::u16string_view value);
  void FillEmail(std::u16string_view value);
  // FillField with the entry's own fieldValue, when the entry exists.
  void FillWithOwnValue(std::u16string_view field_name);
  // The markup the start button of list is inserted as; the empty text
  // inserts nothing.
  std::u16string StartButtonMarkupFor(const FieldList& list);

  const ServiceContext& service_;
  FieldListCache& field_lists_;
  MessageLoop& loop_;
  std::u16string site_code_;
  ComPtr<IHtmlDocument> document_;
  std::map<std::u16string, FieldEntry, std::less<>> fields_;
};

// The fill run of the user data: for each user-data key in order that
// user_info holds, and last for "agree" with the empty value, calls
// set_fill_in_progress(true), FillUserValue, set_fill_in_progress(false).
void FillUserInfo(FormFiller& filler, const UserInfoMap& user_info,
                  const std::function<void(bool)>& set_fill_in_progress);

}  // namespace corvane

#endif  // FORMFILL_FORM_FILLER_H_
