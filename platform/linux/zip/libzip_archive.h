// LibzipOpener: ZipOpener over libzip.
//
// Names come from libzip's guessed encoding (UTF-8 when flagged or valid,
// else code page 437), so they are always UTF-8. The entry kind is taken
// from Unix attributes when the archive recorded them; otherwise a name
// ending with '/' is a folder and everything else a file. Content is read
// with libzip's checksum check, which fails a read that ends with a wrong
// CRC-32.
//
// Stateless; any thread may open archives. Each archive object is used by
// one thread at a time.
#ifndef PLATFORM_LINUX_ZIP_LIBZIP_ARCHIVE_H_
#define PLATFORM_LINUX_ZIP_LIBZIP_ARCHIVE_H_

#include <memory>
#include <string>

#include "platform/api/zip_archive.h"

namespace corvane {

class LibzipOpener : public ZipOpener {
 public:
  std::unique_ptr<ZipArchive> Open(const std::string& path,
                                   std::string* error) override;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_ZIP_LIBZIP_ARCHIVE_H_
