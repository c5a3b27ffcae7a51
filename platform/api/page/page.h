// The page model in one include: browser, document, window, elements,
// collections, form controls, style, events and the composite operations.
#ifndef PLATFORM_API_PAGE_PAGE_H_
#define PLATFORM_API_PAGE_PAGE_H_

#include "platform/api/page/html_collection.h"
#include "platform/api/page/html_document.h"
#include "platform/api/page/html_element.h"
#include "platform/api/page/html_events.h"
#include "platform/api/page/html_form_controls.h"
#include "platform/api/page/html_style.h"
#include "platform/api/page/html_window.h"
#include "platform/api/page/page_operations.h"
#include "platform/api/page/page_types.h"
#include "platform/api/page/web_browser.h"

#endif  // PLATFORM_API_PAGE_PAGE_H_
