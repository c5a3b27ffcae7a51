/*
 * Implements LinuxFiles over POSIX calls. Writes go through FdSink, which gathers small pieces
 * into writes of up to 256 KiB. ReplaceFile and WriteNewFile keep the same order: fill the sink,
 * flush, set the mode bits, close, then publish, or unlink on any failure. ProbeWrite uses a
 * non-blocking exclusive flock to learn whether another open file holds a lock. Fd scopes
 * descriptors so that early returns close them, and ParentOf and NameOf split a path at its last
 * slash to build the temporary name beside the target.
 */
#include "platform/linux/files/linux_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace corvane {
namespace {

// Closes a descriptor when it leaves scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    // A negative value means nothing is held.
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor back so the caller can close it and check the result. The destructor then
  // sees -1 and does nothing.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Writes everything to fd, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked. The loop drops what was written and repeats until the
    // view is empty.
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A sink that buffers into large writes: entries arrive in small pieces.
class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

  // Suppose 200 KiB are buffered and 100 KiB arrive. The sum exceeds 256 KiB, so the 200 KiB are
  // flushed and the 100 KiB buffered. A single piece of 256 KiB or more is written directly after
  // the flush.
  bool Write(std::string_view bytes) override {
    // After one failed write every later call fails, so a fill cannot carry on past a lost chunk.
    if (failed_) return false;
    if (buffer_.size() + bytes.size() > kBufferSize) {
      if (!Flush()) return false;
      if (bytes.size() >= kBufferSize) {
        failed_ = !WriteAll(fd_, bytes);
        return !failed_;
      }
    }
    buffer_.append(bytes);
    return true;
  }

  bool Flush() {
    if (failed_) return false;
    failed_ = !WriteAll(fd_, buffer_);
    // The buffer is emptied even when the write failed.
    buffer_.clear();
    return !failed_;
  }

 private:
  static constexpr size_t kBufferSize = 256 * 1024;
  int fd_;
  bool failed_ = false;
  std::string buffer_;
};

// "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // "a/b" gives "b"; a path ending in '/' gives "".
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string LinuxFiles::ProgramPath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink neither adds a terminator nor reports truncation. A result that fills all 4096 bytes
  // may have been cut, so it is rejected and "" is returned.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string LinuxFiles::TempFolder() {
  const char* dir = getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp, and the result always ends with '/'.
  std::string folder = (dir != nullptr && dir[0] != '\0') ? dir : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool LinuxFiles::Exists(const std::string& path) {
  struct stat st;
  // lstat means a dangling link still counts as existing. IsFolder uses stat and so follows links.
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool LinuxFiles::IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool LinuxFiles::IsLink(const std::string& path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string LinuxFiles::MakeUniqueFolder(const std::string& parent,
                                         std::string_view prefix) {
  // Parent "/tmp" and prefix "t" give "/tmp/tXXXXXX". mkdtemp rewrites the six X in place, which
  // is why a writable copy is made. The result ends in '/'; "" means failure, such as a missing
  // parent.
  std::string pattern = parent;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern.append(prefix);
  pattern += "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp creates the folder with mode 0700.
  if (mkdtemp(buffer.data()) == nullptr) return {};
  return std::string(buffer.data()) + "/";
}

bool LinuxFiles::CreateFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t start = 0;
  // For "a/b/c", mkdir runs on "a", "a/b" and "a/b/c". A leading slash yields an empty first
  // prefix, which is skipped. EEXIST is tolerated at each step, so a file standing in the way is
  // caught only by the final IsFolder.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    size_t end = slash == std::string::npos ? path.size() : slash;
    partial = path.substr(0, end);
    if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 &&
        errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return IsFolder(path);
}

WriteProbe LinuxFiles::ProbeWrite(const std::string& path) {
  // No O_CREAT or O_TRUNC, so probing never creates a file or alters its content.
  int raw = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (raw < 0 && errno == ETXTBSY) {
    // A running program (the updater itself): it cannot be opened for
    // writing, but ReplaceFile renames a new file over it, which it may.
    // Its lock decides, as for any other file.
    raw = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  }
  Fd fd(raw);
  if (fd.get() < 0) {
    // Any other open failure, such as EISDIR for a folder, reports kDenied.
    return errno == ENOENT ? WriteProbe::kMissing : WriteProbe::kDenied;
  }
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    // The exclusive request fails with EWOULDBLOCK while any other open file holds even a shared
    // lock.
    return errno == EWOULDBLOCK ? WriteProbe::kLocked : WriteProbe::kDenied;
  }
  // Closing the descriptor lets the lock go.
  return WriteProbe::kFree;
}

