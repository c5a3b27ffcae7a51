#include "browser/windows/chromium_picture_window.h"

#include <json/json.h>

#include <algorithm>
#include <utility>

#include "browser/devtools/json_read.h"
#include "browser/windows/hosted_page_script.h"
#include "browser/windows/picture_page_script.h"

namespace corvane {

std::optional<PictureMouse> PictureMouseFor(std::string_view kind, Point at,
                                            Size client_size, bool left_down) {
  PictureMouse mouse;
  mouse.client = at;
  mouse.keys = left_down ? MK_LBUTTON : 0;
  if (kind == "move") {
    mouse.message = WM_MOUSEMOVE;
  } else if (kind == "down") {
    mouse.message = WM_LBUTTONDOWN;
    mouse.keys |= MK_LBUTTON;
  } else if (kind == "up") {
    mouse.message = WM_LBUTTONUP;
    mouse.keys &= ~MK_LBUTTON;
  } else if (kind == "leave") {
    mouse.message = WM_MOUSEMOVE;
    const Rect area{0, 0, client_size.width, client_size.height};
    if (area.Contains(at)) {
      // Past the nearest edge (left, top, right, bottom: first wins).
      const int32_t left = at.x;
      const int32_t top = at.y;
      const int32_t right = area.right - 1 - at.x;
      const int32_t bottom = area.bottom - 1 - at.y;
      const int32_t nearest =
          std::min(std::min(left, top), std::min(right, bottom));
      if (nearest == left) {
        mouse.client.x = -1;
      } else if (nearest == top) {
        mouse.client.y = -1;
      } else if (nearest == right) {
        mouse.client.x = area.right;
      } else {
        mouse.client.y = area.bottom;
      }
    }
  } else {
    return std::nullopt;
  }
  return mouse;
}

std::unique_ptr<ChromiumPictureWindow> ChromiumPictureWindow::Open(
    DevToolsConnection& connection, MemoryWindowManager& model,
    MirroringWindowManager& windows, Hwnd h, std::string* error,
    PopupLauncher* launcher) {
  const std::optional<Rect> rect = model.GetWindowRect(h);
  if (!rect) {
    *error = "the picture window is gone";
    return nullptr;
  }
  // The address tells the window by its model window's class.
  std::string label = "picture-";
  for (char16_t c : model.GetClassName(h).value_or(u"")) {
    label.push_back(c < 0x80 ? static_cast<char>(c) : '-');
  }
  // Opened minimised: a window Chromium opens shown may keep its page
  // hidden (no frames, so no mouse) until it is restored; attaching below
  // restores it when the model window is visible.
  std::unique_ptr<ChromiumWindow> window =
      ChromiumWindow::Open(connection, model.loop(), *rect, /*visible=*/false,
                           error, label, launcher);
  if (!window) return nullptr;
  // A popup window's page area is the model window's already.
  if (!window->popup()) window->set_room(kRoom);
  std::unique_ptr<ChromiumPictureWindow> picture(
      new ChromiumPictureWindow(model, windows, h, std::move(window)));
  picture->SetUpPage();
  picture->attached_ = windows.Attach(h, picture.get());
  return picture;
}

ChromiumPictureWindow::ChromiumPictureWindow(
    MemoryWindowManager& model, MirroringWindowManager& windows, Hwnd h,
    std::unique_ptr<ChromiumWindow> window)
    : model_(model),
      windows_(windows),
      hwnd_(h),
      window_(std::move(window)),
      binding_(RandomBindingName("cvp")),
      draw_(RandomBindingName("cvd")) {}

ChromiumPictureWindow::~ChromiumPictureWindow() {
  if (attached_) windows_.Detach(hwnd_);
  const std::shared_ptr<DevToolsSession>& page = window_->page();
  if (report_subscription_) page->Unsubscribe(report_subscription_);
  // The page may report until Chromium has closed it, after the loop is
  // gone: from now on its events are dropped on the reader thread.
  page->SetEventLoop(nullptr);
  window_->Close();
}

void ChromiumPictureWindow::SetUpPage() {
  const std::shared_ptr<DevToolsSession>& page = window_->page();
  page->SetEventLoop(&model_.loop());
  report_subscription_ = page->Subscribe(
      "Runtime.bindingCalled", [this](const DevToolsEvent& event) {
        if (JsonStringField(event.params, "name") != binding_) return;
        OnReport(JsonStringField(event.params, "payload"));
      });
  window_->set_on_gone([this] { OnGone(); });

  Json::Value none(Json::objectValue);
  page->Send("Runtime.enable", none, nullptr);
  page->Send("Page.enable", none, nullptr);
  // Where the colour key took pixels away, a screenshot shows nothing.
  Json::Value background(Json::objectValue);
  background["color"]["r"] = 0;
  background["color"]["g"] = 0;
  background["color"]["b"] = 0;
  background["color"]["a"] = 0;
  page->Send("Emulation.setDefaultBackgroundColorOverride", background,
             nullptr);
  Json::Value binding(Json::objectValue);
  binding["name"] = binding_;
  page->Send("Runtime.addBinding", binding, nullptr);
  const std::string set_up = PicturePageSetUpScript(binding_, draw_);
  Json::Value script(Json::objectValue);
  script["source"] = set_up;
  page->Send("Page.addScriptToEvaluateOnNewDocument", script, nullptr);
  // The blank page may be there already: set it up too (the set-up runs
  // once per document, whichever comes first). Waiting for the answer
  // also puts the above in place before the picture is drawn.
  Json::Value now(Json::objectValue);
  now["expression"] = set_up;
  page->Call("Runtime.evaluate", now, ChromiumWindow::kCallTimeoutMs);
}

void ChromiumPictureWindow::Apply(const MirroredState& state) {
  window_->Apply(state);
  if (state.color_key != color_key_) {
    color_key_ = state.color_key;
    Render();
  }
}

void ChromiumPictureWindow::ShowPicture(const WindowPicture& picture) {
  if (picture == picture_) return;
  picture_ = picture;
  Render();
}

void ChromiumPictureWindow::Render() {
  if (window_->closed()) return;
  const std::shared_ptr<DevToolsSession>& page = window_->page();
  const std::string draw = PictureDrawScript(draw_, picture_, color_key_);
  if (!render_script_id_.empty()) {
    Json::Value old(Json::objectValue);
    old["identifier"] = render_script_id_;
    page->Send("Page.removeScriptToEvaluateOnNewDocument", old, nullptr);
    render_script_id_.clear();
  }
  Json::Value script(Json::objectValue);
  script["source"] = draw;
  const DevToolsReply added =
      page->Call("Page.addScriptToEvaluateOnNewDocument", script,
                 ChromiumWindow::kCallTimeoutMs);
  if (added.ok()) {
    render_script_id_ = JsonStringField(added.result(), "identifier");
  }
  Json::Value now(Json::objectValue);
  now["expression"] = draw;
  page->Send("Runtime.evaluate", now, nullptr);
}

void ChromiumPictureWindow::OnReport(const std::string& payload) {
  // A hidden window gets no mouse.
  if (window_->closed() || !model_.IsWindowVisible(hwnd_)) return;
  const std::optional<Json::Value> report = ParseJsonText(payload);
  if (!report) return;
  const std::optional<int32_t> x = JsonInt(JsonField(*report, "x"));
  const std::optional<int32_t> y = JsonInt(JsonField(*report, "y"));
  const std::optional<std::string> kind = JsonString(JsonField(*report, "k"));
  if (!x || !y || !kind) return;
  const std::optional<Rect> client = model_.GetClientRect(hwnd_);
  if (!client) return;
  const std::optional<PictureMouse> mouse =
      PictureMouseFor(*kind, Point{*x, *y}, client->size(),
                      JsonBool(JsonField(*report, "b")).value_or(false));
  if (!mouse) return;
  const std::optional<Point> screen =
      model_.ClientToScreen(hwnd_, mouse->client);
  if (!screen) return;
  model_.PostMouse(hwnd_, mouse->message, *screen, mouse->keys);
}

void ChromiumPictureWindow::Destroyed() {
  attached_ = false;
  window_->Close();
}

void ChromiumPictureWindow::OnGone() {
  if (attached_) windows_.Detach(hwnd_);
  attached_ = false;
  if (model_.IsWindow(hwnd_)) model_.PostMessage(hwnd_, WM_CLOSE, 0, 0);
}

}  // namespace corvane
