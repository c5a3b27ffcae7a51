// An update bundle (ZIP): checked and extracted into a temporary
// installation folder by the updater's extractor, with the real files and
// libzip. Nothing may land outside that folder: after every input the
// temporary tree is walked, and a file or link anywhere else (or a link
// inside it) stops the fuzzer.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "fuzz/fuzz_target.h"
#include "platform/linux/files/linux_files.h"
#include "platform/linux/zip/libzip_archive.h"
#include "updater/bundle_extractor.h"
#include "updater/folders.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The real file system with the program in the test installation and the
// temporary folder beside it.
class FuzzFiles : public LinuxFiles {
 public:
  std::string ProgramPath() override { return program; }
  std::string TempFolder() override { return temp; }
  std::string program;
  std::string temp;
};

class QuietView : public InstallView {
 public:
  std::u16string Text(int) override { return u""; }
  void SetStatusText(const std::u16string&) override {}
  void SetStatus(const std::u16string&, int) override {}
};

class NoSleeper : public Sleeper {
 public:
  void SleepMs(int64_t) override {}
};

struct Place {
  Place() {
    char pattern[] = "/tmp/corvane_bundle_fuzz_XXXXXX";
    root = mkdtemp(pattern);
    root += "/";
    home = root + "app/";
    files.temp = root + "tmp/";
    files.program = home + "renovo";
    fs::create_directories(home);
    fs::create_directories(files.temp);
    std::ofstream(home + kHomeMarker) << "";
    work = folders.WorkFolder();
    std::atexit([] { fs::remove_all(Get().root); });
  }
  static Place& Get() {
    static Place* place = new Place();
    return *place;
  }
  std::string root;
  std::string home;
  std::string work;
  FuzzFiles files;
  Folders folders{files};
};

[[noreturn]] void Escaped(const fs::path& path) {
  std::cerr << "update bundle fuzzer: " << path << " landed outside the "
            << "installation folder or is a link\n";
  std::abort();
}

// Everything below root is the installation, the work folder and the
// bundle; nothing else, and no links.
void CheckAndClean(Place& place) {
  const fs::path home = fs::path(place.home).lexically_normal();
  const fs::path temp = fs::path(place.files.temp).lexically_normal();
  for (auto it = fs::recursive_directory_iterator(place.root);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path path = it->path().lexically_normal();
    if (it->is_symlink()) Escaped(path);
    const auto inside = [&path](const fs::path& folder) {
      const std::string text = path.string();
      const std::string base = folder.string();
      return text.compare(0, base.size(), base) == 0;
    };
    if (!inside(home) && !inside(temp) &&
        path != fs::path(place.root).lexically_normal() / "app" &&
        path != fs::path(place.root).lexically_normal() / "tmp") {
      Escaped(path);
    }
  }
  for (const auto& entry : fs::directory_iterator(place.home)) {
    if (entry.path().filename() != kHomeMarker) fs::remove_all(entry.path());
  }
}

}  // namespace
}  // namespace corvane

CORVANE_FUZZ_TARGET(update_bundle) {
  using namespace corvane;
  Place& place = Place::Get();
  {
    std::ofstream out(place.work + "bundle.zip",
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data),
              static_cast<std::streamsize>(size));
  }
  LibzipOpener zips;
  NoSleeper sleeper;
  QuietView view;
  ExtractLimits limits;
  limits.max_entries = 64;
  limits.max_total_size = 1 << 20;
  BundleExtractor extractor(place.files, zips, sleeper, place.folders, view,
                            limits);
  RunRecord run;
  extractor.ExtractBundle(u"bundle.zip", &run);
  CheckAndClean(place);
  return 0;
}
