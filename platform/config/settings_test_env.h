// Test fixture: HOME and the XDG folders point into a fresh temporary
// folder for each test, CORVANE_SETTINGS is unset, and everything is put
// back (and the folder removed) afterwards. For tests of this folder.
#ifndef PLATFORM_CONFIG_SETTINGS_TEST_ENV_H_
#define PLATFORM_CONFIG_SETTINGS_TEST_ENV_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace corvane {

class SettingsEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVars) {
      const char* v = getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane_test.XXXXXX")
            .string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    unsetenv("CORVANE_SETTINGS");
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kVars); ++i) {
      if (saved_[i]) {
        setenv(kVars[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kVars[i]);
      }
    }
    std::filesystem::remove_all(dir_);
  }

  // Writes `text` to dir_/relative (making folders) and returns the path.
  std::string Write(const std::string& relative, const std::string& text) {
    std::filesystem::path path = std::filesystem::path(dir_) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path.string();
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static constexpr const char* kVars[] = {"HOME", "XDG_DATA_HOME",
                                          "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                                          "CORVANE_SETTINGS"};
  std::vector<std::optional<std::string>> saved_;
  std::string dir_;
};

}  // namespace corvane

#endif  // PLATFORM_CONFIG_SETTINGS_TEST_ENV_H_
