// CMemoryWindow: the window object of an in-memory page: its expando
// properties (IDispatchEx), execScript (recorded, there is no script
// engine) and opener. One object per page at a time (MemoryPage::Window);
// the properties live in the page, so they outlast the object. Tab thread
// only.
#ifndef PLATFORM_MEMORY_PAGE_MEMORY_WINDOW_H_
#define PLATFORM_MEMORY_PAGE_MEMORY_WINDOW_H_

#include <memory>

#include "base/com/com_object.h"
#include "platform/api/page/html_window.h"
#include "platform/memory/page/memory_page.h"

namespace corvane {

class CMemoryWindow : public ComClass<CMemoryWindow, IHtmlWindow, IDispatchEx> {
 public:
  explicit CMemoryWindow(std::shared_ptr<MemoryPage> page)
      : page_(std::move(page)) {}
  void FinalRelease() { page_->Forget(this); }

  // IHtmlWindow.
  HRESULT get_document(ComPtr<IHtmlDocument>* out) override;
  HRESULT execScript(std::u16string_view code, std::u16string_view language,
                     Variant* result) override;
  HRESULT put_opener(const Variant& opener) override;
  HRESULT get_opener(Variant* out) override;

  // IDispatchEx.
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override;
  HRESULT Invoke(DISPID id, uint16_t flags, std::span<const Variant> args,
                 Variant* result) override;
  HRESULT GetDispID(std::u16string_view name, uint32_t flags,
                    DISPID* id) override;

  MemoryPage& page() const { return *page_; }

 private:
  std::shared_ptr<MemoryPage> page_;
};

// The in-memory window behind window, or null for another kind.
CMemoryWindow* AsMemoryWindow(IUnknown* window);

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PAGE_MEMORY_WINDOW_H_
