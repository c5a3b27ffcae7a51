// The host side with the built libraries: both add-on libraries are
// registered by corvane-regsvr into hives of a temporary settings file,
// found there by the add-on loader, loaded (with the shared lock on their
// files that another process sees), one add-on object of each made for a
// tab of the in-memory page model, a page driven through both, and
// everything released and unloaded.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addons/common/tab_host_fixture.h"
#include "core/module/dll_exports.h"
#include "core/text/text_convert.h"
#include "formfill/field_list_cache.h"
#include "formfill/start_button.h"
#include "gtest/gtest.h"
#include "platform/linux/addon_loader/addon_loader.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr CLSID kKyxParloBho = MakeGuid("5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10");
constexpr CLSID kVeyLumenoBho =
    MakeGuid("8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54");
constexpr char16_t kSitePage[] = u"http://shop.example.test/join.html";
// A login page of the sign-in add-on's built-in table.
constexpr char16_t kLoginPage[] = u"https://www.fictional-portal-a.com/login";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The process-wide services: made once and kept for the whole process, as
// a loaded library may keep tables built on them.
TabHostServices& Services() {
  static TabHostServices* services = [] {
    auto* s = new TabHostServices;
    s->network.SetBody(std::string(kTestServiceHost) + "/data/site/list.json",
                       R"({"result":{"site":[{"siteCode":"AA00000011",)"
                       R"("siteUrl":"http://shop.example.test/join.html",)"
                       R"("serviceType":"2"}]}})");
    ServiceContext service{s->network, s->clock, kTestServiceHost,
                           kTestPartnerHost, kTestUpdateHost};
    s->network.SetBody(
        ToUtf8(FieldListUrl(service, u"AA00000011")),
        R"({"result":{"fieldInfo":[{"fieldName":"name","type":"text",)"
        R"("attrName":"id","attrValue":"uname"}]}})");
    return s;
  }();
  return *services;
}

