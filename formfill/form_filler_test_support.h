// Test fixture for the field list cache, the form filler and the start
// button: a tab on a virtual loop with in-memory pages, an in-memory
// network behind a ServiceContext, a cache of the test's own and a
// FormFiller; listeners that record the events a page sees.
#ifndef FORMFILL_FORM_FILLER_TEST_SUPPORT_H_
#define FORMFILL_FORM_FILLER_TEST_SUPPORT_H_

#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "core/net/service_context.h"
#include "core/text/text_convert.h"
#include "formfill/field_list_cache.h"
#include "formfill/form_filler.h"
#include "gtest/gtest.h"
#include "platform/api/page/page.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/network/memory_network.h"
#include "platform/testing/page/tab_driver.h"

namespace corvane {
namespace formfill_test {

inline constexpr char kServiceHost[] = "http://service.example.test";
inline constexpr char kPartnerHost[] = "https://partner.example.test";

// Records "<id of the target>:<type>" for every event it hears.
class EventLog : public ComClass<EventLog, IDomEventListener> {
 public:
  void HandleEvent(IDomEvent* event) override {
    Bstr type, id;
    event->get_type(&type);
    ComPtr<IEventTarget> target;
    event->get_target(&target);
    if (ComPtr<IHtmlElement> element = target.As<IHtmlElement>()) {
      element->get_id(&id);
    }
    entries.push_back(ToUtf8(id.view()) + ":" + ToUtf8(type.view()));
  }
  // The entries of one element's id, types only.
  std::vector<std::string> Of(const std::string& id) const {
    std::vector<std::string> out;
    for (const std::string& entry : entries) {
      if (entry.rfind(id + ":", 0) == 0)
        out.push_back(entry.substr(id.size() + 1));
    }
    return out;
  }
  std::vector<std::string> entries;
};

// A field record in one line.
inline FieldRecord Rec(std::u16string field_name, std::u16string type,
                       std::u16string attr_name, std::u16string attr_value,
                       std::u16string field_value = u"") {
  FieldRecord record;
  record.field_name = std::move(field_name);
  record.type = std::move(type);
  record.attr_name = std::move(attr_name);
  record.attr_value = std::move(attr_value);
  record.field_value = std::move(field_value);
  return record;
}

inline FieldList ListOf(std::vector<FieldRecord> records) {
  FieldList list;
  list.records = std::move(records);
  return list;
}

class FormFillerTest : public ::testing::Test {
 protected:
  FormFillerTest()
      : loop_(clock_),
        tab_(loop_),
        service_{network_, clock_, kServiceHost, kPartnerHost,
                 "https://update.example.test"},
        filler_(service_, cache_, loop_) {}

  // Loads html as the tab's page and returns its document.
  ComPtr<IHtmlDocument> Load(const std::string& html,
                             DocumentOptions options = {}) {
    static int page_number = 0;
    const std::u16string url =
        u"http://shop.example.test/p" + ToWide(std::to_string(++page_number));
    tab_.AddPage(url, html, options);
    EXPECT_TRUE(tab_.Load(url));
    ComPtr<IHtmlDocument> document;
    tab_.browser()->get_Document(&document);
    return document;
  }

  // Empties the table and locates list's fields on document.
  void Locate(IHtmlDocument* document, const FieldList& list) {
    ComPtr<IHtmlElementCollection> all;
    ASSERT_TRUE(Succeeded(document->get_all(&all)));
    filler_.ClearFields();
    filler_.LocateFields(all.get(), list);
  }

  // Listens on the document, in the capture phase, for the events a fill
  // causes.
  ComPtr<EventLog> Listen(IHtmlDocument* document) {
    auto log = MakeComObject<EventLog>();
    ComPtr<IEventTarget> target =
        ComPtr<IHtmlDocument>(document).As<IEventTarget>();
    for (const char16_t* type : {u"focus", u"blur", u"click", u"change",
                                 u"keydown", u"keypress", u"keyup"}) {
      target->addEventListener(type, log.get(), true);
    }
    return log;
  }

  // The ids of the elements registered under field_name, in order.
  std::vector<std::string> Ids(std::u16string_view field_name) const {
    std::vector<std::string> ids;
    const FieldEntry* entry = filler_.FindField(field_name);
    if (entry == nullptr) return ids;
    for (const ComPtr<IHtmlElement>& element : entry->elements) {
      Bstr id;
      element->get_id(&id);
      ids.push_back(ToUtf8(id.view()));
    }
    return ids;
  }

  static ComPtr<IHtmlElement> ById(IHtmlDocument* document,
                                   std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    document->getElementById(id, &element);
    return element;
  }
  static std::string Value(IHtmlDocument* document, std::u16string_view id) {
    ComPtr<IHtmlElement> element = ById(document, id);
    Bstr value;
    if (auto input = element.As<IHtmlInputElement>()) {
      input->get_value(&value);
    } else if (auto select = element.As<IHtmlSelectElement>()) {
      select->get_value(&value);
    }
    return ToUtf8(value.view());
  }
  static bool Checked(IHtmlDocument* document, std::u16string_view id) {
    bool checked = false;
    ById(document, id).As<IHtmlInputElement>()->get_checked(&checked);
    return checked;
  }

  // The field-list address of site_code as the network sees it.
  std::string FieldListAddress(std::u16string_view site_code) const {
    return ToUtf8(FieldListUrl(service_, site_code));
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_;
  TabDriver tab_;
  MemoryNetwork network_;
  ServiceContext service_;
  FieldListCache cache_;
  FormFiller filler_;
};

}  // namespace formfill_test
}  // namespace corvane

#endif  // FORMFILL_FORM_FILLER_TEST_SUPPORT_H_
