/*
 * Exercises BundleExtractor against the real file system. Each test builds a fresh tree in a
 * unique temporary folder, writes a zip with ZipBuilder into the work folder and runs
 * ExtractBundle. It then inspects the installation folder, the run record, the recorded statuses
 * and the fake sleeper's pauses. TestFiles points the program path into the installation folder
 * and the temporary folder into the test tree, so Folders finds the marker and makes its work
 * folder there. HeldLock stands in for another process that has a file in use. In every failing
 * case shown, the installation folder is left as it was.
 */
#include "updater/bundle_extractor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gtest/gtest.h"
#include "platform/linux/files/linux_files.h"
#include "platform/linux/zip/libzip_archive.h"
#include "platform/linux/zip/zip_builder.h"
#include "updater/install_test_support.h"

namespace corvane {
namespace {

// The real file system, with the program placed in the test's installation
// folder and the temporary folder inside the test's own folder.
class TestFiles : public LinuxFiles {
 public:
  std::string ProgramPath() override { return program; }
  std::string TempFolder() override { return temp; }
  // Set by the fixture's SetUp before any Folders call reads them.
  std::string program;
  std::string temp;
};

// Holds a shared flock on a file, as a browser holds a loaded library.
class HeldLock {
 public:
  // Neither a failed open nor a failed flock is reported; after a failed open fd_ is -1 and
  // nothing is held.
  explicit HeldLock(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0) flock(fd_, LOCK_SH);
  }
  ~HeldLock() { Release(); }
  // Closing the descriptor drops the flock. Setting fd_ to -1 lets Release run again, as the
  // destructor does after an explicit release, without closing twice.
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class BundleExtractorTest : public ::testing::Test {
 protected:
  // Builds root_/app/ as the installation folder, with the program path and the marker file in it
  // so FindHome stops there. It also builds root_/tmp/ as the temporary folder that holds the work
  // folder.
  void SetUp() override {
    // A plain LinuxFiles is used because files_ still has empty paths at this point.
    LinuxFiles plain;
    root_ = plain.MakeUniqueFolder(plain.TempFolder(), "extract_test");
    ASSERT_FALSE(root_.empty());
    home_ = root_ + "app/";
    files_.temp = root_ + "tmp/";
    files_.program = home_ + "renovo";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(files_.temp);
    Put(kHomeMarker, "");
    // WorkFolder makes the work folder under files_.temp now, so bundle_ names a file inside it.
    bundle_ = folders_.WorkFolder() + "bundle.zip";
    // A sentinel: a test that still expects 7 afterwards shows the extractor left the result code
    // untouched.
    run_.result_code = 7;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Writes a file below the installation folder.
  void Put(const std::string& name, const std::string& content) {
    std::filesystem::path path(home_ + name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
  // The content of a file below the installation folder, or "<none>".
  std::string Get(const std::string& name) {
    std::ifstream in(home_ + name, std::ios::binary);
    if (!in) return "<none>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Every file and folder below the installation folder, sorted.
  std::vector<std::string> Tree() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(home_)) {
      // Strips the home_ prefix so names compare as relative paths such as skin/Calendar.
      names.push_back(entry.path().string().substr(home_.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // A new extractor for each call, so repeated calls in one test share only the files, the view,
  // the sleeper's record and run_.
  bool Extract(ExtractLimits limits = {}) {
    BundleExtractor extractor(files_, zips_, sleeper_, folders_, view_, limits);
    return extractor.ExtractBundle(u"bundle.zip", &run_);
  }

  TestFiles files_;
  LibzipOpener zips_;
  FakeSleeper sleeper_;
  // Declared after files_, so it binds to an already constructed object.
  Folders folders_{files_};
  RecordingView view_;
  RunRecord run_;
  std::string root_;
  std::string home_;
  std::string bundle_;
};

TEST_F(BundleExtractorTest, FreeEntriesAreAllReplacedWithProgressFrom50) {
  Put("vey_lumeno.so", "old sign-in");
  Put("kyx_parlo.so", "old form-fill");
  ASSERT_TRUE(ZipBuilder()
                  .AddFile("vey_lumeno.so", "new sign-in")
                  .AddFile("kyx_parlo.so", "new form-fill", /*stored=*/true)
                  .AddFolder("skin")
                  .AddFile("skin/Calendar/default/back.png", "png")
                  .Write(bundle_));
  EXPECT_TRUE(Extract());
  EXPECT_EQ(run_.result_code, 0);
  EXPECT_EQ(run_.last_error, "no");
  EXPECT_EQ(Get("vey_lumeno.so"), "new sign-in");
  EXPECT_EQ(Get("kyx_parlo.so"), "new form-fill");
  EXPECT_EQ(Get("skin/Calendar/default/back.png"), "png");
  // The folder entry shows no status. The three file entries step through 50, 66 and 83, that is
  // 50 plus 50·i/3 rounded down for i = 0, 1, 2.
  EXPECT_EQ(view_.shown, (std::vector<RecordingView::Status>{
                             {"[12]", -1},
                             {"[15]vey_lumeno.so", 50},
                             {"[15]kyx_parlo.so", 66},
                             {"[15]back.png", 83},
                         }));
  // No file was in use, so no retry waits happened.
  EXPECT_TRUE(sleeper_.pauses.empty());
  // Nothing but the entries (no temporary files) is left behind.
  EXPECT_EQ(Tree(), (std::vector<std::string>{
                        "dralo_lumeno.so", "kyx_parlo.so", "skin",
                        "skin/Calendar", "skin/Calendar/default",
                        "skin/Calendar/default/back.png", "vey_lumeno.so"}));
}

TEST_F(BundleExtractorTest, ExistingWidgetDescriptionsAreKept) {
  Put("abc/widgets/x.xml", "user's widget");
  Put("abc/Widgets/y.xml", "old y");
  Put("widgets/top.xml", "old top");
  ASSERT_TRUE(ZipBuilder()
                  .AddFile("abc/widgets/x.xml", "bundled widget")
                  .AddFile("abc/widgets/new.XML", "new widget")
                  .AddFile("abc/Widgets/y.xml", "new y")
                  .AddFile("widgets/top.xml", "new top")
                  .Write(bundle_));
  EXPECT_TRUE(Extract());
  // An existing file in a widgets folder below another folder is kept, while a new file there is
  // still written.
  EXPECT_EQ(Get("abc/widgets/x.xml"), "user's widget");
  EXPECT_EQ(Get("abc/widgets/new.XML"), "new widget");
  EXPECT_EQ(Get("abc/Widgets/y.xml"), "new y");  // the case differs
  EXPECT_EQ(Get("widgets/top.xml"), "new top");  // no folder above
  EXPECT_EQ(run_.result_code, 0);
}

TEST_F(BundleExtractorTest, LockedSkippableFilesStayOld) {
  // The skip names match in any case.
  Put("suninstall.EXE", "old uninstaller");
  Put("Skin/calendar/default/BACK.PNG", "old png");
  HeldLock first(home_ + "suninstall.EXE");
  HeldLock second(home_ + "Skin/calendar/default/BACK.PNG");
  ASSERT_TRUE(ZipBuilder()
                  .AddFile("suninstall.EXE", "new uninstaller")
                  .AddFile("a.txt", "a")
                  .AddFile("Skin/calendar/default/BACK.PNG", "new png")
                  .Write(bundle_));
  EXPECT_TRUE(Extract());
  // The skipped entries show up in last_event, yet the run still succeeds with code 0.
  EXPECT_EQ(run_.last_event, "_Skip_Extract");
  EXPECT_EQ(Get("suninstall.EXE"), "old uninstaller");
  EXPECT_EQ(Get("Skin/calendar/default/BACK.PNG"), "old png");
  EXPECT_EQ(Get("a.txt"), "a");
  EXPECT_EQ(run_.result_code, 0);
  EXPECT_TRUE(sleeper_.pauses.empty());
}

TEST_F(BundleExtractorTest, ALockedFileIsRetriedFiveTimesThenFails) {
  Put("SUninstall.dll", "old");
  HeldLock lock(home_ + "SUninstall.dll");
  ASSERT_TRUE(ZipBuilder()
                  .AddFile("before.txt", "before")
                  .AddFile("SUninstall.dll", "new")
                  .AddFile("after.txt", "after")
                  .Write(bundle_));
  EXPECT_FALSE(Extract());
  EXPECT_EQ(run_.result_code, 12);
  EXPECT_EQ(run_.last_error, "Extract Fail:SUninstall.dll");
  // Five waits of 800 each, recorded by the fake sleeper rather than slept.
  EXPECT_EQ(sleeper_.pauses, std::vector<int64_t>(5, 800));
  // Nothing changed: no entry before the locked one either.
  EXPECT_EQ(Get("before.txt"), "<none>");
  EXPECT_EQ(Get("SUninstall.dll"), "old");
  EXPECT_EQ(Get("after.txt"), "<none>");
}

TEST_F(BundleExtractorTest, ALockReleasedDuringTheWaitsLetsTheFileBeReplaced) {
  Put("lib.so", "old");
  auto lock = std::make_unique<HeldLock>(home_ + "lib.so");
  // on_pause is keyed by the wait's number. The lock goes during the second wait, the next check
  // finds the file free, and exactly two waits are recorded.
  sleeper_.on_pause[2] = [&] { lock.reset(); };
  ASSERT_TRUE(ZipBuilder().AddFile("lib.so", "new").Write(bundle_));
  EXPECT_TRUE(Extract());
  EXPECT_EQ(Get("lib.so"), "new");
  EXPECT_EQ(sleeper_.pauses.size(), 2u);
  EXPECT_EQ(run_.result_code, 0);
}

TEST_F(BundleExtractorTest, TwoLockedFilesShareTheFiveRetries) {
  Put("a.so", "old a");
  Put("b.so", "old b");
  auto lock_a = std::make_unique<HeldLock>(home_ + "a.so");
  HeldLock lock_b(home_ + "b.so");
  // a.so is let go after three waits; b.so then has only two left.
  sleeper_.on_pause[3] = [&] { lock_a.reset(); };
  ASSERT_TRUE(ZipBuilder()
                  .AddFile("a.so", "new a")
                  .AddFile("b.so", "new b")
                  .Write(bundle_));
  EXPECT_FALSE(Extract());
  EXPECT_EQ(sleeper_.pauses.size(), 5u);
  // a.so stays old although it was free by then, because the failure on b.so discards the whole
  // extraction.
  EXPECT_EQ(Get("a.so"), "old a");
  EXPECT_EQ(Get("b.so"), "old b");
  EXPECT_EQ(run_.result_code, 12);
  EXPECT_EQ(run_.last_error, "Extract Fail:b.so");
}

TEST_F(BundleExtractorTest, RefusalsBeforeTheArchiveIsRead) {
  // No bundle.
  EXPECT_FALSE(Extract());
  EXPECT_EQ(run_.result_code, 10);

  // A bundle name that would leave the work folder.
  ASSERT_TRUE(ZipBuilder().AddFile("x", "x").Write(root_ + "tmp/evil.zip"));
  BundleExtractor extractor(files_, zips_, sleeper_, folders_, view_);
  // Resets the sentinel so the next 10 comes from this call.
  run_.result_code = 7;
  EXPECT_FALSE(extractor.ExtractBundle(u"../evil.zip", &run_));
  EXPECT_EQ(run_.result_code, 10);

  // No marker in the program's folder or its four ancestors.
  ASSERT_TRUE(ZipBuilder().AddFile("x", "x").Write(bundle_));
  // Without the marker FindHome finds no installation folder, giving code 11, even though the
  // bundle itself is valid.
  std::filesystem::remove(home_ + kHomeMarker);
  run_.result_code = 7;
  EXPECT_FALSE(Extract());
  EXPECT_EQ(run_.result_code, 11);
  // The marker was the only file, so an empty tree shows nothing was written.
  EXPECT_EQ(Tree(), std::vector<std::string>{});
}

TEST_F(BundleExtractorTest, EntriesLeavingTheFolderRefuseTheWholeBundle) {
  static const char* const kHostile[] = {
      "../escape.txt",    "/tmp/absolute.txt",     "a/../../escape.txt",
      "C:/Windows/x.dll", "a\\..\\..\\escape.txt",
  };
  for (const char* name : kHostile) {
    ASSERT_TRUE(ZipBuilder()
                    .AddFile("first.txt", "would be written first")
                    .AddFile(name, "hostile")
                    .Write(bundle_));
    // A fresh record for each name, so last_error and the sentinel belong to this attempt alone.
    run_ = RunRecord();
    run_.result_code = 7;
    EXPECT_FALSE(Extract()) << name;
    EXPECT_EQ(run_.last_error, std::string("bundle_unsafe_entry:") + name);
    // An unsafe entry leaves result_code at the sentinel; only last_error reports it.
    EXPECT_EQ(run_.result_code, 7) << name;
    // first.txt precedes the hostile entry yet is absent, so the entries are checked before any is
    // written.
    EXPECT_EQ(Tree(), std::vector<std::string>{"dralo_lumeno.so"}) << name;
  }
  // The escape target one level above the installation folder.
  EXPECT_FALSE(std::filesystem::exists(root_ + "escape.txt"));
}

TEST_F(BundleExtractorTest, LinkEntriesRefuseTheWholeBundle) {
  ASSERT_TRUE(ZipBuilder()
                  .AddFile("first.txt", "would be written first")
                  .AddSymlink("plugins", "/etc")
                  .AddFile("plugins/passwd", "hostile")
                  .Write(bundle_));
  EXPECT_FALSE(Extract());
  // The link entry itself is named, ahead of the entry that would pass through it.
  EXPECT_EQ(run_.last_error, "bundle_unsafe_entry:plugins");
  EXPECT_EQ(Tree(), std::vector<std::string>{"dralo_lumeno.so"});
}

TEST_F(BundleExtractorTest, ALinkInsideTheFolderCannotCarryEntriesOut) {
  // A real link home/plugins to a folder outside the installation folder; entries reaching through
  // it must be refused.
  std::filesystem::create_directories(root_ + "outside");
  std::filesystem::create_directory_symlink(root_ + "outside",
                                            home_ + "plugins");
  static const struct {
    const char* entry;
    bool folder;
  } kCases[] = {
      {"plugins/x.so", false},
      {"plugins/deeper/x.so", false},
      {"plugins", true},
  };
  for (const auto& c : kCases) {
    ZipBuilder builder;
    builder.AddFile("first.txt", "would be written first");
    if (c.folder) {
      builder.AddFolder(c.entry);
    } else {
      builder.AddFile(c.entry, "hostile");
    }
    ASSERT_TRUE(builder.Write(bundle_));
    run_ = RunRecord();
    EXPECT_FALSE(Extract()) << c.entry;
    // A folder entry's name carries the trailing slash zip uses for folders, so the reported name
    // ends with '/'.
    EXPECT_EQ(run_.last_error, std::string("bundle_unsafe_entry:") + c.entry +
                                   (c.folder ? "/" : ""));
    EXPECT_EQ(Get("first.txt"), "<none>") << c.entry;
    // Nothing reached the link's target.
    EXPECT_TRUE(std::filesystem::is_empty(root_ + "outside")) << c.entry;
  }
}

TEST_F(BundleExtractorTest, AFileThatIsALinkIsReplacedNotFollowed) {
  std::ofstream(root_ + "target.txt") << "outside";
  std::filesystem::create_symlink(root_ + "target.txt", home_ + "linked.txt");
  ASSERT_TRUE(ZipBuilder().AddFile("linked.txt", "new").Write(bundle_));
  EXPECT_TRUE(Extract());
  EXPECT_EQ(Get("linked.txt"), "new");
  // The link was replaced by a regular file, and its target outside keeps its text.
  EXPECT_FALSE(std::filesystem::is_symlink(home_ + "linked.txt"));
  std::ifstream in(root_ + "target.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "outside");
}

TEST_F(BundleExtractorTest, CountAndSizeAreCapped) {
  ZipBuilder builder;
  // Four entries of 60 bytes each: 240 bytes in all.
  for (int i = 0; i < 4; ++i) {
    builder.AddFile("f" + std::to_string(i), std::string(60, 'x'));
  }
  ASSERT_TRUE(builder.Write(bundle_));
  // Limits are {max_entries, max_total_size}. Both are inclusive, since exactly 4 entries and 240
  // bytes pass.
  static const struct {
    ExtractLimits limits;
    bool ok;
  } kCases[] = {
      {{3, 1000}, false},  // one entry too many
      {{4, 239}, false},   // one byte too many
      {{4, 240}, true},
  };
  for (const auto& c : kCases) {
    run_ = RunRecord();
    EXPECT_EQ(Extract(c.limits), c.ok)
        << c.limits.max_entries << " " << c.limits.max_total_size;
    if (!c.ok) {
      EXPECT_EQ(run_.last_error, "bundle_too_large");
      // A capped bundle writes nothing.
      EXPECT_EQ(Tree(), std::vector<std::string>{"dralo_lumeno.so"});
    }
  }
}

TEST_F(BundleExtractorTest, ATruncatedArchiveFailsWithNothingWritten) {
  ASSERT_TRUE(ZipBuilder()
                  .AddFile("a.txt", std::string(4000, 'a'))
                  .AddFile("b.txt", std::string(4000, 'b'))
                  .Write(bundle_));
  // Cutting 30 bytes removes the zip's end-of-central-directory record, which takes at least the
  // last 22 bytes, so the archive cannot be opened.
  std::filesystem::resize_file(bundle_,
                               std::filesystem::file_size(bundle_) - 30);
  EXPECT_FALSE(Extract());
  EXPECT_EQ(run_.last_error, "bundle_unreadable");
  EXPECT_EQ(Tree(), std::vector<std::string>{"dralo_lumeno.so"});
}

TEST_F(BundleExtractorTest, ADamagedEntryFailsWithNothingChanged) {
  Put("b.txt", "old b");
  const std::string damaged = "content of b that gets damaged in the archive";
  // b.txt is stored uncompressed so its text appears verbatim in the archive bytes and can be
  // found and altered.
  ASSERT_TRUE(ZipBuilder()
                  .AddFile("a.txt", "new a")
                  .AddFile("b.txt", damaged, /*stored=*/true)
                  .AddFile("c.txt", "new c")
                  .Write(bundle_));
  std::string bytes;
  {
    std::ifstream in(bundle_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
  }
  size_t at = bytes.find(damaged);
  ASSERT_NE(at, std::string::npos);
  // Flipping one bit makes b's data disagree with the CRC recorded for the entry, which only shows
  // when the entry is read.
  bytes[at + 5] ^= 0x01;
  std::ofstream(bundle_, std::ios::binary | std::ios::trunc) << bytes;
  // Written after the archive is rewritten; the failed extraction must keep it.
  Put("system/vemmo/result.xml", "companion");

  EXPECT_FALSE(Extract());
  EXPECT_EQ(run_.last_error, "Extract Fail:b.txt");
  EXPECT_EQ(run_.result_code, 20003);
  // a.txt comes before the damaged entry and still is not written.
  EXPECT_EQ(Get("a.txt"), "<none>");
  EXPECT_EQ(Get("b.txt"), "old b");
  EXPECT_EQ(Get("c.txt"), "<none>");
  // The extraction did not complete, so the companion's result stays; no
  // staging folder is left.
  EXPECT_EQ(Get("system/vemmo/result.xml"), "companion");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"b.txt", "dralo_lumeno.so",
                                              "system", "system/vemmo",
                                              "system/vemmo/result.xml"}));
}

TEST_F(BundleExtractorTest, TheCompanionResultIsRemovedAfterEveryExtraction) {
  Put("system/vemmo/result.xml", "companion");
  ASSERT_TRUE(ZipBuilder().AddFile("a.txt", "a").Write(bundle_));
  // A successful extraction removes the companion's result file.
  EXPECT_TRUE(Extract());
  EXPECT_EQ(Get("system/vemmo/result.xml"), "<none>");
  // Also fine when there is none.
  EXPECT_TRUE(Extract());
}

TEST_F(BundleExtractorTest, FolderEntriesMakeFoldersWithoutLockTests) {
  std::filesystem::create_directories(home_ + "existing");
  ASSERT_TRUE(ZipBuilder()
                  .AddFolder("existing")
                  .AddFolder("fresh/inner")
                  .AddFile("fresh/inner/f.txt", "f")
                  .Write(bundle_));
  EXPECT_TRUE(Extract());
  EXPECT_TRUE(std::filesystem::is_directory(home_ + "fresh/inner"));
  EXPECT_EQ(Get("fresh/inner/f.txt"), "f");
  // Folder entries are never tested for locks, so no waits occur even though one folder already
  // exists.
  EXPECT_TRUE(sleeper_.pauses.empty());
}

}  // namespace
}  // namespace corvane
