/*
 * Implements the on-disk download cache. A file is named by the hex SHA-256 of its address, and a
 * download goes first to a temporary file in the same folder. Commit flushes that file and renames
 * it over the target, unless a reader holds the current file with flock. OpenExclusive hands
 * readers a HeldCacheFile whose descriptor keeps the exclusive lock until it is destroyed. Callers
 * go through Ensure, then CreateTemporary, then Commit, as DownloadToCache does; only folder_ is
 * kept, so calls share no other state.
 */
#include "platform/linux/curl_network/cache_folder.h"

#include <crypto++/sha.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace corvane {
namespace {

NetResult FileError(NetError error, const std::string& what, int code) {
  NetResult result;
  result.error = error;
  result.platform_code = code;
  result.message = what + ": " + std::strerror(code);
  return result;
}

std::string Sha256Hex(const std::string& bytes) {
  CryptoPP::SHA256 hash;
  unsigned char digest[CryptoPP::SHA256::DIGESTSIZE];
  hash.CalculateDigest(digest,
                       reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(sizeof digest * 2);
  // Each byte becomes two digits, high nibble first: 0x3f gives "3f". The 32-byte digest therefore
  // becomes 64 characters.
  for (unsigned char b : digest) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 15]);
  }
  return hex;
}

// A cache file held with an exclusive flock until destroyed.
class HeldCacheFile : public CacheFile {
 public:
  // Takes ownership of `fd`, which already holds the exclusive lock.
  explicit HeldCacheFile(int fd) : fd_(fd) {}
  ~HeldCacheFile() override { ::close(fd_); }  // also ends the hold

  int64_t Size() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
  }

  // Reads with pread at explicit offsets, so the descriptor's file position is neither used nor
  // moved. A file that grows after the fstat is read only up to the size seen then.
  bool ReadAll(std::string* out) override {
    int64_t size = Size();
    if (size < 0) return false;
    out->resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < out->size()) {
      ssize_t n = ::pread(fd_, out->data() + done, out->size() - done,
                          static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;  // the file ended sooner than its size said
      done += static_cast<size_t>(n);
    }
    // Trims `out` when the file turned out shorter than fstat reported, so no leftover bytes
    // remain at the end.
    out->resize(done);
    return true;
  }

 private:
  int fd_;
};

}  // namespace

// Trailing slashes are stripped but a lone "/" is kept: "/var/cache/x/" becomes "/var/cache/x" and
// "///" becomes "/".
CacheFolder::CacheFolder(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

std::string CacheFolder::FileFor(const std::string& url) const {
  return folder_ + "/" + Sha256Hex(url);
}

bool CacheFolder::Contains(const std::string& path) const {
  // Example with folder "/c/d": "/c/d/" and "/c/d" fail on length, and "/c/dx/abc" fails because
  // index 4 is not '/'. "/c/d/a/b" passes here but fails below because its name holds a '/'. An
  // empty folder rejects every path.
  if (folder_.empty() || path.size() <= folder_.size() + 1 ||
      path.compare(0, folder_.size(), folder_) != 0 ||
      path[folder_.size()] != '/') {
    return false;
  }
  std::string name = path.substr(folder_.size() + 1);
  return name.find('/') == std::string::npos && name != "." && name != "..";
}

bool CacheFolder::Ensure(NetResult* result) const {
  if (folder_.empty()) {
    result->error = NetError::kFile;
    result->message = "no cache folder configured";
    return false;
  }
  // Calls mkdir on every prefix that ends before a '/', and on the whole path, skipping the root:
  // "/a/b" tries "/a" then "/a/b". EEXIST is ignored, so existing folders pass, and a file in the
  // way is caught only by the stat below.
  for (size_t pos = 1; pos <= folder_.size(); ++pos) {
    if (pos != folder_.size() && folder_[pos] != '/') continue;
    std::string part = folder_.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *result = FileError(NetError::kFile, "cannot create " + part, errno);
      return false;
    }
  }
  struct stat info;
  if (::stat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *result = FileError(NetError::kFile, "not a folder: " + folder_, ENOTDIR);
    return false;
  }
  return true;
}

int CacheFolder::CreateTemporary(const std::string& target,
                                 std::string* temp_path,
                                 NetResult* result) const {
  // When `target` has no '/', rfind gives npos and npos + 1 wraps to 0, so the whole target
  // becomes the name.
  std::string name = target.substr(target.rfind('/') + 1);
  std::string pattern = folder_ + "/." + name + ".XXXXXX";
  // mkostemp rewrites the six X's in place, so `pattern` holds the created path afterwards.
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    *result = FileError(NetError::kFile, "cannot create a cache file", errno);
    return -1;
  }
  *temp_path = pattern;
  return fd;
}

NetResult CacheFolder::Commit(int temp_fd, const std::string& temp_path,
                              const std::string& target) const {
  // Flushing before the rename means the file that appears under the target name already has its
  // bytes on disk.
  if (::fsync(temp_fd) != 0) {
    NetResult result =
        FileError(NetError::kFile, "cannot flush a cache file", errno);
    ::close(temp_fd);
    ::unlink(temp_path.c_str());
    return result;
  }
  ::close(temp_fd);
  // Hold the current file while it is replaced; a holder elsewhere keeps it.
  int current = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // Any failed non-blocking lock is treated as a reader holding the current file: the fresh copy
  // is dropped and success is still returned. When the target does not exist yet, open fails and
  // the rename goes ahead. Keeping the lock through the rename stops a reader from taking it
  // between this check and the rename.
  if (current >= 0 && ::flock(current, LOCK_EX | LOCK_NB) != 0) {
    ::close(current);
    ::unlink(temp_path.c_str());
    return NetResult();
  }
  NetResult result;
  // The temporary file lives in the same folder as the target, which keeps the rename within one
  // file system.
  if (::rename(temp_path.c_str(), target.c_str()) != 0) {
    result = FileError(NetError::kFile, "cannot store a cache file", errno);
    ::unlink(temp_path.c_str());
  }
  if (current >= 0) ::close(current);
  return result;
}

std::unique_ptr<CacheFile> CacheFolder::OpenExclusive(const std::string& path,
                                                      NetResult* result) const {
  if (!Contains(path)) {
    result->error = NetError::kBadRequest;
    result->message = "not a file of the cache folder";
    return nullptr;
  }
  // O_NOFOLLOW makes a symbolic link in the folder fail to open (kFile) instead of reaching the
  // file it points to.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    int code = errno;
    *result = FileError(code == ENOENT ? NetError::kNotFound : NetError::kFile,
                        "cannot open the cache file", code);
    return nullptr;
  }
  // flock locks belong to the open file description, so even a second open in the same process is
  // refused with kLocked while another HeldCacheFile exists.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int code = errno;
    *result =
        FileError(code == EWOULDBLOCK ? NetError::kLocked : NetError::kFile,
                  "cache file is held", code);
    ::close(fd);
    return nullptr;
  }
  *result = NetResult();
  return std::make_unique<HeldCacheFile>(fd);
}

}  // namespace corvane
