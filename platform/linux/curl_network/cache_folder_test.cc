/*
 * Tests CacheFolder directly on a fresh temporary folder: file naming, which paths count as inside
 * the folder, folder creation and modes, and replacement through Store. It also covers the refusal
 * to replace or reopen a held file, the error kinds of OpenExclusive, whole-file reads, and a hold
 * taken by a separate process. Store drives Ensure, CreateTemporary and Commit in the same order
 * as a download. Names counts the folder's entries to prove that no temporary file is left behind.
 */
#include "platform/linux/curl_network/cache_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace corvane {
namespace {

// A fresh folder under the temporary folder, removed with its files.
class TempFolder {
 public:
  TempFolder() {
    // TMPDIR is used only when it is set and non-empty; otherwise the folder goes under /tmp.
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") +
        "/corvane-cache-XXXXXX";
    // mkdtemp rewrites the X's in `pattern`; on failure the path stays empty and the destructor
    // removes nothing.
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempFolder() {
    if (!path_.empty()) {
      std::string command = "rm -rf '" + path_ + "'";
      (void)std::system(command.c_str());
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Lists the entries except "." and ".."; a folder that cannot be opened gives an empty list.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// A missing file reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Stores `content` as the cache file of `url` the way a download does.
NetResult Store(const CacheFolder& cache, const std::string& url,
                const std::string& content) {
  NetResult result;
  if (!cache.Ensure(&result)) return result;
  std::string temp;
  int fd = cache.CreateTemporary(cache.FileFor(url), &temp, &result);
  if (fd < 0) return result;
  // A single write is expected to take all of `content`; the test fails otherwise.
  EXPECT_EQ(::write(fd, content.data(), content.size()),
            static_cast<ssize_t>(content.size()));
  return cache.Commit(fd, temp, cache.FileFor(url));
}

TEST(CacheFolderTest, NamesFilesByTheAddressDigest) {
  CacheFolder cache("/var/cache/x/");
  // The constructor stripped the trailing slash.
  EXPECT_EQ(cache.folder(), "/var/cache/x");
  // SHA-256 of "abc".
  EXPECT_EQ(cache.FileFor("abc"),
            "/var/cache/x/"
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_NE(cache.FileFor("http://a.example/1"),
            cache.FileFor("http://a.example/2"));
}

TEST(CacheFolderTest, ContainsOnlyFilesDirectlyInTheFolder) {
  CacheFolder cache("/c/d");
  static const struct {
    const char* path;
    bool inside;
  } kCases[] = {
      {"/c/d/abc", true},   {"/c/d/", false},       {"/c/d", false},
      {"/c/dx/abc", false}, {"/c/d/a/b", false},    {"/c/d/..", false},
      {"/c/d/.", false},    {"/etc/passwd", false}, {"c/d/abc", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(cache.Contains(c.path), c.inside) << c.path;
  }
}

TEST(CacheFolderTest, CreatesMissingFoldersOwnerOnly) {
  TempFolder temp;
  // Two levels are missing, so Ensure must create the intermediate folder as well as the last one.
  CacheFolder cache(temp.path() + "/a/b");
  NetResult result;
  ASSERT_TRUE(cache.Ensure(&result)) << result.message;
  for (const std::string& folder : {temp.path() + "/a", temp.path() + "/a/b"}) {
    struct stat info;
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_TRUE(cache.Ensure(&result));  // again: nothing to do
}

TEST(CacheFolderTest, EnsureFailsWhenAFileIsInTheWay) {
  TempFolder temp;
  std::ofstream(temp.path() + "/file") << "x";
  CacheFolder cache(temp.path() + "/file");
  NetResult result;
  // mkdir sees EEXIST for the file and moves on; the stat check then finds that it is not a
  // folder.
  EXPECT_FALSE(cache.Ensure(&result));
  EXPECT_EQ(result.error, NetError::kFile);
}

TEST(CacheFolderTest, CommitReplacesTheFileAndLeavesNoTemporary) {
  TempFolder temp;
  CacheFolder cache(temp.path());
  ASSERT_TRUE(Store(cache, "u", "first").ok());
  ASSERT_TRUE(Store(cache, "u", "second").ok());
  EXPECT_EQ(ReadFile(cache.FileFor("u")), "second");
  // One entry means the temporary file of each Store was renamed away and not left beside the
  // target.
  EXPECT_EQ(Names(temp.path()).size(), 1u);
  struct stat info;
  ASSERT_EQ(::stat(cache.FileFor("u").c_str(), &info), 0);
  // The 0600 mode comes from mkostemp and survives the rename.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(CacheFolderTest, HeldFileIsNeitherReopenedNorReplaced) {
  TempFolder temp;
  CacheFolder cache(temp.path());
  ASSERT_TRUE(Store(cache, "u", "old").ok());
  NetResult result;
  auto held = cache.OpenExclusive(cache.FileFor("u"), &result);
  ASSERT_NE(held, nullptr) << result.message;

  // Refused although this same process holds the file: the second open gets its own lock.
  EXPECT_EQ(cache.OpenExclusive(cache.FileFor("u"), &result), nullptr);
  EXPECT_EQ(result.error, NetError::kLocked);

  // A download while it is held succeeds but leaves the held file alone.
  EXPECT_TRUE(Store(cache, "u", "new").ok());
  std::string content;
  ASSERT_TRUE(held->ReadAll(&content));
  EXPECT_EQ(content, "old");
  EXPECT_EQ(ReadFile(cache.FileFor("u")), "old");
  // The dropped fresh copy was removed, so only the held file remains.
  EXPECT_EQ(Names(temp.path()).size(), 1u);

  held.reset();
  // Once the hold ends, Commit can take the lock and replace the file.
  EXPECT_TRUE(Store(cache, "u", "new").ok());
  EXPECT_EQ(ReadFile(cache.FileFor("u")), "new");
}

TEST(CacheFolderTest, OpenFailures) {
  TempFolder temp;
  CacheFolder cache(temp.path());
  ASSERT_TRUE(Store(cache, "u", "x").ok());
  ::symlink(cache.FileFor("u").c_str(), (temp.path() + "/link").c_str());
  static const struct {
    std::string path;
    NetError error;
  } kCases[] = {
      {temp.path() + "/missing", NetError::kNotFound},
      {"/etc/hostname", NetError::kBadRequest},
      {temp.path() + "/../x", NetError::kBadRequest},
      {temp.path() + "/link", NetError::kFile},
  };
  for (const auto& c : kCases) {
    NetResult result;
    EXPECT_EQ(cache.OpenExclusive(c.path, &result), nullptr) << c.path;
    EXPECT_EQ(result.error, c.error) << c.path;
  }
  // The two entries are the cache file and the link; no failed open created a file.
  EXPECT_EQ(Names(temp.path()).size(), 2u);  // nothing was created
}

TEST(CacheFolderTest, ReadsTheWholeFileIncludingZeroBytes) {
  TempFolder temp;
  CacheFolder cache(temp.path());
  std::string content("a\0b", 3);
  // Together 300003 bytes, with a zero byte at index 1.
  content += std::string(300000, 'z');
  ASSERT_TRUE(Store(cache, "u", content).ok());
  NetResult result;
  auto file = cache.OpenExclusive(cache.FileFor("u"), &result);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), static_cast<int64_t>(content.size()));
  // Pre-filled to show that ReadAll replaces the string's content instead of appending to it.
  std::string read = "previous";
  ASSERT_TRUE(file->ReadAll(&read));
  EXPECT_EQ(read, content);
}

TEST(CacheFolderTest, FileHeldByAnotherProcessIsLocked) {
  TempFolder temp;
  CacheFolder cache(temp.path());
  ASSERT_TRUE(Store(cache, "u", "old").ok());
  const std::string path = cache.FileFor("u");
  // `ready` carries one byte from the child, 1 when it holds the lock. The child reads `release`
  // until the parent closes its write end.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    int fd = ::open(path.c_str(), O_RDONLY);
    char byte = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
    (void)::write(ready[1], &byte, 1);
    (void)::read(release[0], &byte, 1);  // until the parent closes it
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 1);

  NetResult result;
  EXPECT_EQ(cache.OpenExclusive(path, &result), nullptr);
  EXPECT_EQ(result.error, NetError::kLocked);
  EXPECT_TRUE(Store(cache, "u", "new").ok());
  // Store still reports success, but the file held by the child keeps its old content.
  EXPECT_EQ(ReadFile(path), "old");

  ::close(release[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  // The child's lock ended with its exit, so the hold can now be taken.
  EXPECT_NE(cache.OpenExclusive(path, &result), nullptr);
}

}  // namespace
}  // namespace corvane
