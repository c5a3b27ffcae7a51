// The browser-side interfaces of a toolbar button: the site's service
// provider (IServiceProvider), through which the button reaches the tab's
// shell browser window (SID_SShellBrowser answering IOleWindow), and the
// command target (IOleCommandTarget) that a button implements and the
// browser calls when the button is pressed (the button site is one too).
//
// Interfaces only. A browser host's button site answers IServiceProvider
// and IOleCommandTarget; the button itself answers IOleCommandTarget. Tab
// thread only.
#ifndef PLATFORM_API_PAGE_SHELL_BROWSER_H_
#define PLATFORM_API_PAGE_SHELL_BROWSER_H_

#include <cstdint>
#include <span>

#include "base/com/unknown.h"
#include "base/com/variant.h"
#include "platform/api/page/page_types.h"

namespace corvane {

// The service id of the tab's shell browser.
inline constexpr Guid kSidShellBrowser =
    MakeGuid("000214E2-0000-0000-C000-000000000046");

class IServiceProvider : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("6D5140C1-7436-11CE-8034-00AA006009FA");
  using Base = IUnknown;

  // The interface iid of the service `service` in *out (AddRef'ed);
  // E_NOINTERFACE (and null) when the service or interface is not there.
  virtual HRESULT QueryService(const Guid& service, const IID& iid,
                               void** out) = 0;

 protected:
  ~IServiceProvider() = default;
};

class IOleWindow : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("00000114-0000-0000-C000-000000000046");
  using Base = IUnknown;

  // The window of the object (for the shell browser: the tab window).
  virtual HRESULT GetWindow(WindowId* out) = 0;

 protected:
  ~IOleWindow() = default;
};

// One command of a QueryStatus request: its id and, on return, its state
// bits.
struct OleCommand {
  uint32_t id = 0;
  uint32_t flags = 0;
};

class IOleCommandTarget : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("B722BCCB-4E68-101B-A2BC-00AA00404770");
  using Base = IUnknown;

  // The state of each command of `group` (null: the standard group).
  virtual HRESULT QueryStatus(const Guid* group,
                              std::span<OleCommand> commands) = 0;
  // Runs command `id` of `group`; `in` and `out` may be null.
  virtual HRESULT Exec(const Guid* group, uint32_t id, uint32_t options,
                       const Variant* in, Variant* out) = 0;

 protected:
  ~IOleCommandTarget() = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_SHELL_BROWSER_H_
