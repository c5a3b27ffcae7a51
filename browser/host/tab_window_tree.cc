/*
 * Builds the tab's three nested model windows on its desktop, frame over view over document, and
 * passes keyboard messages that reach the document window to the browser as posted keys.
 */
#include "browser/host/tab_window_tree.h"

#include <utility>

#include "platform/api/page/posted_keys.h"
#include "platform/api/window/display.h"
#include "platform/api/window/window_messages.h"
#include "platform/api/window/window_styles.h"

namespace corvane {

TabWindowTree::TabWindowTree(WindowSystem& desktop, ComPtr<IWebBrowser> browser)
    : windows_(desktop.windows()), browser_(std::move(browser)) {
  Rect area = desktop.display().DesktopWorkArea();
  // With no work area the frame covers the primary screen from the origin; a 1920x1080 screen
  // gives a frame from 0,0 sized 1920x1080.
  if (area.IsEmpty()) {
    area = Rect::FromOriginSize({0, 0}, desktop.display().PrimaryScreenSize());
  }
  WindowParams frame;
  frame.class_name = kTabFrameClass;
  frame.style = WS_CAPTION | WS_VISIBLE;
  frame.rect = area;
  frame_ = windows_.CreateWindow(std::move(frame));

  WindowParams view;
  view.class_name = kTabViewClass;
  view.style = WS_CHILD | WS_VISIBLE;
  view.parent = frame_;
  // Child rectangles start at 0,0 with the frame's size, so the view and the document fill their
  // parent.
  view.rect = Rect{0, 0, area.width(), area.height()};
  view_ = windows_.CreateWindow(std::move(view));

  WindowParams document;
  document.class_name = kTabDocumentClass;
  document.style = WS_CHILD | WS_VISIBLE;
  document.parent = view_;
  document.rect = Rect{0, 0, area.width(), area.height()};
  // The proc captures this, so the document window must not outlive the tree.
  document.proc = [this](const Message& message) {
    return OnDocumentMessage(message);
  };
  document_ = windows_.CreateWindow(std::move(document));
  if (frame_) windows_.SetActiveWindow(frame_);
}

TabWindowTree::~TabWindowTree() {
  // Only the frame is destroyed here, and the IsWindow check skips a frame that is already gone.
  if (frame_ && windows_.IsWindow(frame_)) windows_.DestroyWindow(frame_);
}

std::optional<LRESULT> TabWindowTree::OnDocumentMessage(
    const Message& message) {
  // A message DeliverPostedKey does not take returns no result; a delivered key answers 0.
  if (!DeliverPostedKey(browser_.get(), message)) return std::nullopt;
  return 0;
}

}  // namespace corvane