// Runs a program with CORVANE_SETTINGS set; its exit code.
int RunProgram(const std::vector<std::string>& argv_in,
               const std::string& settings) {
  std::vector<std::string> copies = argv_in;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    setenv("CORVANE_SETTINGS", settings.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// Whether another process can take an exclusive lock on the file at once
// (0), or finds it locked (1). The child uses only async-signal-safe calls.
int ExclusiveLockInOtherProcess(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) _exit(2);
    _exit(flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

class AddonLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvane-addons-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    settings_ = dir_ + "/settings.ini";
    std::ofstream(settings_)
        << "[paths]\nuser_hive = " << dir_
        << "/user.db\nmachine_hive = " << dir_ << "/machine.db\n";
    const std::string regsvr = Env("CORVANE_REGSVR_PROGRAM");
    ASSERT_TRUE(fs::exists(regsvr)) << regsvr;
    for (const char* name : {"KYX_PARLO_LIBRARY", "VEY_LUMENO_LIBRARY"}) {
      const std::string path = Env(name);
      if (path.empty()) continue;
      ASSERT_TRUE(fs::exists(path)) << path;
      // A copy of its own: other tests running at the same time load the
      // built libraries and hold their shared locks.
      const std::string copy = dir_ + "/" + fs::path(path).filename().string();
      fs::copy_file(path, copy);
      libraries_.push_back(copy);
      ASSERT_EQ(RunProgram({regsvr, "/s", copy}, settings_), 0) << copy;
    }
    ASSERT_FALSE(libraries_.empty());
    store_ = std::make_unique<SqliteSettingsStore>(dir_ + "/user.db",
                                                   dir_ + "/machine.db");
  }
  void TearDown() override {
    store_.reset();
    fs::remove_all(dir_);
  }

  std::string dir_;
  std::string settings_;
  std::vector<std::string> libraries_;
  std::unique_ptr<SqliteSettingsStore> store_;
};

TEST_F(AddonLoadingTest, BothLibrariesServeATabAndUnload) {
  AddonLoader loader(*store_);
  auto owned_tab = std::make_unique<TabHost>(Services());
  TabHost& tab = *owned_tab;
  tab.tab().AddPage(kSitePage,
                    "<html><body><form><input id=uname type=text></form>"
                    "</body></html>");
  tab.tab().AddPage(kLoginPage,
                    "<html><body><form id=f>"
                    "<input type=text name=userid id=uid>"
                    "<input type=password name=userpw id=upw>"
                    "<input type=submit id=go></form></body></html>");
  std::unique_ptr<TabAddons> addons = loader.AttachTab(tab.site());
  ASSERT_EQ(addons->entries().size(), libraries_.size())
      << (loader.problems().empty() ? "" : loader.problems().front());
  ASSERT_NE(addons->Find(kKyxParloBho), nullptr);
  if (libraries_.size() > 1) {
    ASSERT_NE(addons->Find(kVeyLumenoBho), nullptr);
  }
  EXPECT_EQ(loader.loaded_libraries().size(), libraries_.size());

  // Loaded: another process sees the shared lock on every library file.
  for (const std::string& path : libraries_) {
    EXPECT_EQ(ExclusiveLockInOtherProcess(path), 1) << path;
  }
  // A live object keeps its library.
  for (const TabAddons::Entry& entry : addons->entries()) {
    EXPECT_EQ(entry.library->CanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(loader.UnloadUnused(), 0u);

  // One page's events through both add-ons: the form-fill add-on places
  // its start button.
  ASSERT_TRUE(tab.tab().Load(kSitePage));
  EXPECT_TRUE(tab.HasElement(kStartButtonId));
  // The sign-in add-on places its start icon on a login page of its
  // built-in table.
  if (libraries_.size() > 1) {
    ASSERT_TRUE(tab.tab().Load(kLoginPage));
    EXPECT_TRUE(tab.HasElement(u"jov_start_button"));
  }

  std::vector<std::shared_ptr<AddonLibrary>> libraries;
  for (const TabAddons::Entry& entry : addons->entries()) {
    libraries.push_back(entry.library);
  }
  addons.reset();
  // Pages may still hold the script objects they were given: the
  // libraries go once the tab's pages are gone too.
  owned_tab.reset();
  for (const auto& library : libraries) {
    EXPECT_EQ(library->CanUnloadNow(), S_OK) << library->path();
  }
  libraries.clear();
  EXPECT_EQ(loader.UnloadUnused(), libraries_.size());
  EXPECT_TRUE(loader.loaded_libraries().empty());
  for (const std::string& path : libraries_) {
    EXPECT_EQ(ExclusiveLockInOtherProcess(path), 0) << path;
  }
  EXPECT_TRUE(loader.problems().empty())
      << (loader.problems().empty() ? "" : loader.problems().front());
}

TEST_F(AddonLoadingTest, LibrariesLoadAgainAfterUnloading) {
  AddonLoader loader(*store_);
  for (int round = 0; round < 2; ++round) {
    auto owned_tab = std::make_unique<TabHost>(Services());
    TabHost& tab = *owned_tab;
    tab.tab().AddPage(kSitePage,
                      "<html><body><form><input id=uname type=text></form>"
                      "</body></html>");
    std::unique_ptr<TabAddons> addons = loader.AttachTab(tab.site());
    ASSERT_EQ(addons->entries().size(), libraries_.size());
    ASSERT_TRUE(tab.tab().Load(kSitePage));
    EXPECT_TRUE(tab.HasElement(kStartButtonId)) << round;
    addons.reset();
    owned_tab.reset();
    EXPECT_EQ(loader.UnloadUnused(), libraries_.size()) << round;
  }
}

TEST_F(AddonLoadingTest, LibrariesExportTheEntryPointsAndVersionsOnly) {
  for (const std::string& path : libraries_) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* name :
         {"DllCanUnloadNow", "DllGetClassObject", "DllInstall",
          "DllRegisterServer", "DllUnregisterServer"}) {
      EXPECT_NE(dlsym(handle, name), nullptr) << path << " " << name;
    }
    for (const char* name :
         {"corvane_file_version", "corvane_product_version"}) {
      const char* version = static_cast<const char*>(dlsym(handle, name));
      ASSERT_NE(version, nullptr) << path << " " << name;
      EXPECT_STREQ(version, "1.3.8.0");
    }
    // The class objects through the export.
    auto get_class_object = reinterpret_cast<DllGetClassObjectFn>(
        dlsym(handle, "DllGetClassObject"));
    auto can_unload_now =
        reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_TRUE(get_class_object && can_unload_now);
    const CLSID unknown = MakeGuid("0F0F0F0F-0000-4000-8000-000000000000");
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(get_class_object(&unknown, &IClassFactory::kIid, &out),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(get_class_object(&kKyxParloBho, &IClassFactory::kIid, nullptr),
              E_POINTER);
    const CLSID& addon_class = path.find("vey_lumeno") != std::string::npos
                                   ? kVeyLumenoBho
                                   : kKyxParloBho;
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(get_class_object(&addon_class, &IClassFactory::kIid,
                               factory.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IUnknown> object;
    EXPECT_EQ(factory->CreateInstance(factory.get(), IUnknown::kIid,
                                      object.ReleaseAndGetAddressOf()),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::kIid,
                                      object.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_EQ(can_unload_now(), S_FALSE);
    object.reset();
    factory.reset();
    EXPECT_EQ(can_unload_now(), S_OK);
    // The library's copy of the core stays inside it.
    EXPECT_EQ(dlsym(handle,
                    "_ZN7corvane10Utf8ToWideB5cxx11ESt17basic_string_viewIcSt11"
                    "char_traitsIcEE"),
              nullptr)
        << path;
    dlclose(handle);
  }
}

TEST_F(AddonLoadingTest, TwoTabsShareOneLoadedLibrary) {
  AddonLoader loader(*store_);
  TabHost first(Services());
  TabHost second(Services());
  std::unique_ptr<TabAddons> a = loader.AttachTab(first.site());
  std::unique_ptr<TabAddons> b = loader.AttachTab(second.site());
  ASSERT_EQ(a->entries().size(), libraries_.size());
  ASSERT_EQ(b->entries().size(), libraries_.size());
  EXPECT_EQ(a->entries()[0].library, b->entries()[0].library);
  EXPECT_NE(a->entries()[0].object.get(), b->entries()[0].object.get());
  a.reset();
  // The second tab still uses every library.
  EXPECT_EQ(loader.UnloadUnused(), 0u);
  b.reset();
  EXPECT_EQ(loader.UnloadUnused(), libraries_.size());
}

}  // namespace
}  // namespace corvane
