// LoginFieldController: what the sign-in add-on knows about one document —
// which row of the site table its address matches, and where its user-id
// and password inputs are.
//
// Owned by the document's event handler (one controller per document);
// uses the process's SiteTable by reference (the table outlives it) and
// holds references to the inputs it found, released when it goes away.
// Tab thread only.
#ifndef SIGNIN_LOGIN_FIELD_CONTROLLER_H_
#define SIGNIN_LOGIN_FIELD_CONTROLLER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/com/unknown.h"
#include "platform/api/page/page.h"
#include "signin/login_fields.h"
#include "signin/site_entry.h"
#include "signin/site_table.h"

namespace corvane {

// The container tags tried, in order, when a row names no search area.
inline constexpr std::u16string_view kLoginContainerTags[] = {
    u"form", u"fieldset", u"table", u"dl", u"div"};
// The input PrepareFields fills on the e-commerce row's pages.
inline constexpr char16_t kPreparedEmailField[] = u"login-tf-email";

class LoginFieldController {
 public:
  explicit LoginFieldController(const SiteTable& table) : table_(table) {}
  LoginFieldController(const LoginFieldController&) = delete;
  LoginFieldController& operator=(const LoginFieldController&) = delete;

  // Matches the document's address (lowercased) against the table. The
  // same address as last time changes nothing. A pattern match selects
  // the row of group 1, else group 2, else group 4; without a row the page
  // is unmatched and its key is group 4. Without a pattern match an
  // address containing the fallback domain is matched under that domain
  // (with its row, if any); any other address is unmatched and keeps the
  // previous row and key. Returns 0 only when the address cannot be read.
  int MatchPage(IHtmlDocument* document);

  // Looks for the id and password inputs of a matched page. The
  // restrictions (may be null) are kept: when set, only that element may
  // become the id (password) input. A row with kSiteFlagSkipFieldSearch
  // answers true at once; a row whose pair names an area searches that
  // area's containers; otherwise the containers of kLoginContainerTags are
  // tried in order. On success the found inputs and the searched document
  // replace the previous ones; on failure they stay.
  bool FindLoginFields(IHtmlDocument* document, IHtmlElement* id_restrict,
                       IHtmlElement* pw_restrict);

  // Searches the containers of `tag` in document: for "form" every form
  // of the document (id not used); otherwise every element of that
  // lowercased tag name whose id equals `id` (any id when empty), in
  // document order. The first container ScanContainer accepts ends it.
  bool SearchContainers(IHtmlDocument* document, std::u16string_view tag,
                        std::u16string_view id);
  // Walks container's descendant inputs in document order: the first id
  // input (the restricted one, when set), then the first password input
  // after it. True, and the found inputs replaced, when both are there.
  bool ScanContainer(IHtmlElement* container);

  // The element is the found id or password input (same object).
  bool IsLoginField(IHtmlElement* element) const;
  // Both inputs were found.
  bool HasFields() const { return id_input_ && pw_input_; }
  // The predicates of login_fields.h on an element, with this page's row.
  // An element whose type, name or id cannot be read fails them.
  bool IsIdField(IHtmlElement* element) const;
  bool IsPasswordField(IHtmlElement* element) const;

  // On the e-commerce row's pages: gives the input named (or with the id)
  // kPreparedEmailField in the searched document (else the matched one) a
  // sample address. Nothing elsewhere.
  void PrepareFields();

  bool matched() const { return matched_; }
  const SiteEntry* entry() const { return entry_; }
  const std::u16string& matched_key() const { return matched_key_; }
  const std::u16string& last_url() const { return last_url_; }
  int32_t panel_offset_x() const {
    return entry_ ? entry_->panel_offset_x : kUnsetPanelOffset;
  }
  int32_t panel_offset_y() const {
    return entry_ ? entry_->panel_offset_y : kUnsetPanelOffset;
  }
  const ComPtr<IHtmlInputElement>& id_input() const { return id_input_; }
  const ComPtr<IHtmlElement>& id_element() const { return id_element_; }
  const ComPtr<IHtmlInputElement>& pw_input() const { return pw_input_; }
  const ComPtr<IHtmlElement>& pw_element() const { return pw_element_; }
  const ComPtr<IHtmlDocument>& field_document() const {
    return field_document_;
  }

 private:
  struct FoundInputs {
    ComPtr<IHtmlInputElement> id_input;
    ComPtr<IHtmlElement> id_element;
    ComPtr<IHtmlInputElement> pw_input;
    ComPtr<IHtmlElement> pw_element;
  };
  // The scan of ScanContainer over elements read already; *found is set
  // only on success.
  // SearchContainers with the document's elements read already
  // (everything may be null: read them).
  bool SearchContainersOf(IHtmlDocument* document, std::u16string_view tag,
                          std::u16string_view id,
                          const std::vector<ElementSummary>* everything);
  bool FindInputPair(const std::vector<ElementSummary>& elements,
                     FoundInputs* found) const;

  const SiteTable& table_;
  bool matched_ = false;
  const SiteEntry* entry_ = nullptr;  // not owned
  std::u16string last_url_;
  std::u16string matched_key_;
  // The document of the last MatchPage that read an address.
  ComPtr<IHtmlDocument> page_document_;
  ComPtr<IHtmlInputElement> id_input_;
  ComPtr<IHtmlElement> id_element_;
  ComPtr<IHtmlInputElement> pw_input_;
  ComPtr<IHtmlElement> pw_element_;
  ComPtr<IHtmlDocument> field_document_;
  ComPtr<IHtmlElement> id_restrict_;
  ComPtr<IHtmlElement> pw_restrict_;
};

}  // namespace corvane

#endif  // SIGNIN_LOGIN_FIELD_CONTROLLER_H_
