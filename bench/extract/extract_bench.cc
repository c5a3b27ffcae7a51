// Installation of a 2,000-file, ~100 MB bundle by ExtractBundle (libzip,
// staged beside the installation, flushed to the disk, then switched over
// through the journal) against `unzip -o` of the same archive (which
// flushes nothing), in the same run. Each iteration extracts into a fresh
// installation folder; the "Over" variant replaces the files of an earlier
// extraction. Dirty data is written out (sync, untimed) before each iteration:
// the files an update replaces were written long ago, and on ext4 replacing or
// truncating a file whose data is still being written waits for it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/linux/files/linux_files.h"
#include "platform/linux/zip/libzip_archive.h"
#include "platform/linux/zip/zip_builder.h"
#include "updater/bundle_extractor.h"

namespace corvane {
namespace {

constexpr int kFiles = 2000;
constexpr size_t kFileSize = 50 * 1024;

class BenchFiles : public LinuxFiles {
 public:
  std::string ProgramPath() override { return program; }
  std::string TempFolder() override { return temp; }
  std::string program;
  std::string temp;
};

class NullView : public InstallView {
 public:
  std::u16string Text(int n) override { return u""; }
  void SetStatusText(const std::u16string&) override {}
  void SetStatus(const std::u16string&, int) override {}
};

// Text-like content from a small vocabulary: deflates about as well as
// program files and resources do.
std::string MakeContent(std::mt19937& random) {
  static const char* const kWords[] = {
      "kyx",  "parlo", "vey",  "lumeno", "renovo", "window", "button", "0x40",
      "\n",   "\t",    "data", "field",  "value",  "=",      "{",      "}",
      "skin", "png",   "AAAA", "1024",   "return", "const",  "int",    ";"};
  std::string text;
  text.reserve(kFileSize + 16);
  std::uniform_int_distribution<int> pick(0, std::size(kWords) - 1);
  std::uniform_int_distribution<int> noise(0, 255);
  while (text.size() < kFileSize) {
    text += kWords[pick(random)];
    text += ' ';
    if (pick(random) == 0) text += static_cast<char>(noise(random));
  }
  text.resize(kFileSize);
  return text;
}

// The archive and a scratch folder, made once for the whole run.
struct Fixture {
  Fixture() {
    LinuxFiles files;
    root = files.MakeUniqueFolder(files.TempFolder(), "extract_bench");
    std::filesystem::create_directories(root + "tmp");
    std::mt19937 random(42);
    ZipBuilder builder;
    for (int i = 0; i < kFiles; ++i) {
      builder.AddFile("folder" + std::to_string(i % 40) + "/sub" +
                          std::to_string(i % 7) + "/file" + std::to_string(i) +
                          ".bin",
                      MakeContent(random));
    }
    archive = root + "bundle.zip";
    std::string error;
    if (!builder.Write(archive, &error)) {
      fprintf(stderr, "cannot write the archive: %s\n", error.c_str());
      std::abort();
    }
  }
  ~Fixture() { std::filesystem::remove_all(root); }

  // A new empty installation folder (with its marker).
  std::string FreshHome() {
    std::string home = root + "home" + std::to_string(++homes) + "/";
    std::filesystem::create_directories(home);
    std::ofstream(home + kHomeMarker) << "";
    return home;
  }

  std::string root;
  std::string archive;
  int homes = 0;
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

bool ExtractInto(const std::string& home) {
  Fixture& fixture = TheFixture();
  BenchFiles files;
  files.program = home + "renovo";
  files.temp = fixture.root + "tmp/";
  LibzipOpener zips;
  ThreadSleeper sleeper;
  Folders folders(files);
  NullView view;
  // The bundle is expected in the work folder.
  std::string work = folders.WorkFolder();
  std::filesystem::create_hard_link(fixture.archive, work + "bundle.zip");
  BundleExtractor extractor(files, zips, sleeper, folders, view);
  RunRecord run;
  bool ok = extractor.ExtractBundle(u"bundle.zip", &run);
  std::filesystem::remove_all(work);
  return ok;
}

void BM_ExtractBundle(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    state.PauseTiming();
    std::string home = fixture.FreshHome();
    sync();
    state.ResumeTiming();
    if (!ExtractInto(home)) state.SkipWithError("extraction failed");
    state.PauseTiming();
    std::filesystem::remove_all(home);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFiles * kFileSize);
}

void BM_ExtractBundleOverExisting(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  std::string home = fixture.FreshHome();
  if (!ExtractInto(home)) state.SkipWithError("first extraction failed");
  for (auto _ : state) {
    state.PauseTiming();
    sync();
    state.ResumeTiming();
    if (!ExtractInto(home)) state.SkipWithError("extraction failed");
  }
  std::filesystem::remove_all(home);
  state.SetBytesProcessed(state.iterations() * kFiles * kFileSize);
}

void BM_UnzipO(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    state.PauseTiming();
    std::string home = fixture.FreshHome();
    std::string command =
        "unzip -o -q '" + fixture.archive + "' -d '" + home + "'";
    sync();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
    state.PauseTiming();
    std::filesystem::remove_all(home);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFiles * kFileSize);
}

void BM_UnzipOOverExisting(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  std::string home = fixture.FreshHome();
  std::string command =
      "unzip -o -q '" + fixture.archive + "' -d '" + home + "'";
  if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  for (auto _ : state) {
    state.PauseTiming();
    sync();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
  std::filesystem::remove_all(home);
  state.SetBytesProcessed(state.iterations() * kFiles * kFileSize);
}

// Interleaved so that both see the same machine load.
BENCHMARK(BM_UnzipO)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_ExtractBundle)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_UnzipOOverExisting)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_ExtractBundleOverExisting)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
