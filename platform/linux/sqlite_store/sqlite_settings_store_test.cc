/*
 * Runs the shared conformance suite against the SQLite store over fresh temporary files, then
 * checks behaviour that only a real file shows. These checks cover persistence across store
 * objects, owner-only modes, and broken or unopenable files giving error values while leaving the
 * file untouched. They also cover the identity readers over a broken hive, and several processes
 * sharing one hive. The concurrency tests fork children that wait on a pipe gate so they start
 * together, then check the combined result from the parent.
 */
#include "platform/linux/sqlite_store/sqlite_settings_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/identity/addon_identity.h"
#include "core/identity/updater_identity.h"
#include "gtest/gtest.h"
#include "platform/memory/settings_store/settings_store_conformance.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// A temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "hive-test-XXXXXX");
    // mkdtemp rewrites the XXXXXX part in place, which is why it gets the string's writable
    // buffer.
    char* made = mkdtemp(pattern.data());
    if (made) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const {
    return (fs::path(path_) / name).string();
  }

 private:
  std::string path_;
};

struct SqliteFactory {
  // The folder lives as long as the factory, so every store Made from one factory shares the same
  // two files.
  TempDir dir;
  std::unique_ptr<SettingsStore> Make() {
    return std::make_unique<SqliteSettingsStore>(dir.File("user.db"),
                                                 dir.File("machine.db"));
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, SettingsStoreConformance, SqliteFactory);

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  // A missing file gives 0, so the expectation fails instead of reading an unset stat.
  if (stat(path.c_str(), &st) != 0) return 0;
  // Masking keeps only the permission bits and drops the file-type bits, so results compare
  // directly with 0600 and 0700.
  return st.st_mode & 0777;
}

std::u16string Wide(const std::string& ascii) {
  // Each char is widened on its own, which is right only for ASCII.
  return std::u16string(ascii.begin(), ascii.end());
}

TEST(SqliteSettingsStoreTest, ValuesPersistAcrossStores) {
  TempDir dir;
  {
    SqliteSettingsStore store(dir.File("user.db"), dir.File("machine.db"));
    RegKey key;
    ASSERT_EQ(
        store.CreateKey(RegRoot::kCurrentUser, u"Software\\Corvane\\Mirelo",
                        KEY_ALL_ACCESS, &key, nullptr),
        ERROR_SUCCESS);
    // The data is "1" followed by a UTF-16 terminator, two bytes per character.
    const uint8_t data[] = {'1', 0, 0, 0};
    ASSERT_EQ(key.SetValue(u"Version", REG_SZ, data), ERROR_SUCCESS);
  }
  SqliteSettingsStore store(dir.File("user.db"), dir.File("machine.db"));
  RegKey key;
  // The lower-case path must find the key, so lookup ignores case.
  ASSERT_EQ(store.OpenKey(RegRoot::kCurrentUser, u"software\\corvane\\mirelo",
                          KEY_READ, &key),
            ERROR_SUCCESS);
  std::vector<RegNamedValue> values;
  ASSERT_EQ(key.EnumValues(&values), ERROR_SUCCESS);
  ASSERT_EQ(values.size(), 1u);
  // The stored name keeps the case it was written with.
  EXPECT_EQ(values[0].name, u"Version");
  EXPECT_EQ(values[0].value.data, (std::vector<uint8_t>{'1', 0, 0, 0}));
}

