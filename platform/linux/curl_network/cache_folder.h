// CacheFolder: the download cache on disk, shared by every process of the
// user (the add-ons' cached fetches and the updater's pre-fetch).
//
// Layout: one file per address, named by the lower-case hex SHA-256 of the
// address's bytes, directly in the folder. A download is written to a
// temporary file of the same folder (".<name>.XXXXXX", mode 0600), flushed
// to disk and renamed over the file, so a reader never sees half a file.
// Missing folders are created with mode 0700.
//
// Holds: a reader opens a cache file with an exclusive flock
// (LOCK_EX | LOCK_NB). A file so held is not replaced by a later download:
// the holder is using it; the fresh copy is dropped.
//
// Stateless apart from the folder's path; callable from any thread.
#ifndef PLATFORM_LINUX_CURL_NETWORK_CACHE_FOLDER_H_
#define PLATFORM_LINUX_CURL_NETWORK_CACHE_FOLDER_H_

#include <memory>
#include <string>

#include "platform/api/network.h"

namespace corvane {

class CacheFolder {
 public:
  explicit CacheFolder(std::string folder);

  const std::string& folder() const { return folder_; }

  // The cache file's path for `url`.
  std::string FileFor(const std::string& url) const;

  // True when `path` names a file directly in the folder.
  bool Contains(const std::string& path) const;

  // Creates the folder and its missing parents (0700).
  bool Ensure(NetResult* result) const;

  // Creates a temporary file beside `target` and returns its descriptor
  // (-1 and *result filled on failure).
  int CreateTemporary(const std::string& target, std::string* temp_path,
                      NetResult* result) const;

  // Flushes and closes `temp_fd`, then renames `temp_path` over `target`
  // unless another holder has `target`; then the temporary file is removed
  // and the result is still success. Failure removes the temporary file.
  NetResult Commit(int temp_fd, const std::string& temp_path,
                   const std::string& target) const;

  // Opens a cache file for reading with an exclusive hold, without
  // waiting: kNotFound, kLocked, kBadRequest (outside the folder), kFile.
  std::unique_ptr<CacheFile> OpenExclusive(const std::string& path,
                                           NetResult* result) const;

 private:
  std::string folder_;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_CURL_NETWORK_CACHE_FOLDER_H_
