/*
 * Wraps a read-only libzip handle as a ZipArchive. Open turns a path into an archive object or an
 * error text. GetEntry turns libzip's stat and external attributes into a name, size, Unix mode
 * and kind. ReadEntry streams one entry's decompressed bytes into a ByteSink through a buffer the
 * object keeps between reads.
 */
#include "platform/linux/zip/libzip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <vector>

namespace corvane {
namespace {

class LibzipArchive : public ZipArchive {
 public:
  explicit LibzipArchive(zip_t* archive) : archive_(archive) {}
  LibzipArchive(const LibzipArchive&) = delete;
  LibzipArchive& operator=(const LibzipArchive&) = delete;
  // zip_discard releases the read-only handle without writing anything back.
  ~LibzipArchive() override { zip_discard(archive_); }

  uint64_t EntryCount() override {
    zip_int64_t count = zip_get_num_entries(archive_, 0);
    // A negative count, which is libzip's error result, is reported as an empty archive.
    return count < 0 ? 0 : static_cast<uint64_t>(count);
  }

  bool GetEntry(uint64_t index, ZipEntryInfo* info) override {
    zip_stat_t st;
    // zip_stat_init clears the valid flags, so only fields this call fills can be trusted. An
    // entry without a name counts as missing.
    zip_stat_init(&st);
    if (zip_stat_index(archive_, index, ZIP_FL_ENC_GUESS, &st) != 0 ||
        (st.valid & ZIP_STAT_NAME) == 0) {
      return false;
    }
    info->name = st.name;
    info->size = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
    info->unix_mode = UnixModeOf(index);
    info->kind = KindOf(info->unix_mode, info->name);
    return true;
  }

  bool ReadEntry(uint64_t index, ByteSink& sink) override {
    ZipEntryInfo info;
    if (!GetEntry(index, &info)) return false;
    // A folder succeeds without writing anything to the sink.
    if (info.kind == ZipEntryKind::kFolder) return true;
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (file == nullptr) return false;
    buffer_.resize(kBufferSize);
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
      zip_int64_t n = zip_fread(file, buffer_.data(), buffer_.size());
      if (n < 0) {
        ok = false;  // inflate error or wrong checksum
        break;
      }
      if (n == 0) break;
      total += static_cast<uint64_t>(n);
      if (!sink.Write(
              std::string_view(buffer_.data(), static_cast<size_t>(n)))) {
        ok = false;
        break;
      }
    }
    if (zip_fclose(file) != 0) ok = false;
    // Bytes already passed to the sink stay there when the read fails. A read whose total differs
    // from the recorded size also fails.
    return ok && total == info.size;
  }

 private:
  static constexpr size_t kBufferSize = 256 * 1024;

  uint32_t UnixModeOf(uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_, index, 0, &opsys,
                                         &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      // Unix archivers keep st_mode in the high 16 bits of the external attributes. A result of 0
      // means there is no Unix mode, and KindOf then falls back to the name.
      return attributes >> 16;
    }
    return 0;
  }

  static ZipEntryKind KindOf(uint32_t unix_mode, const std::string& name) {
    if (unix_mode != 0) {
      mode_t mode = static_cast<mode_t>(unix_mode);
      if (S_ISLNK(mode)) return ZipEntryKind::kSymlink;
      if (S_ISDIR(mode)) return ZipEntryKind::kFolder;
      // Mode bits with no file type, such as plain 0644, and the regular-file type both fall
      // through to the name rule, so 0100644 on "a/" is still a folder. Device, FIFO and socket
      // types give kOther.
      if (!S_ISREG(mode) && (mode & S_IFMT) != 0) return ZipEntryKind::kOther;
    }
    if (!name.empty() && name.back() == '/') return ZipEntryKind::kFolder;
    return ZipEntryKind::kFile;
  }

  zip_t* archive_;
  std::vector<char> buffer_;
};

}  // namespace

std::unique_ptr<ZipArchive> LibzipOpener::Open(const std::string& path,
                                               std::string* error) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    if (error != nullptr) {
      zip_error_t detail;
      zip_error_init_with_code(&detail, code);
      *error = zip_error_strerror(&detail);
      zip_error_fini(&detail);
    }
    return nullptr;
  }
  return std::make_unique<LibzipArchive>(archive);
}

}  // namespace corvane
