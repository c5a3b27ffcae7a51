// ZipBuilder: writes ZIP archives for tests and benchmarks, including the
// hostile shapes an archive reader must refuse (paths that climb out of
// the target, symbolic-link entries).
//
// Owned and used by one test on one thread. Entries are kept in memory
// until Write.
#ifndef PLATFORM_LINUX_ZIP_ZIP_BUILDER_H_
#define PLATFORM_LINUX_ZIP_ZIP_BUILDER_H_

#include <string>
#include <vector>

namespace corvane {

class ZipBuilder {
 public:
  // A file entry; deflated unless stored is true. permissions: the Unix
  // permission bits recorded for it (may include set-id bits, as a hostile
  // archive would).
  ZipBuilder& AddFile(std::string name, std::string content,
                      bool stored = false, unsigned permissions = 0644);
  // A folder entry; a '/' is appended to name when it has none.
  ZipBuilder& AddFolder(std::string name);
  // A symbolic-link entry (Unix attributes) pointing at target.
  ZipBuilder& AddSymlink(std::string name, std::string target);

  // Writes the archive to path (replacing a file there). False on failure,
  // with *error (when given) telling why.
  bool Write(const std::string& path, std::string* error = nullptr) const;

 private:
  enum class Kind { kFile, kFolder, kSymlink };
  struct Entry {
    std::string name;
    std::string content;
    Kind kind;
    bool stored;
    unsigned permissions = 0644;
  };
  std::vector<Entry> entries_;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_ZIP_ZIP_BUILDER_H_