TEST(SqliteSettingsStoreTest, FilesAndFoldersAreOwnerOnly) {
  TempDir dir;
  std::string user = dir.File("data/corvane/user.db");
  std::string machine = dir.File("data/corvane/machine.db");
  mode_t old_mask = umask(0);  // our modes must not depend on the umask
  {
    SqliteSettingsStore store(user, machine);
    EXPECT_FALSE(fs::exists(user)) << "nothing is made before first use";
    RegKey key;
    ASSERT_EQ(store.CreateKey(RegRoot::kCurrentUser, u"Software\\X",
                              KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    const uint8_t data[] = {1};
    ASSERT_EQ(key.SetValue(u"v", REG_BINARY, data), ERROR_SUCCESS);
    EXPECT_EQ(ModeOf(dir.File("data")), 0700u);
    EXPECT_EQ(ModeOf(dir.File("data/corvane")), 0700u);
    EXPECT_EQ(ModeOf(user), 0600u);
    for (const char* suffix : {"-wal", "-shm"}) {
      // The WAL side files may be absent, for example after a checkpoint, so they are checked only
      // when present.
      if (fs::exists(user + suffix)) {
        EXPECT_EQ(ModeOf(user + suffix), 0600u) << suffix;
      }
    }
    // Only the hive that was used has a file.
    EXPECT_FALSE(fs::exists(machine)) << "each hive is opened on its own";
  }
  umask(old_mask);
}

TEST(SqliteSettingsStoreTest, BrokenHiveFilesGiveErrorsNotCrashes) {
  TempDir dir;
  // A valid database of another program.
  std::string foreign = dir.File("foreign.db");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  static const struct {
    const char* label;
    std::string bytes;  // empty: use the foreign database
    LSTATUS status;
  } kCases[] = {
      {"garbage", std::string(4096, '\x5A') + "not a hive", ERROR_BADDB},
      {"a few bytes", "garbage", ERROR_BADDB},
      {"text file", "[paths]\nuser_hive=/x\n", ERROR_BADDB},
      {"another program's database", "", ERROR_BADDB},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string path = dir.File("broken.db");
    // An empty byte string selects the copy of the foreign database.
    if (c.bytes.empty()) {
      fs::copy_file(foreign, path, fs::copy_options::overwrite_existing);
    } else {
      WriteAll(path, c.bytes);
    }
    // The snapshot is compared after three calls, including the write calls CreateKey and
    // DeleteTree.
    std::string before = ReadAll(path);
    SqliteSettingsStore store(path, dir.File("machine.db"));
    RegKey key;
    EXPECT_EQ(store.OpenKey(RegRoot::kCurrentUser, u"Software", KEY_READ, &key),
              c.status);
    EXPECT_EQ(store.CreateKey(RegRoot::kCurrentUser, u"Software\\X",
                              KEY_ALL_ACCESS, &key, nullptr),
              c.status);
    EXPECT_EQ(store.DeleteTree(RegRoot::kCurrentUser, u"Software"), c.status);
    EXPECT_EQ(ReadAll(path), before) << "a broken hive is never modified";
    // The other hive is unaffected.
    EXPECT_EQ(store.CreateKey(RegRoot::kLocalMachine, u"Software\\Y",
                              KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
  }
}

// The add-ons and the updater read a broken hive as missing values.
TEST(SqliteSettingsStoreTest, IdentityOverBrokenAndSoundHives) {
  TempDir dir;
  // A file of repeated bytes that is not a database.
  WriteAll(dir.File("user.db"), std::string(8192, '\x01'));
  {
    SqliteSettingsStore store(dir.File("user.db"), dir.File("machine.db"));
    FakeUuidSource uuids;
    ClientIdentity identity =
        ReadAddOnIdentity(store, uuids, kFormFillIdentityKey);
    // Over the broken hive both readers still return values instead of failing.
    EXPECT_EQ(identity.site_code, u"0C");
    EXPECT_EQ(identity.client_id, u"ab000000-0000-4000-8000-000000000001");
    EXPECT_EQ(ReadUpdaterInstalledVersion(store), u"0.0.0.0");
    EXPECT_EQ(ReadUpdaterSiteCode(store), u"ZR");
    EXPECT_EQ(ReadOrMakeUpdaterClientId(store, uuids),
              u"ab000000-0000-4000-8000-000000000002");
  }
  // Removing the file lets the next store create a sound hive.
  fs::remove(dir.File("user.db"));
  std::u16string made;
  {
    SqliteSettingsStore store(dir.File("user.db"), dir.File("machine.db"));
    FakeUuidSource uuids;
    made = ReadOrMakeUpdaterClientId(store, uuids);  // creates the key
  }
  SqliteSettingsStore store(dir.File("user.db"), dir.File("machine.db"));
  FakeUuidSource uuids(0xCD);
  EXPECT_EQ(ReadAddOnIdentity(store, uuids, kFormFillIdentityKey).client_id,
            made);
  EXPECT_EQ(uuids.made(), 0u);
}

TEST(SqliteSettingsStoreTest, UnopenableHivePaths) {
  TempDir dir;
  WriteAll(dir.File("plain-file"), "x");
  struct Case {
    const char* label;
    std::string path;
    LSTATUS status;
  };
  std::vector<Case> cases = {
      {"no path configured", "", ERROR_CANTOPEN},
      {"folder is a file", dir.File("plain-file/user.db"), ERROR_CANTOPEN},
      {"path is a folder", dir.File(""), ERROR_CANTOPEN},
  };
  // Root ignores file modes, so a chmod-0 file would still open; that case is added only for other
  // users.
  if (geteuid() != 0) {
    std::string locked = dir.File("locked.db");
    WriteAll(locked, "");
    chmod(locked.c_str(), 0);
    cases.push_back({"file without rights", locked, ERROR_CANTOPEN});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SqliteSettingsStore store(c.path, dir.File("machine.db"));
    RegKey key;
    EXPECT_EQ(store.OpenKey(RegRoot::kCurrentUser, u"Software", KEY_READ, &key),
              c.status);
  }
}

// Runs `body` in `count` child processes that start together, each with its
// index; returns the number of children that did not exit with 0.
int RunInChildren(int count, int (*body)(int index, const TempDir& dir),
                  const TempDir& dir) {
  int gate[2];
  // If the pipe fails, every child is counted as failed.
  if (pipe(gate) != 0) return count;
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      // The child closes its own copy of the write end; otherwise that copy would keep the pipe
      // open and read would never return end-of-file.
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) > 0) {
      }
      // _exit skips atexit handlers, so the child does not run the parent's test-framework
      // teardown.
      _exit(body(i, dir));
    }
    children.push_back(pid);
  }
  close(gate[0]);
  // Closing the last write end makes every blocked read return 0 at once.
  close(gate[1]);  // opens the gate: every child starts now
  int failed = 0;
  for (pid_t pid : children) {
    int status = 0;
    // A waitpid error, a death by signal or a nonzero exit all count as failures.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      ++failed;
    }
  }
  return failed;
}

