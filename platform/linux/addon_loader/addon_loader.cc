/*
 * Creates add-on objects for tabs and toolbar buttons from the libraries the store lists. It
 * caches one loaded library and its class factories per path. Loading and creation happen under
 * mutex_, which the Locked helpers and Note expect to be held. SetSite and Exec run after the lock
 * is released. Each created object travels with a shared_ptr to its library, so UnloadUnused
 * unloads only libraries the loader alone holds. Problems are collected as text instead of
 * stopping a scan.
 */
#include "platform/linux/addon_loader/addon_loader.h"

#include <utility>

#include "base/com/site_interfaces.h"
#include "platform/api/page/shell_browser.h"

namespace corvane {

TabAddons::~TabAddons() {
  for (Entry& entry : entries_) {
    // The site is cleared before the object is dropped; the entries, with their library
    // references, are destroyed only after this body, so every object is released while its
    // library is still loaded.
    if (auto with_site = ComPtr<IUnknown>(entry.object).As<IObjectWithSite>()) {
      with_site->SetSite(nullptr);
    }
    entry.object = nullptr;
  }
}

IUnknown* TabAddons::Find(const CLSID& clsid) const {
  for (const Entry& entry : entries_) {
    // With duplicate CLSIDs the first entry wins.
    if (entry.clsid == clsid) return entry.object.get();
  }
  return nullptr;
}

AddonLoader::~AddonLoader() {
  MutexLock lock(mutex_);
  // Factories are released before their libraries, so no class object outlives a dlclose.
  for (auto& [path, loaded] : loaded_) loaded.class_objects.clear();
  loaded_.clear();
}

void AddonLoader::Note(std::string problem) {
  problems_.push_back(std::move(problem));
}

AddonLoader::Loaded* AddonLoader::LoadLocked(const std::string& path) {
  auto it = loaded_.find(path);
  // A failed load is not cached, so the next call tries again and notes the problem again.
  if (it != loaded_.end()) return &it->second;
  std::string error;
  std::unique_ptr<AddonLibrary> library = AddonLibrary::Load(path, &error);
  if (!library) {
    Note(error);
    return nullptr;
  }
  Loaded& loaded = loaded_[path];
  loaded.library = std::move(library);
  return &loaded;
}

ComPtr<IUnknown> AddonLoader::MakeLocked(
    const CLSID& clsid, const std::string& path,
    std::shared_ptr<AddonLibrary>* library) {
  Loaded* loaded = LoadLocked(path);
  if (!loaded) return nullptr;
  // operator[] inserts an empty slot; on failure it is erased so a later call retries rather than
  // finding a null factory.
  ComPtr<IClassFactory>& factory = loaded->class_objects[clsid];
  if (!factory) {
    if (HRESULT hr = loaded->library->GetClassObject(clsid, &factory);
        Failed(hr) || !factory) {
      loaded->class_objects.erase(clsid);
      Note("no class object for " + clsid.ToBracedAscii() + " in " + path);
      return nullptr;
    }
  }
  ComPtr<IUnknown> object;
  if (Failed(factory->CreateInstance(nullptr, IUnknown::kIid,
                                     object.ReleaseAndGetAddressOf())) ||
      !object) {
    Note("cannot make " + clsid.ToBracedAscii());
    return nullptr;
  }
  *library = loaded->library;
  return object;
}

std::unique_ptr<TabAddons> AddonLoader::AttachTab(IUnknown* site) {
  // The store is scanned before mutex_ is taken.
  AddonScan scan = FindRegisteredAddons(store_);
  std::vector<TabAddons::Entry> entries;
  {
    MutexLock lock(mutex_);
    for (std::string& problem : scan.problems) Note(std::move(problem));
    for (const RegisteredAddon& addon : scan.addons) {
      std::shared_ptr<AddonLibrary> library;
      ComPtr<IUnknown> object =
          MakeLocked(addon.clsid, addon.library_path, &library);
      if (object) {
        entries.push_back({addon.clsid, std::move(object), std::move(library)});
      }
    }
  }
  // Siting runs the add-ons' code: outside the loader's lock.
  std::vector<TabAddons::Entry> sited;
  for (TabAddons::Entry& entry : entries) {
    ComPtr<IObjectWithSite> with_site = entry.object.As<IObjectWithSite>();
    // Only S_OK counts as acceptance. A refused add-on has its site cleared and is dropped with
    // its entry when this function returns.
    if (!with_site || with_site->SetSite(site) != S_OK) {
      MutexLock lock(mutex_);
      Note("add-on " + entry.clsid.ToBracedAscii() + " refused the site");
      if (with_site) with_site->SetSite(nullptr);
      continue;
    }
    sited.push_back(std::move(entry));
  }
  return std::make_unique<TabAddons>(std::move(sited));
}

HRESULT AddonLoader::PressButton(std::u16string_view text, IUnknown* site) {
  ButtonScan scan = FindToolbarButtons(store_);
  ComPtr<IUnknown> object;
  std::shared_ptr<AddonLibrary> library;
  {
    MutexLock lock(mutex_);
    for (std::string& problem : scan.problems) Note(std::move(problem));
    for (const RegisteredButton& button : scan.buttons) {
      // Substring match: the first button whose text contains text is chosen, and an empty text
      // matches the first button.
      if (button.text.find(text) == std::u16string::npos) continue;
      object = MakeLocked(button.clsid, button.library_path, &library);
      // Only the first match is tried, even when making its object fails.
      break;
    }
  }
  if (!object) return E_FAIL;
  // The button's own code runs outside the loader's lock; the library
  // stays loaded while the object lives.
  ComPtr<IObjectWithSite> with_site = object.As<IObjectWithSite>();
  ComPtr<IOleCommandTarget> command = object.As<IOleCommandTarget>();
  if (!with_site || !command) {
    MutexLock lock(mutex_);
    Note("a toolbar button without a site or a command");
    return E_NOINTERFACE;
  }
  HRESULT hr = with_site->SetSite(site);
  // Exec runs only when the site was accepted; the site is cleared either way.
  if (hr == S_OK) hr = command->Exec(nullptr, 0, 0, nullptr, nullptr);
  with_site->SetSite(nullptr);
  // library was declared after object and would be destroyed before it, so every interface is
  // released here while the library is still held.
  command = nullptr;
  with_site = nullptr;
  object = nullptr;
  return hr;
}

size_t AddonLoader::UnloadUnused() {
  MutexLock lock(mutex_);
  size_t unloaded = 0;
  for (auto it = loaded_.begin(); it != loaded_.end();) {
    Loaded& loaded = it->second;
    // Only the loader holds it: no tab has objects of it.
    if (loaded.library.use_count() == 1) {
      // The loader's own factories are dropped before CanUnloadNow is asked; a library that stays
      // loaded gets them back on demand.
      loaded.class_objects.clear();
      if (loaded.library->CanUnloadNow() == S_OK) {
        // Erasing destroys the AddonLibrary, which unloads the library and drops its file lock.
        it = loaded_.erase(it);
        ++unloaded;
        continue;
      }
    }
    ++it;
  }
  return unloaded;
}

std::vector<std::string> AddonLoader::loaded_libraries() const {
  MutexLock lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& [path, loaded] : loaded_) paths.push_back(path);
  return paths;
}

std::vector<std::string> AddonLoader::problems() const {
  MutexLock lock(mutex_);
  // Returns a copy, so the caller needs no lock afterwards.
  return problems_;
}

}  // namespace corvane
