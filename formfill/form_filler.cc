// The FormFiller's life and the two page operations every fill step uses.

#include "formfill/form_filler.h"

namespace corvane {

FormFiller::FormFiller(const ServiceContext& service,
                       FieldListCache& field_lists, MessageLoop& loop)
    : service_(service), field_lists_(field_lists), loop_(loop) {}

FormFiller::~FormFiller() = default;

void FormFiller::FireHtmlEvent(IHtmlElement* element,
                               std::u16string_view name) {
  corvane::FireHtmlEvent(document_.get(), element, name, /*bubbles=*/true,
                         /*cancelable=*/true);
}

void FormFiller::PumpMessages() { corvane::PumpMessages(loop_); }

}  // namespace corvane