std::unique_ptr<SqliteSettingsStore> OpenShared(const TempDir& dir) {
  return std::make_unique<SqliteSettingsStore>(dir.File("user.db"),
                                               dir.File("machine.db"));
}

constexpr int kWrites = 1000;

TEST(SqliteSettingsStoreTest, TwoProcessesWritingOneValueLoseNoWrite) {
  TempDir dir;
  int failed = RunInChildren(
      2,
      [](int index, const TempDir& dir) {
        // Each child builds its own store after fork, so no SQLite connection crosses the fork.
        auto store = OpenShared(dir);
        int errors = 0;
        for (int i = 0; i < kWrites; ++i) {
          // Each write opens its own handle, as the add-ons do.
          RegKey key;
          if (store->CreateKey(RegRoot::kCurrentUser, u"Software\\Shared",
                               KEY_ALL_ACCESS, &key,
                               nullptr) != ERROR_SUCCESS) {
            ++errors;
            continue;
          }
          std::string text = std::to_string(index) + ":" + std::to_string(i);
          std::vector<uint8_t> data(text.begin(), text.end());
          if (key.SetValue(u"value", REG_BINARY, data) != ERROR_SUCCESS) {
            ++errors;
          }
          // Only the low byte of i is kept; for the last write, 999 & 0xFF is 231.
          const uint8_t count[] = {static_cast<uint8_t>(i & 0xFF)};
          if (key.SetValue(Wide("count-" + std::to_string(index)), REG_BINARY,
                           count) != ERROR_SUCCESS) {
            ++errors;
          }
        }
        return errors == 0 ? 0 : 1;
      },
      dir);
  EXPECT_EQ(failed, 0);
  auto store = OpenShared(dir);
  RegKey key;
  ASSERT_EQ(store->OpenKey(RegRoot::kCurrentUser, u"Software\\Shared", KEY_READ,
                           &key),
            ERROR_SUCCESS);
  RegValue value;
  ASSERT_EQ(key.QueryValue(u"value", &value), ERROR_SUCCESS);
  std::string last(value.data.begin(), value.data.end());
  // Either child may finish last, but the survivor must be its 999th write.
  EXPECT_TRUE(last == "0:999" || last == "1:999") << last;
  for (const char16_t* name : {u"count-0", u"count-1"}) {
    ASSERT_EQ(key.QueryValue(name, &value), ERROR_SUCCESS);
    // Each child's last count, 231, must be present, so neither writer's final write was lost.
    EXPECT_EQ(value.data, std::vector<uint8_t>{(kWrites - 1) & 0xFF});
  }
}

