/*
 * Writes a key set as seven files in one folder and describes those files for their readers.
 * kFiles ties each file name to the side that reads it, the settings that name it and the KeySet
 * member it holds; KeySetFiles exposes the table and WriteKeySet walks it. WriteKeySet makes the
 * folder if needed and, unless forced, checks that no target exists. It then writes each file to
 * an owner-only temporary beside its target, and only after all are written renames them into
 * place in table order, then syncs the folder.
 */
#include "platform/config/key_set_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace corvane {
namespace {

// WriteKeySet writes and renames in this order, and its paths and temps are indexed by position in
// this table. An empty setting means that side does not read the file.
constexpr KeySetFile kFiles[] = {
    {"service_public.der", KeySide::kClient, "[keys] service_public_key", "",
     &KeySet::service_public_key_der},
    {"client_private.der", KeySide::kClient, "[keys] client_private_key", "",
     &KeySet::client_private_key_der},
    {"phone_token.key", KeySide::kBoth, "[keys] phone_token_key",
     "[service] phone_token_key", &KeySet::phone_token_key},
    {"update_public.b64", KeySide::kClient, "[keys] update_public_key", "",
     &KeySet::update_public_key_b64},
    {"service_private.der", KeySide::kService, "",
     "[service] service_private_key", &KeySet::service_private_key_der},
    {"client_public.der", KeySide::kService, "", "[service] client_public_key",
     &KeySet::client_public_key_der},
    {"update_signing.b64", KeySide::kService, "",
     "[service] update_signing_key", &KeySet::update_signing_key_b64},
};

// strerror reads errno, so each caller builds the message right after the failing call, e.g.
// "keys: cannot write <path>: <system reason>".
std::string Errno(const std::string& what, const std::string& path) {
  return "keys: " + what + " " + path + ": " + std::strerror(errno);
}

// write may store fewer bytes than asked, so the loop continues from the offset. EINTR retries; a
// zero or negative result fails. Empty bytes return true at once.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes `bytes` to a new owner-only temporary file beside `path`.
bool WriteTemporary(const std::string& path, const std::string& bytes,
                    std::string* temp, std::string* error) {
  *temp = path + ".tmp-XXXXXX";
  // mkstemp replaces the six X characters in the buffer and creates the file exclusively, so *temp
  // holds the real name afterwards.
  int fd = mkstemp(temp->data());
  if (fd < 0) {
    *error = Errno("cannot create a file in the folder of", path);
    temp->clear();
    return false;
  }
  // fchmod sets 0600 whatever the umask is. fsync puts the contents on disk before a rename can
  // make the name point at them.
  bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  if (!ok) *error = Errno("cannot write", *temp);
  // close still runs after a failed write to release fd. Its error only replaces the message when
  // nothing failed earlier.
  if (close(fd) != 0 && ok) {
    *error = Errno("cannot write", *temp);
    ok = false;
  }
  // On failure the temporary is removed and *temp cleared, so the caller has nothing to clean up.
  if (!ok) {
    unlink(temp->c_str());
    temp->clear();
  }
  return ok;
}

bool MoveIntoPlace(const std::string& temp, const std::string& path,
                   bool force) {
  // With force, rename replaces an existing target in one step.
  if (force) return rename(temp.c_str(), path.c_str()) == 0;
  // Never replaces a file that appeared since the check.
  return renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(),
                   RENAME_NOREPLACE) == 0;
}

// An existing folder is accepted as it is, mode unchanged; only a missing one is made.
bool EnsureFolder(const std::string& folder, std::string* error) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    *error = "keys: " + folder + " is not a folder";
    return false;
  }
  // Make the parents with the usual mode, the key folder itself owner-only.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    // The search starts at index 1, so a leading root slash makes no empty parent. For "/a/b/c",
    // "/a" and "/a/b" are made with 0755 (EEXIST tolerated), then "/a/b/c" with 0700.
    std::string parent = folder.substr(0, slash);
    if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = Errno("cannot make the folder", parent);
      return false;
    }
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = Errno("cannot make the folder", folder);
    return false;
  }
  // Sets 0700 exactly, whatever the umask removed from mkdir's mode.
  chmod(folder.c_str(), 0700);
  return true;
}

}  // namespace

std::span<const KeySetFile> KeySetFiles() { return kFiles; }

bool WriteKeySet(const std::string& folder_in, const KeySet& set, bool force,
                 std::string* error) {
  // Trailing slashes are trimmed but one character is kept, so "keys/" becomes "keys" and "/"
  // stays "/"; only an empty argument reaches the check below.
  std::string folder = folder_in;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) {
    *error = "keys: no folder given";
    return false;
  }
  if (!EnsureFolder(folder, error)) return false;

  std::vector<std::string> paths;
  // Every target is checked before any file is written, so a refusal writes no file of the set.
  for (const KeySetFile& file : kFiles) {
    paths.push_back(folder + "/" + std::string(file.file_name));
    if (!force && access(paths.back().c_str(), F_OK) == 0) {
      *error = "keys: " + paths.back() +
               " exists already; nothing written (use --force to replace "
               "the whole set)";
      return false;
    }
  }

  std::vector<std::string> temps;
  auto drop_temps = [&] {
    for (const std::string& temp : temps) unlink(temp.c_str());
  };
  for (size_t i = 0; i < std::size(kFiles); ++i) {
    std::string temp;
    // set.*member selects the KeySet string that this row stores.
    if (!WriteTemporary(paths[i], set.*(kFiles[i].member), &temp, error)) {
      drop_temps();
      return false;
    }
    temps.push_back(temp);
  }
  for (size_t i = 0; i < temps.size(); ++i) {
    // Renames start only once every temporary exists. If rename i fails, files 0 to i-1 are
    // already in place, hence the note for i > 0, and the temporaries from i on are removed.
    if (!MoveIntoPlace(temps[i], paths[i], force)) {
      *error = Errno("cannot put in place", paths[i]) +
               (i > 0 ? " (the set in the folder is now incomplete)" : "");
      for (size_t j = i; j < temps.size(); ++j) unlink(temps[j].c_str());
      return false;
    }
  }
  // Syncing the folder makes the renames themselves durable; if the folder cannot be opened, the
  // call still returns true.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace corvane
