/*
 * Collects entries in memory and writes them in one pass through libzip. Each entry becomes a
 * folder or a buffer-backed file, then gets its compression method and a Unix mode in the external
 * attributes, and zip_close writes the file. Any failure stops the loop, records libzip's message
 * and discards the archive.
 */
#include "platform/linux/zip/zip_builder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace corvane {

ZipBuilder& ZipBuilder::AddFile(std::string name, std::string content,
                                bool stored, unsigned permissions) {
  entries_.push_back(
      {std::move(name), std::move(content), Kind::kFile, stored, permissions});
  return *this;
}

ZipBuilder& ZipBuilder::AddFolder(std::string name) {
  // The slash is added only when missing, so "a" and "a/" give the same entry, and an empty name
  // becomes "/".
  if (name.empty() || name.back() != '/') name += '/';
  entries_.push_back({std::move(name), {}, Kind::kFolder, true});
  return *this;
}

ZipBuilder& ZipBuilder::AddSymlink(std::string name, std::string target) {
  // The link target is kept as the entry's content and written uncompressed.
  entries_.push_back(
      {std::move(name), std::move(target), Kind::kSymlink, true});
  return *this;
}

bool ZipBuilder::Write(const std::string& path, std::string* error) const {
  // The old file has to go first because ZIP_EXCL makes zip_open fail when path exists. A failed
  // unlink is ignored.
  unlink(path.c_str());
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
  if (archive == nullptr) {
    if (error != nullptr) *error = "cannot create " + path;
    return false;
  }
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why + ": " + zip_strerror(archive);
    zip_discard(archive);
    return false;
  };
  for (const Entry& entry : entries_) {
    zip_int64_t index = -1;
    if (entry.kind == Kind::kFolder) {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The buffers live in entries_ until zip_close below has read them.
      zip_source_t* source = zip_source_buffer(archive, entry.content.data(),
                                               entry.content.size(), 0);
      if (source == nullptr) return fail("source " + entry.name);
      index =
          zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      // zip_file_add leaves a source it rejects with the caller, so the source is freed here.
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) return fail("add " + entry.name);
    zip_uint64_t at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at,
                                 entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 entry.stored ? 0 : 6) != 0) {
      return fail("compression " + entry.name);
    }
    zip_uint32_t mode = 0;
    switch (entry.kind) {
      case Kind::kFile:
        // Masking with 07777 keeps the set-id and sticky bits, as a hostile archive may carry
        // them.
        mode = S_IFREG | (entry.permissions & 07777);
        break;
      case Kind::kFolder:
        mode = S_IFDIR | 0755;
        break;
      case Kind::kSymlink:
        mode = S_IFLNK | 0777;
        break;
    }
    // The mode goes in the high 16 bits, which is where LibzipArchive's UnixModeOf reads it back.
    if (zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX,
                                         mode << 16) != 0) {
      return fail("attributes " + entry.name);
    }
  }
  if (zip_close(archive) != 0) return fail("close");
  return true;
}

}  // namespace corvane
