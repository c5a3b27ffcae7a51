/*
 * Tests LibzipOpener on archives that ZipBuilder writes into a per-test temporary folder. It
 * covers names, kinds, sizes and content, open failures on missing, cut and non-ZIP files,
 * checksum and sink failures, and names passed through unchanged.
 */
#include "platform/linux/zip/libzip_archive.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gtest/gtest.h"
#include "platform/linux/zip/zip_builder.h"

namespace corvane {
namespace {

// Collects everything it is given in text and never refuses bytes.
class StringSink : public ByteSink {
 public:
  bool Write(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
  std::string text;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class LibzipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs from sharing a folder. TearDown
    // removes the folder with everything in it.
    folder_ = std::filesystem::temp_directory_path() /
              ("zip_test_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "bundle.zip").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  std::string path_;
  LibzipOpener opener_;
};

TEST_F(LibzipArchiveTest, ReadsNamesKindsSizesAndContent) {
  // 300000 bytes exceeds the 256 KiB read buffer, so the read needs more than one chunk. The
  // i*7%13 pattern makes a misplaced chunk show up.
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 7 % 13);
  ASSERT_TRUE(ZipBuilder()
                  .AddFolder("skin")
                  .AddFile("skin/back.png", "png bytes", /*stored=*/true)
                  .AddFile("system/big.bin", big)
                  .AddFile("설명/안내.txt", "hello")
                  .AddSymlink("link", "/etc/passwd")
                  .Write(path_));
  std::string error;
  auto archive = opener_.Open(path_, &error);
  ASSERT_NE(archive, nullptr) << error;
  // Entries come back in the order they were added: the folder, two files, the non-ASCII name,
  // then the symlink.
  ASSERT_EQ(archive->EntryCount(), 5u);

  // The folder gained its trailing '/' in ZipBuilder, and the symlink's size is the length of its
  // target text.
  static const struct {
    const char* name;
    ZipEntryKind kind;
    uint64_t size;
  } kEntries[] = {
      {"skin/", ZipEntryKind::kFolder, 0},
      {"skin/back.png", ZipEntryKind::kFile, 9},
      {"system/big.bin", ZipEntryKind::kFile, 300000},
      {"설명/안내.txt", ZipEntryKind::kFile, 5},
      {"link", ZipEntryKind::kSymlink, 11},
  };
  for (uint64_t i = 0; i < 5; ++i) {
    ZipEntryInfo info;
    ASSERT_TRUE(archive->GetEntry(i, &info));
    EXPECT_EQ(info.name, kEntries[i].name);
    EXPECT_EQ(info.kind, kEntries[i].kind) << info.name;
    EXPECT_EQ(info.size, kEntries[i].size) << info.name;
  }
  ZipEntryInfo none;
  // Index 5 is one past the last entry, so GetEntry here and ReadEntry below must both fail.
  EXPECT_FALSE(archive->GetEntry(5, &none));

  StringSink sink;
  ASSERT_TRUE(archive->ReadEntry(2, sink));
  EXPECT_EQ(sink.text, big);
  StringSink folder;
  // A folder reads successfully and leaves the sink empty.
  EXPECT_TRUE(archive->ReadEntry(0, folder));
  EXPECT_EQ(folder.text, "");
  StringSink past_end;
  EXPECT_FALSE(archive->ReadEntry(5, past_end));
}

TEST_F(LibzipArchiveTest, MissingTruncatedAndForeignFilesDoNotOpen) {
  std::string error;
  // Nothing has been written to path_ yet, so this is the missing-file case, and it must also fill
  // in an error text.
  EXPECT_EQ(opener_.Open(path_, &error), nullptr);
  EXPECT_FALSE(error.empty());

  ASSERT_TRUE(
      ZipBuilder().AddFile("a.txt", std::string(5000, 'a')).Write(path_));
  std::string whole = ReadAll(path_);
  // Keeping only the first half drops the central directory at the end of the file.
  WriteAll(path_, whole.substr(0, whole.size() / 2));
  EXPECT_EQ(opener_.Open(path_, nullptr), nullptr);

  // A file that is not a ZIP archive at all.
  WriteAll(path_, "MZ this is a program, not an archive");
  EXPECT_EQ(opener_.Open(path_, nullptr), nullptr);
}

TEST_F(LibzipArchiveTest, WrongChecksumFailsTheRead) {
  const std::string content = "stored content that will be damaged";
  ASSERT_TRUE(ZipBuilder()
                  .AddFile("good.txt", "fine", true)
                  .AddFile("bad.txt", content, true)
                  .Write(path_));
  std::string bytes = ReadAll(path_);
  size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos);
  // The entry is stored, so its text lies verbatim in the file. Flipping bit 0x20 of one byte
  // keeps the size, leaving only the CRC-32 check to catch the damage.
  bytes[at + 3] ^= 0x20;
  WriteAll(path_, bytes);

  auto archive = opener_.Open(path_, nullptr);
  ASSERT_NE(archive, nullptr);
  StringSink good;
  // The undamaged entry still reads correctly.
  EXPECT_TRUE(archive->ReadEntry(0, good));
  EXPECT_EQ(good.text, "fine");
  StringSink bad;
  EXPECT_FALSE(archive->ReadEntry(1, bad));
}

TEST_F(LibzipArchiveTest, SinkThatStopsFailsTheRead) {
  ASSERT_TRUE(ZipBuilder().AddFile("a", std::string(1000, 'z')).Write(path_));
  auto archive = opener_.Open(path_, nullptr);
  ASSERT_NE(archive, nullptr);
  class FullSink : public ByteSink {
   public:
    // Refusing the very first chunk must make ReadEntry fail.
    bool Write(std::string_view) override { return false; }
  } full;
  EXPECT_FALSE(archive->ReadEntry(0, full));
}

TEST_F(LibzipArchiveTest, HostileNamesAreReportedAsStored) {
  // The reader does not judge names; the caller refuses them.
  ASSERT_TRUE(ZipBuilder()
                  .AddFile("../escape.txt", "x")
                  .AddFile("/abs/path", "x")
                  .AddFile("a\\..\\b", "x")
                  .Write(path_));
  auto archive = opener_.Open(path_, nullptr);
  ASSERT_NE(archive, nullptr);
  static const char* const kNames[] = {"../escape.txt", "/abs/path",
                                       "a\\..\\b"};
  for (uint64_t i = 0; i < 3; ++i) {
    ZipEntryInfo info;
    ASSERT_TRUE(archive->GetEntry(i, &info));
    // Each name is returned byte for byte as written, backslashes included.
    EXPECT_EQ(info.name, kNames[i]);
  }
}

}  // namespace
}  // namespace corvane