TEST(SqliteSettingsStoreTest, TwoProcessesWritingDistinctValuesKeepAll) {
  TempDir dir;
  int failed = RunInChildren(
      2,
      [](int index, const TempDir& dir) {
        auto store = OpenShared(dir);
        RegKey key;
        if (store->CreateKey(RegRoot::kCurrentUser, u"Software\\Many",
                             KEY_ALL_ACCESS, &key, nullptr) != ERROR_SUCCESS) {
          return 1;
        }
        for (int i = 0; i < kWrites; ++i) {
          // Names such as "0-7" and "1-7" never collide across children.
          std::string name = std::to_string(index) + "-" + std::to_string(i);
          std::vector<uint8_t> data(name.begin(), name.end());
          if (key.SetValue(Wide(name), REG_BINARY, data) != ERROR_SUCCESS) {
            return 1;
          }
        }
        return 0;
      },
      dir);
  EXPECT_EQ(failed, 0);
  auto store = OpenShared(dir);
  RegKey key;
  ASSERT_EQ(
      store->OpenKey(RegRoot::kCurrentUser, u"Software\\Many", KEY_READ, &key),
      ERROR_SUCCESS);
  std::vector<RegNamedValue> values;
  ASSERT_EQ(key.EnumValues(&values), ERROR_SUCCESS);
  std::set<std::u16string> names;
  for (const RegNamedValue& v : values) {
    // Each value's data equals its name, so a mixed-up row shows here.
    EXPECT_EQ(Wide(std::string(v.value.data.begin(), v.value.data.end())),
              v.name);
    names.insert(v.name);
  }
  // Two children times 1000 writes gives 2000 distinct names.
  EXPECT_EQ(names.size(), size_t{2 * kWrites});
}

// One process rewrites a large value and a subtree while another reads:
// every read sees one whole write.
TEST(SqliteSettingsStoreTest, ReadersNeverSeeHalfAWrite) {
  TempDir dir;
  // The largest round, 250, still fits in one byte.
  constexpr int kRounds = 250;  // each round's blob holds the round number
  constexpr size_t kSize = 64 * 1024;
  int failed = RunInChildren(
      2,
      [](int index, const TempDir& dir) {
        auto store = OpenShared(dir);
        if (index == 0) {  // the writer
          for (int i = 1; i <= kRounds; ++i) {
            RegKey key;
            if (store->CreateKey(RegRoot::kCurrentUser, u"Software\\Big\\A\\B",
                                 KEY_ALL_ACCESS, &key,
                                 nullptr) != ERROR_SUCCESS) {
              return 1;
            }
            std::vector<uint8_t> data(kSize, static_cast<uint8_t>(i));
            if (key.SetValue(u"blob", REG_BINARY, data) != ERROR_SUCCESS) {
              return 1;
            }
            // Rounds 5, 15, …, 245 delete the subtree after writing. Round 250 is not among them,
            // so its value stays for the reader.
            if (i % 10 == 5 &&
                store->DeleteTree(RegRoot::kCurrentUser, u"Software\\Big") !=
                    ERROR_SUCCESS) {
              return 1;
            }
          }
          return 0;
        }
        // The reader: every value read is whole, until the last round's
        // value is seen.
        for (int reads = 0; reads < 1000000; ++reads) {
          RegKey key;
          LSTATUS s = store->OpenKey(RegRoot::kCurrentUser,
                                     u"Software\\Big\\A\\B", KEY_READ, &key);
          // The key may not exist yet, or may have just been deleted, so the reader tries again.
          if (s == ERROR_FILE_NOT_FOUND) continue;
          if (s != ERROR_SUCCESS) return 1;
          RegValue value;
          s = key.QueryValue(u"blob", &value);
          // The tree may be deleted between OpenKey and QueryValue, or the key recreated before
          // its blob is written.
          if (s == ERROR_KEY_DELETED || s == ERROR_FILE_NOT_FOUND) continue;
          if (s != ERROR_SUCCESS || value.data.size() != kSize) return 1;
          for (uint8_t b : value.data) {
            // A byte that differs from the first would mean two rounds mixed in one read.
            if (b != value.data[0]) return 1;
          }
          // Seeing the last round's value ends the reader with success.
          if (value.data[0] == kRounds) return 0;
        }
        // A million reads without seeing the final round counts as failure.
        return 1;
      },
      dir);
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace corvane
