/*
 * Shows a message box as a small HTML page in a Chromium dialog window and waits for a button.
 * MessageBoxPage builds the page, whose buttons call a randomly named binding with their answer's
 * number. DataUrl percent-encodes that page so Page.navigate can load it. Show subscribes to
 * Runtime.bindingCalled, adds the binding, waits once for the renderer, navigates, then runs the
 * modal loop until an answer arrives or the window is gone. It closes the window and logs the
 * result. Without a connection or a window, it falls back to DefaultAnswer and the console log
 * line.
 */
#include "browser/windows/dialog_message_boxes.h"

#include <charconv>
#include <memory>
#include <vector>

#include "browser/devtools/json_read.h"
#include "browser/windows/console_message_boxes.h"
#include "browser/windows/hosted_page_script.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Output goes into both element text and the title, so the four markup characters are escaped.
// "\n" becomes a line break, while '\r' and non-ASCII bytes are copied as they are.
std::string Escape(const std::u16string& text) {
  std::string out;
  for (char c : ToUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "<br>";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Buttons in display order; the first one matches DefaultAnswer, so the focused button and the
// headless answer agree.
std::vector<int32_t> Answers(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::kOk:
      return {IDOK};
    case MessageBoxButtons::kOkCancel:
      return {IDOK, IDCANCEL};
    case MessageBoxButtons::kYesNo:
      return {IDYES, IDNO};
    case MessageBoxButtons::kYesNoCancel:
      return {IDYES, IDNO, IDCANCEL};
    case MessageBoxButtons::kRetryCancel:
      return {IDRETRY, IDCANCEL};
    case MessageBoxButtons::kAbortRetryIgnore:
      return {IDABORT, IDRETRY, IDIGNORE};
  }
  // A value outside the named enumerators gets a single OK button.
  return {IDOK};
}

// A data: address of a document (percent-encoding every byte that needs
// it).
std::string DataUrl(const std::string& html) {
  // Every byte outside letters, digits, '-', '_' and '.' is written as %XX. For example, a space
  // (0x20) becomes "%20" and '<' (0x3C) becomes "%3C". Each byte of a UTF-8 sequence is encoded
  // separately.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "data:text/html;charset=utf-8,";
  for (unsigned char c : html) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.') {
      url.push_back(static_cast<char>(c));
    } else {
      url.push_back('%');
      // c is unsigned, so c >> 4 and c & 0xF both index 0..15.
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 0xF]);
    }
  }
  return url;
}

}  // namespace

std::string MessageBoxPage(const MessageBoxRequest& request,
                           const std::string& binding) {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
      Escape(request.caption) +
      "</title><style>body{font-family:sans-serif;font-size:13px;"
      "margin:16px}p{min-height:60px}div{text-align:right}"
      "button{min-width:72px;margin-left:6px}</style></head><body><p>" +
      Escape(request.text) + "</p><div>";
  // Only the first button gets autofocus.
  bool first = true;
  for (int32_t answer : Answers(request.buttons)) {
    // Each button's id is "b" plus its answer's number, and its click passes that number to the
    // binding as a string.
    html += "<button id=\"b" + std::to_string(answer) + "\"" +
            (first ? " autofocus" : "") + " onclick=\"" + binding + "('" +
            std::to_string(answer) + "')\">" + AnswerName(answer) + "</button>";
    first = false;
  }
  html += "</div></body></html>";
  return html;
}

int32_t DialogMessageBoxes::Show(const MessageBoxRequest& request) {
  // An empty ConnectionSource yields no connection, which leads to the headless fallback below.
  DevToolsConnection* connection = connection_ ? connection_() : nullptr;
  Rect area = display_.DesktopWorkArea();
  // An unknown work area is treated as 800x600 at the origin.
  if (area.IsEmpty()) area = {0, 0, 800, 600};
  // Centring, for example in a 1920x1080 area at the origin: left = (1920 - 380) / 2 = 770 and top
  // = (1080 - 180) / 2 = 450.
  const Rect rect =
      Rect::FromOriginSize({area.left + (area.width() - kWidth) / 2,
                            area.top + (area.height() - kHeight) / 2},
                           {kWidth, kHeight});
  std::string error;
  std::unique_ptr<ChromiumWindow> window;
  if (connection) {
    window = ChromiumWindow::Open(*connection, windows_.loop(), rect, true,
                                  &error, "dialog", launcher_);
  }
  if (!window) {
    const int32_t answer = DefaultAnswer(request.buttons);
    log_ << MessageBoxLine(request, answer) + "\n" << std::flush;
    return answer;
  }

  // The answer comes back through a binding, on this thread's loop.
  auto answer = std::make_shared<int32_t>(0);
  auto gone = std::make_shared<bool>(false);
  const std::shared_ptr<DevToolsSession>& page = window->page();
  // Random, so the page cannot call the binding by a name it knows in advance.
  const std::string binding = RandomBindingName("cvm");
  // Routes the session's events to this thread's loop, which the modal loop below keeps turning.
  page->SetEventLoop(&windows_.loop());
  const DevToolsSession::SubscriptionId subscription = page->Subscribe(
      "Runtime.bindingCalled", [answer, binding](const DevToolsEvent& e) {
        // Other bindings on the same page are ignored.
        if (JsonStringField(e.params, "name") != binding) return;
        // The page's answer: a button's number, or nothing.
        const std::string payload = JsonStringField(e.params, "payload");
        int32_t number = 0;
        // The payload counts only if it is entirely an integer. Anything else, such as "" or "2x",
        // leaves 0, and the loop keeps waiting.
        const auto [end, error] = std::from_chars(
            payload.data(), payload.data() + payload.size(), number);
        *answer = error == std::errc() && end == payload.data() + payload.size()
                      ? number
                      : 0;
      });
  // Closing the dialog window ends the wait without an answer.
  window->set_on_gone([gone] { *gone = true; });
  page->Send("Runtime.enable", Json::Value(), nullptr);
  Json::Value add(Json::objectValue);
  add["name"] = binding;
  page->Send("Runtime.addBinding", add, nullptr);
  // The renderer has the binding before the browser process navigates.
  Json::Value barrier(Json::objectValue);
  barrier["expression"] = "0";
  // Its reply is not checked; only the round trip matters.
  page->Call("Runtime.evaluate", barrier, ChromiumWindow::kCallTimeoutMs);
  Json::Value navigate(Json::objectValue);
  navigate["url"] = DataUrl(MessageBoxPage(request, binding));
  // Without a successful navigation, no loop runs and the default answer is used.
  const bool shown =
      page->Call("Page.navigate", navigate, ChromiumWindow::kCallTimeoutMs)
          .ok();
  if (shown) {
    // Capturing by reference works because RunModalLoop returns before these locals go away.
    windows_.RunModalLoop([&] { return *answer != 0 || *gone; });
  }
  // Unsubscribing before reading stops a late event from changing the result.
  page->Unsubscribe(subscription);
  int32_t result = *answer;
  if (result == 0) {
    // With the page shown, no answer means the window was closed, so the box answers as its close
    // box would. Otherwise the box behaves as in headless mode.
    result =
        shown ? DismissAnswer(request.buttons) : DefaultAnswer(request.buttons);
  }
  window->Close();
  page->SetEventLoop(nullptr);
  // Logged in the same format as ConsoleMessageBoxes, with the answer actually given.
  log_ << MessageBoxLine(request, result) + "\n" << std::flush;
  return result;
}

}  // namespace corvane
