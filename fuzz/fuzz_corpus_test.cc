// Replays every fuzz target's corpus folder (fuzz/corpus/<name>/): the seeds
// and each input that once made a target crash or hang. A finding of the
// sanitizers or a crash fails the test binary; the test also checks that
// every target has a corpus and every corpus a target.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace corvane {
namespace {

std::map<std::string, FuzzBody>& Targets() {
  static auto* targets = new std::map<std::string, FuzzBody>();
  return *targets;
}

std::vector<std::filesystem::path> CorpusFiles(const std::string& name) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path folder =
      std::filesystem::path(CORVANE_FUZZ_CORPUS) / name;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzCorpusTest, EveryTargetHasACorpusAndEveryCorpusATarget) {
  std::set<std::string> folders;
  for (const auto& entry :
       std::filesystem::directory_iterator(CORVANE_FUZZ_CORPUS)) {
    if (entry.is_directory()) folders.insert(entry.path().filename());
  }
  std::set<std::string> names;
  for (const auto& [name, body] : Targets()) names.insert(name);
  EXPECT_EQ(folders, names);
  for (const std::string& name : names) {
    EXPECT_FALSE(CorpusFiles(name).empty()) << name;
  }
}

TEST(FuzzCorpusTest, EveryInputOfEveryCorpusRunsCleanly) {
  for (const auto& [name, body] : Targets()) {
    for (const auto& path : CorpusFiles(name)) {
      SCOPED_TRACE(path.string());
      std::ifstream in(path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      EXPECT_EQ(
          body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
          0);
    }
  }
}

}  // namespace

bool RegisterFuzzTarget(const char* name, FuzzBody body) {
  Targets()[name] = body;
  return true;
}

}  // namespace corvane
