// ZipArchive: reading a ZIP archive (PKWARE APPNOTE, stored and deflated
// entries) entry by entry.
//
// Entry names are given as stored, decoded to UTF-8 (names not flagged as
// UTF-8 are read in the DOS code page 437), with the archive's own '/'
// separators. Nothing here writes files: ReadEntry streams an entry's
// content into a sink and the caller decides where it goes.
//
// Implementations: platform/linux/zip (libzip). Threads: one archive object
// is used by one thread at a time; opening is safe from any thread.
#ifndef PLATFORM_API_ZIP_ARCHIVE_H_
#define PLATFORM_API_ZIP_ARCHIVE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/api/files.h"

namespace corvane {

enum class ZipEntryKind {
  kFile,
  kFolder,   // name ends with '/'; has no content
  kSymlink,  // a symbolic link recorded with Unix attributes
  kOther,    // a device, pipe or socket recorded with Unix attributes
};

struct ZipEntryInfo {
  std::string name;  // stored path, UTF-8, '/' separators
  ZipEntryKind kind = ZipEntryKind::kFile;
  uint64_t size = 0;  // uncompressed size from the central directory
  // The entry's Unix mode (type and permission bits) when the archive was
  // made on a Unix system and recorded one; 0 otherwise.
  uint32_t unix_mode = 0;
};

// An open archive. Closing is destroying it; the file is released then.
class ZipArchive {
 public:
  virtual ~ZipArchive() = default;

  // Number of entries in the central directory.
  virtual uint64_t EntryCount() = 0;
  // Fills *info for entry index; false for an index that does not exist.
  virtual bool GetEntry(uint64_t index, ZipEntryInfo* info) = 0;
  // Inflates entry index into sink. True only when the whole entry was
  // read, its size matches and its checksum is correct and the sink took
  // every byte; false otherwise and for an index that does not exist.
  // A folder entry has no content and reads as true.
  virtual bool ReadEntry(uint64_t index, ByteSink& sink) = 0;
};

class ZipOpener {
 public:
  virtual ~ZipOpener() = default;
  // Opens the archive at path for reading. Null when the file is missing or
  // is not a readable ZIP archive; *error (when given) then tells why.
  virtual std::unique_ptr<ZipArchive> Open(const std::string& path,
                                           std::string* error) = 0;
};

}  // namespace corvane

#endif  // PLATFORM_API_ZIP_ARCHIVE_H_
