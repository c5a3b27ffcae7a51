/*
 * Tests cover sealing and opening a password against its row and key, bulk sealing of service
 * data, the owner-only key file, and that no stored password reaches the database, its journals or
 * an export. The first two tests use sealers built from fixed 32-byte keys. The fixture class
 * points the settings at a fresh temporary folder, so the store and the service command work only
 * on that test's files. The checks search raw bytes for a distinctive secret, so kSecret must not
 * occur in any other text the code writes.
 */
#include "service/account_sealer.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/config/settings_test_env.h"
#include "service/fixture_file.h"
#include "service/service_command.h"
#include "service/service_store.h"

namespace corvane {
namespace {

// Distinctive enough that finding it in a file, an error or a sealed text can only mean it leaked
// there; its 14 bytes also set the sealed body length worked out below.
constexpr char kSecret[] = "Pw-7f3a-unique";

// The key is 32 copies of one character, so 'a' and 'b' give two different keys with different
// ids. EXPECT_NE is used because ASSERT cannot appear in a function that returns a value.
std::unique_ptr<AccountSealer> Sealer(char fill) {
  std::string error;
  auto sealer = AccountSealer::Create(std::string(32, fill), &error);
  EXPECT_NE(sealer, nullptr) << error;
  return sealer;
}

// User, channel and login are the associated data of the seal, so tests change one of them to
// stand for a sealed text moved to another account.
AccountRow Account(std::string password = kSecret) {
  AccountRow row;
  row.user_id = "demo";
  row.channel_code = "ZZ20000001";
  row.login_id = "gildong";
  row.password = std::move(password);
  return row;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which
// DatabaseBytes relies on for journal files that are absent.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An error must be exactly one line and not empty; an empty error fails this check too.
bool OneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == std::string::npos;
}

TEST(AccountSealerTest, SealedPasswordOpensOnlyForItsRowAndKey) {
  auto sealer = Sealer('a');
  auto other = Sealer('b');
  ASSERT_NE(sealer->key_id(), other->key_id());
  AccountRow row = Account();
  std::string error;
  ASSERT_TRUE(sealer->Seal(&row, &error)) << error;
  EXPECT_TRUE(row.password.empty());
  // rfind with start position 0 can only match at the beginning, so this checks that the text
  // starts with "v1:", the key id and a colon.
  EXPECT_EQ(row.sealed_password.rfind("v1:" + sealer->key_id() + ":", 0), 0u);
  EXPECT_EQ(row.sealed_password.find(kSecret), std::string::npos);

  std::string plain;
  ASSERT_TRUE(sealer->Open(row, &plain, &error)) << error;
  EXPECT_EQ(plain, kSecret);

  // A fresh nonce each time: the same password seals differently.
  AccountRow again = Account();
  ASSERT_TRUE(sealer->Seal(&again, &error));
  EXPECT_NE(again.sealed_password, row.sealed_password);

  // The body is the Base64 part after the last colon. For the 14-byte secret it holds 12 nonce, 14
  // cipher and 16 tag bytes, 42 in all, which is 56 Base64 characters with no padding.
  const std::string& s = row.sealed_password;
  const std::string body = s.substr(s.rfind(':') + 1);
  std::string flipped = s;
  // The third character from the end encodes bits of the tag. Swapping it between 'A' and 'B'
  // keeps the text valid Base64 but makes the tag check fail.
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
  // Each case pairs a sealed text and login id with the sealer that tries it and a phrase the
  // error must hold. "cut short" keeps only 8 Base64 characters, 6 bytes, fewer than the 12-byte
  // nonce; "not Base64" replaces the last four characters.
  const struct {
    const char* name;
    const AccountSealer* sealer;
    std::string sealed;
    std::string login_id;
    const char* says;
  } kCases[] = {
      {"another key", other.get(), s, "gildong", "sealed under account key"},
      {"moved to another account", sealer.get(), s, "someone-else",
       "does not open"},
      {"damaged cipher text", sealer.get(), flipped, "gildong",
       "does not open"},
      {"cut short", sealer.get(), s.substr(0, s.size() - body.size() + 8),
       "gildong", "damaged"},
      {"not Base64", sealer.get(), s.substr(0, s.size() - 4) + "*!*!",
       "gildong", "damaged"},
      {"a plain text", sealer.get(), kSecret, "gildong", "not a sealed text"},
      {"empty", sealer.get(), "", "gildong", "not a sealed text"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // No plain password, so Open has only the sealed text to work from.
    AccountRow stored = Account("");
    stored.login_id = c.login_id;
    stored.sealed_password = c.sealed;
    // Preset so the next check shows that a failed Open leaves *password as it was.
    std::string out = "untouched";
    EXPECT_FALSE(c.sealer->Open(stored, &out, &error));
    EXPECT_EQ(out, "untouched");
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_TRUE(OneLine(error)) << error;
    // Whatever the failure, the message must not carry the secret.
    EXPECT_EQ(error.find(kSecret), std::string::npos);
  }
}

TEST(AccountSealerTest, SealAllSealsPlainPasswordsAndChecksSealedOnes) {
  auto sealer = Sealer('a');
  auto other = Sealer('b');
  ServiceData data;
  // Two plain rows; after SealAll each must have its plain text wiped and a sealed text set.
  data.accounts = {Account(), Account("second")};
  std::string error;
  ASSERT_TRUE(sealer->SealAll(&data, &error)) << error;
  for (const AccountRow& row : data.accounts) {
    EXPECT_TRUE(row.password.empty());
    EXPECT_FALSE(row.sealed_password.empty());
  }
  // Sealed rows are checked, not sealed again.
  const std::string first = data.accounts[0].sealed_password;
  ASSERT_TRUE(sealer->SealAll(&data, &error)) << error;
  EXPECT_EQ(data.accounts[0].sealed_password, first);

  // Under another key the first row already fails, and the error names it by user and channel in
  // the "account U/C" form.
  EXPECT_FALSE(other->SealAll(&data, &error));
  EXPECT_NE(error.find("account demo/ZZ20000001"), std::string::npos) << error;

  // A row holding a plain password beside its sealed text must be refused; the message is checked
  // for the word "both".
  data.accounts[0].password = "both";
  EXPECT_FALSE(sealer->SealAll(&data, &error));
  EXPECT_NE(error.find("both"), std::string::npos) << error;
}

// Files of a test in a fresh temporary folder, with the settings pointing
// into it.
class AccountFilesTest : public SettingsEnvTest {
 protected:
  // The key path lies in a "keys" folder that does not exist yet, so making the key also has to
  // make that folder.
  void SetUp() override {
    SettingsEnvTest::SetUp();
    database_ = dir_ + "/service.db";
    key_path_ = dir_ + "/keys/account.key";
    const std::string settings =
        Write("corvane.ini", "[service]\ndatabase = " + database_ +
                                 "\naccount_key = " + key_path_ + "\n");
    // The service command finds its settings through this variable; the last argument 1 overwrites
    // a value left by an earlier test.
    setenv("CORVANE_SETTINGS", settings.c_str(), 1);
  }

  // Runs the service command against string streams so the test can read what it printed; returns
  // the command's exit code.
  int Run(std::vector<std::string> args, std::string* out = nullptr,
          std::string* err = nullptr) {
    std::ostringstream o, e;
    int rc = RunServiceCommand(args, o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return rc;
  }

  // Every byte SQLite left on disk for the database.
  std::string DatabaseBytes() {
    std::string bytes;
    // Takes in the rollback journal and the write-ahead log as well as the main file; any that are
    // absent read as empty.
    for (const char* suffix : {"", "-journal", "-wal"}) {
      bytes += ReadFile(database_ + suffix);
    }
    return bytes;
  }

  std::string database_;
  std::string key_path_;
};

TEST_F(AccountFilesTest, KeyFileIsMadeOwnerOnlyOnceAndReadBack) {
  std::string key, again, error;
  bool created = false;
  ASSERT_TRUE(LoadOrCreateAccountKey(key_path_, &key, &created, &error))
      << error;
  EXPECT_TRUE(created);
  EXPECT_EQ(key.size(), 32u);
  struct stat st {};
  ASSERT_EQ(stat(key_path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second call must load the same 32 bytes and report that nothing was made.
  ASSERT_TRUE(LoadOrCreateAccountKey(key_path_, &again, &created, &error));
  EXPECT_FALSE(created);
  EXPECT_EQ(again, key);
  // An existing key file is never replaced.
  EXPECT_FALSE(CreateAccountKey(key_path_, &again, &error));

  // Well-formed Base64 that is far shorter than 32 bytes, text that is not Base64, and an empty
  // file; each must give one line that names the file.
  static const struct {
    const char* name;
    std::string content;
  } kBad[] = {
      {"short", "c2hvcnQ=\n"},
      {"not Base64", "this is no key at all, honestly\n"},
      {"empty", ""},
  };
  for (const auto& c : kBad) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("bad.key", c.content);
    EXPECT_FALSE(LoadAccountKey(path, &again, &error));
    EXPECT_TRUE(OneLine(error)) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  // A missing file also gives a one-line error.
  EXPECT_FALSE(LoadAccountKey(dir_ + "/missing.key", &again, &error));
  EXPECT_TRUE(OneLine(error));
}

TEST_F(AccountFilesTest, DatabaseFileNeverHoldsAStoredPassword) {
  auto sealer = Sealer('a');
  std::string error;
  {
    auto store = ServiceStore::Open(database_, &error);
    ASSERT_NE(store, nullptr) << error;
    // A plain password is refused, and nothing is stored.
    ServiceData plain;
    plain.accounts = {Account()};
    // The store takes only sealed passwords, so the unsealed row makes ReplaceAll fail.
    EXPECT_FALSE(store->ReplaceAll(plain, &error));
    EXPECT_NE(error.find("not sealed"), std::string::npos) << error;

    ServiceData data;
    data.accounts = {Account(), Account("Second-secret-pw")};
    // A second channel code keeps the rows apart, since Account finds a row by user and channel.
    data.accounts[1].channel_code = "ZZ20000002";
    ASSERT_TRUE(sealer->SealAll(&data, &error)) << error;
    ASSERT_TRUE(store->ReplaceAll(data, &error)) << error;
    // Replaced again: the first content's pages are freed.
    ASSERT_TRUE(store->ReplaceAll(data, &error)) << error;
    auto stored = store->Account("demo", "ZZ20000002");
    ASSERT_TRUE(stored.has_value());
    std::string password;
    ASSERT_TRUE(sealer->Open(*stored, &password, &error)) << error;
    EXPECT_EQ(password, "Second-secret-pw");
  }
  // Read only after the block has ended and the store has gone out of scope.
  const std::string bytes = DatabaseBytes();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find(kSecret), std::string::npos);
  EXPECT_EQ(bytes.find("Second-secret-pw"), std::string::npos);
}

TEST_F(AccountFilesTest, OlderDatabaseWithClearPasswordsIsSealedInPlace) {
  {
    // Builds an old-layout table by hand, with a plain password column, as a database made before
    // sealing.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE accounts (id INTEGER PRIMARY KEY, user_id TEXT NOT "
        "NULL, channel_code TEXT NOT NULL, login_id TEXT NOT NULL, password "
        "TEXT NOT NULL);"
        "INSERT INTO accounts (user_id, channel_code, login_id, password) "
        "VALUES ('demo', 'ZZ20000001', 'gildong', '" +
        std::string(kSecret) + "');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // Shows the secret is on disk first, so its absence at the end means sealing really removed it.
  ASSERT_NE(ReadFile(database_).find(kSecret), std::string::npos);
  auto sealer = Sealer('a');
  std::string error;
  {
    auto store = ServiceStore::Open(database_, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_TRUE(store->HoldsClearPasswords());
    // The plain rows are rewritten with this sealer; afterwards the store no longer reports clear
    // passwords.
    ASSERT_TRUE(store->SealClearPasswords(*sealer, &error)) << error;
    EXPECT_FALSE(store->HoldsClearPasswords());
    auto stored = store->Account("demo", "ZZ20000001");
    ASSERT_TRUE(stored.has_value());
    std::string password;
    ASSERT_TRUE(sealer->Open(*stored, &password, &error)) << error;
    EXPECT_EQ(password, kSecret);
  }
  // The journals are included, so the plain text must be gone from every file SQLite left.
  EXPECT_EQ(DatabaseBytes().find(kSecret), std::string::npos);
}

TEST_F(AccountFilesTest, ImportExportRoundTripKeepsPasswordsSealed) {
  // A fixture written by hand gives the password in plain text.
  const std::string fixture =
      Write("in.json",
            R"({"users": [{"userId": "demo", "name": "N"}],
          "accounts": [{"userId": "demo", "channelCode": "ZZ20000001",
                        "loginId": "gildong", "password": ")" +
                std::string(kSecret) + R"("}]})");
  std::string out, err;
  // With no key file yet, import makes one and says so on standard output.
  ASSERT_EQ(Run({"import", fixture}, &out, &err), 0) << err;
  EXPECT_NE(out.find("new account key"), std::string::npos) << out;
  struct stat st {};
  ASSERT_EQ(stat(key_path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(DatabaseBytes().find(kSecret), std::string::npos);

  const std::string exported = dir_ + "/out.json";
  ASSERT_EQ(Run({"export", exported}, &out, &err), 0) << err;
  const std::string text = ReadFile(exported);
  EXPECT_EQ(text.find(kSecret), std::string::npos);
  // The export holds sealed texts under "passwordSealed", and ReadFixture must be able to read
  // them back.
  EXPECT_NE(text.find("passwordSealed"), std::string::npos);
  ServiceData data;
  std::string error;
  ASSERT_TRUE(ReadFixture(text, &data, &error)) << error;
  ASSERT_EQ(data.accounts.size(), 1u);

  // The export goes back in, and the password still opens.
  ASSERT_EQ(Run({"import", exported}, &out, &err), 0) << err;
  std::string key;
  ASSERT_TRUE(LoadAccountKey(key_path_, &key, &error)) << error;
  auto sealer = AccountSealer::Create(key, &error);
  auto store = ServiceStore::Open(database_, &error);
  ASSERT_NE(store, nullptr) << error;
  auto stored = store->Account("demo", "ZZ20000001");
  ASSERT_TRUE(stored.has_value());
  // The re-imported row has the exported sealed text byte for byte, so import keeps an already
  // sealed text instead of sealing it again.
  EXPECT_EQ(stored->sealed_password, data.accounts[0].sealed_password);
  std::string password;
  ASSERT_TRUE(sealer->Open(*stored, &password, &error)) << error;
  EXPECT_EQ(password, kSecret);
}

TEST_F(AccountFilesTest, WrongAccountKeyGivesOneLineAndChangesNothing) {
  const std::string fixture =
      Write("in.json", R"({"accounts": [{"userId": "demo", "channelCode": "C1",
                                    "loginId": "gildong", "password": "x1"}]})");
  std::string out, err;
  ASSERT_EQ(Run({"import", fixture}, &out, &err), 0) << err;
  const std::string exported = dir_ + "/out.json";
  ASSERT_EQ(Run({"export", exported}, &out, &err), 0) << err;
  // The database bytes before the failing import, used to show that the import changes nothing.
  const std::string before = ReadFile(database_);

  // Another key in place of the first.
  std::filesystem::remove(key_path_);
  std::string key, error;
  ASSERT_TRUE(CreateAccountKey(key_path_, &key, &error)) << error;
  // The export was sealed under the removed key, so import exits with 1.
  ASSERT_EQ(Run({"import", exported}, &out, &err), 1);
  // Drops the trailing newline before checking that the error is a single line.
  EXPECT_TRUE(OneLine(err.substr(0, err.size() - 1))) << err;
  EXPECT_NE(err.find("sealed under account key"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(database_), before);

  // A key file that is no key.
  Write("keys/account.key", "not a key\n");
  // A key file that is not Base64 of 32 bytes also fails, and the error names the account_key
  // setting.
  ASSERT_EQ(Run({"import", exported}, &out, &err), 1);
  EXPECT_TRUE(OneLine(err.substr(0, err.size() - 1))) << err;
  EXPECT_NE(err.find("account_key"), std::string::npos) << err;
}

}  // namespace
}  // namespace corvane
