// AddonLoader: the browser host's side of the add-on libraries. For each
// tab it makes one object of every registered, enabled add-on class
// (addon_registry.h) and hands it the tab's site with SetSite; it loads
// each library once per process (AddonLibrary: dlopen with a shared lock
// on the file) and keeps the class objects it got from it. When a tab
// goes, its objects get SetSite(null) and are released; UnloadUnused then
// unloads every library that no tab uses and whose DllCanUnloadNow
// answers S_OK.
//
// Ownership: one per host process, outliving its tabs' TabAddons. Threads:
// any; each tab's calls on its own thread (the objects are apartment
// threaded); the loader's tables are under one lock.
#ifndef PLATFORM_LINUX_ADDON_LOADER_ADDON_LOADER_H_
#define PLATFORM_LINUX_ADDON_LOADER_ADDON_LOADER_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/com/unknown.h"
#include "base/mutex.h"
#include "core/module/class_object.h"
#include "platform/api/settings_store.h"
#include "platform/linux/addon_loader/addon_library.h"
#include "platform/linux/addon_loader/addon_registry.h"

namespace corvane {

// The add-on objects of one tab. Destroying it withdraws their site and
// releases them (on the tab's thread).
class TabAddons {
 public:
  struct Entry {
    CLSID clsid;
    ComPtr<IUnknown> object;
    std::shared_ptr<AddonLibrary> library;
  };

  explicit TabAddons(std::vector<Entry> entries)
      : entries_(std::move(entries)) {}
  ~TabAddons();
  TabAddons(const TabAddons&) = delete;
  TabAddons& operator=(const TabAddons&) = delete;

  const std::vector<Entry>& entries() const { return entries_; }
  // The object of that class, or null.
  IUnknown* Find(const CLSID& clsid) const;

 private:
  std::vector<Entry> entries_;
};

class AddonLoader {
 public:
  // store outlives the loader.
  explicit AddonLoader(SettingsStore& store) : store_(store) {}
  ~AddonLoader();
  AddonLoader(const AddonLoader&) = delete;
  AddonLoader& operator=(const AddonLoader&) = delete;

  // One object of each registered add-on, sited on `site`. An add-on whose
  // library does not load, whose class object or object cannot be made,
  // or that refuses the site is left out and noted in problems().
  std::unique_ptr<TabAddons> AttachTab(IUnknown* site);

  // On a tab's thread: presses the registered toolbar button whose text
  // contains `text` (the first one for an empty text). The button's object
  // is made, sited on `site` (which answers the button's needs:
  // IServiceProvider and IOleCommandTarget), its command run, its site
  // withdrawn and the object released. The command's result; E_FAIL when
  // no such button could be made (noted in problems()).
  HRESULT PressButton(std::u16string_view text, IUnknown* site);

  // Unloads the libraries that no tab uses and that answer S_OK to
  // DllCanUnloadNow; how many were unloaded.
  size_t UnloadUnused();

  // Paths of the loaded libraries.
  std::vector<std::string> loaded_libraries() const;
  // What went wrong so far, one line each.
  std::vector<std::string> problems() const;

 private:
  struct Loaded {
    std::shared_ptr<AddonLibrary> library;
    std::map<CLSID, ComPtr<IClassFactory>> class_objects;
  };

  // Under mutex_: the loaded library at path, loading it first.
  Loaded* LoadLocked(const std::string& path) REQUIRES(mutex_);
  // Under mutex_: a new object of `clsid` from the library at `path`, and
  // the library; null (noted) when it cannot be made.
  ComPtr<IUnknown> MakeLocked(const CLSID& clsid, const std::string& path,
                              std::shared_ptr<AddonLibrary>* library)
      REQUIRES(mutex_);
  void Note(std::string problem) REQUIRES(mutex_);

  SettingsStore& store_;
  mutable Mutex mutex_;
  std::map<std::string, Loaded> loaded_ GUARDED_BY(mutex_);
  std::vector<std::string> problems_ GUARDED_BY(mutex_);
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_ADDON_LOADER_ADDON_LOADER_H_
