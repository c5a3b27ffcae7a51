// CChromiumBrowser: the browser object of one frame of a Chromium tab (the
// top level or a frame). The document is the frame's current one;
// Navigate2 navigates the frame; the window handles are the tab's. Size,
// visibility, silence and zoom are kept here and, for the top level, sent
// to the browser as its window bounds and page scale. Events: a sink
// connected to any of a tab's browsers receives the events of the whole
// tab (see ChromiumTab).
//
// Owned by the tab's frame record and the add-ons holding it; refers to
// the tab weakly (after the tab closed, members fail). Tab thread only.
#ifndef BROWSER_PAGE_CHROMIUM_BROWSER_H_
#define BROWSER_PAGE_CHROMIUM_BROWSER_H_

#include <memory>
#include <string>

#include "base/com/com_object.h"
#include "platform/api/page/web_browser.h"

namespace corvane {

class ChromiumTab;

class CChromiumBrowser : public ComClass<CChromiumBrowser, IWebBrowser> {
 public:
  CChromiumBrowser(std::weak_ptr<ChromiumTab> tab, std::string frame_id,
                   bool top_level)
      : tab_(std::move(tab)),
        frame_id_(std::move(frame_id)),
        top_level_(top_level) {}

  HRESULT get_Document(ComPtr<IHtmlDocument>* out) override;
  HRESULT get_Busy(bool* out) override;
  HRESULT get_HWND(WindowId* out) override;
  HRESULT get_TabWindow(WindowId* out) override;
  HRESULT get_ContentWindow(WindowId* out) override;
  HRESULT Navigate2(std::u16string_view url, const Bstr& post_data) override;
  HRESULT put_Width(int32_t pixels) override;
  HRESULT put_Height(int32_t pixels) override;
  HRESULT get_Width(int32_t* out) override;
  HRESULT get_Height(int32_t* out) override;
  HRESULT put_Visible(bool visible) override;
  HRESULT get_Visible(bool* out) override;
  HRESULT put_Silent(bool silent) override;
  HRESULT get_Silent(bool* out) override;
  HRESULT ExecWB(uint32_t command, uint32_t option, const Variant& in,
                 Variant* out) override;
  HRESULT Quit() override;
  HRESULT PostKeyMessage(const KeyMessage& message) override;
  HRESULT Advise(IWebBrowserEvents* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;

  const std::string& frame_id() const { return frame_id_; }

 private:
  // Sends the kept width and height as the window's bounds (top level).
  void ApplyBounds();

  std::weak_ptr<ChromiumTab> tab_;
  std::string frame_id_;
  bool top_level_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool visible_ = true;
  bool silent_ = false;
  int32_t zoom_ = 100;
};

}  // namespace corvane

#endif  // BROWSER_PAGE_CHROMIUM_BROWSER_H_