bool LinuxFiles::ReplaceFile(const std::string& path, const Fill& fill) {
  if (path.empty() || path.back() == '/') return false;
  // "/opt/app/lib.so" gives "/opt/app/.lib.so.XXXXXX". Keeping it in the same folder keeps the
  // rename within one file system.
  std::string temp = ParentOf(path) + "/." + NameOf(path) + ".XXXXXX";
  std::vector<char> buffer(temp.begin(), temp.end());
  buffer.push_back('\0');
  // mkostemp creates the file owner-only and fills the X in the buffer. temp then takes that real
  // name for the rename or unlink.
  Fd fd(mkostemp(buffer.data(), O_CLOEXEC));
  if (fd.get() < 0) return false;
  temp.assign(buffer.data());

  mode_t mode = 0644;
  struct stat old;
  // lstat ignores a link's target. A replaced link, or any target without owner-execute, gets
  // 0644.
  if (lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      (old.st_mode & S_IXUSR) != 0) {
    mode = 0755;
  }

  FdSink sink(fd.get());
  // If fill fails, flush and chmod are skipped. close is still checked, because a deferred write
  // error can surface there.
  bool ok = fill(sink) && sink.Flush() && fchmod(fd.get(), mode) == 0;
  int raw = fd.Release();
  ok = (close(raw) == 0) && ok;
  // rename swaps the folder entry, so an open reader keeps the old content. On failure the
  // temporary file is removed and the target is left as it was.
  if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

bool LinuxFiles::ReadFile(const std::string& path, ByteSink& sink) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return false;
  // Reads in 256 KiB chunks and returns true only at end of file. A sink that refuses a chunk
  // stops the read with false.
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    ssize_t n = read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!sink.Write(std::string_view(buffer.data(), static_cast<size_t>(n)))) {
      return false;
    }
  }
}

bool LinuxFiles::Remove(const std::string& path) {
  return !path.empty() && unlink(path.c_str()) == 0;
}

bool LinuxFiles::MakeExecutable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  // Keeps every existing bit, special bits included, and adds only owner-execute. stat follows
  // links, so a link's target is the file that changes.
  return chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR) == 0;
}

bool LinuxFiles::IsExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & S_IXUSR) != 0;
}

// O_EXCL makes this fail when the path already exists, so nothing is ever overwritten. mode is
// masked to 0777, dropping special bits. durable adds fsync before close. Any failure removes the
// partly written file.
bool LinuxFiles::WriteNewFile(const std::string& path, uint32_t mode,
                              bool durable, const Fill& fill) {
  if (path.empty() || path.back() == '/') return false;
  // Owner-only until complete; the final bits are set before it is closed.
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
             0600));
  if (fd.get() < 0) return false;
  FdSink sink(fd.get());
  bool ok = fill(sink) && sink.Flush() &&
            fchmod(fd.get(), static_cast<mode_t>(mode & 0777)) == 0 &&
            (!durable || fsync(fd.get()) == 0);
  int raw = fd.Release();
  ok = (close(raw) == 0) && ok;
  if (!ok) unlink(path.c_str());
  return ok;
}

bool LinuxFiles::Rename(const std::string& from, const std::string& to) {
  return !from.empty() && !to.empty() && rename(from.c_str(), to.c_str()) == 0;
}

bool LinuxFiles::SyncFolder(const std::string& path) {
  // Syncing the folder makes created or renamed entries in it persist.
  Fd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && fsync(fd.get()) == 0;
}

bool LinuxFiles::SyncFileSystem(const std::string& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  return fd.get() >= 0 && syncfs(fd.get()) == 0;
}

bool LinuxFiles::RemoveFolder(const std::string& path) {
  return !path.empty() && rmdir(path.c_str()) == 0;
}

bool LinuxFiles::RemoveTree(const std::string& path) {
  if (path.empty()) return false;
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  struct stat st;
  // A path that does not exist counts as removed.
  if (lstat(trimmed.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(trimmed.c_str()) == 0;
  for (const std::string& name : ListFolder(trimmed)) {
    // Failures below are ignored here; the final rmdir then fails if anything remains.
    RemoveTree(trimmed + "/" + name);
  }
  return rmdir(trimmed.c_str()) == 0;
}

std::vector<std::string> LinuxFiles::ListFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  // readdir gives no set order. A folder that cannot be opened yields the same empty list as an
  // empty folder.
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  return names;
}

}  // namespace corvane
