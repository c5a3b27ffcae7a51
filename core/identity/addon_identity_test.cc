/*
 * Checks how ReadAddOnIdentity turns what is stored under a product key into a ClientIdentity of
 * client id and site code. Each case builds a fresh MemorySettingsStore and FakeUuidSource, runs a
 * setup that writes values, takes a snapshot of the stored client-id, and then compares the result
 * and the store afterwards. The expectations pin down when the stored id is kept, when a new one
 * is made, and whether it is written back. They also show that the key is never created, that the
 * site code falls back to a per-product default, and that store or UUID failures never surface as
 * errors.
 */
#include "core/identity/addon_identity.h"

#include <set>

#include "core/identity/registry_value.h"
#include "gtest/gtest.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"

namespace corvane {
namespace {

constexpr char16_t kStoredId[] = u"11111111-2222-4333-8444-555555555555";

// Creates the key, or opens it if it already exists, with full access. The EXPECT records a
// failure but still returns the key, so a setup step that cannot create the key shows up as a
// failed expectation rather than a crash.
RegKey MakeKey(SettingsStore& store, std::u16string_view path) {
  RegKey key;
  EXPECT_EQ(store.CreateKey(RegRoot::kCurrentUser, path, KEY_ALL_ACCESS, &key,
                            nullptr),
            ERROR_SUCCESS);
  return key;
}

void PutText(SettingsStore& store, std::u16string_view path,
             std::u16string_view name, std::u16string_view text,
             RegType type = REG_SZ) {
  // WriteStringValue always appends the zero terminator. Cases that need unterminated or
  // zero-length data call SetValue directly instead.
  EXPECT_EQ(WriteStringValue(MakeKey(store, path), name, text, type),
            ERROR_SUCCESS);
}

// The client-id stored under `path`, or "<none>".
std::u16string StoredClientId(SettingsStore& store, std::u16string_view path) {
  RegKey key;
  if (store.OpenKey(RegRoot::kCurrentUser, path, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return u"<no key>";
  }
  RegValue value;
  if (key.QueryValue(kClientIdValue, &value) != ERROR_SUCCESS) return u"<none>";
  std::u16string text;
  // The untyped read with a large capacity returns whatever is stored, even if it is unterminated
  // or of another type, so the snapshot shows the raw stored text.
  ReadUntypedText(key, kClientIdValue, 1000, &text);
  return text;
}

TEST(AddOnIdentityTest, ReadsAndMakesIdentity) {
  static const struct {
    const char* label;
    void (*setup)(SettingsStore&);
    AddOnIdentityKey which;
    // When null, the case expects the first id the fresh FakeUuidSource produces.
    const char16_t* client_id;  // null: a newly made id
    const char16_t* site_code;
    bool made_id_stored;
  } kCases[] = {
      {"both values present",
       [](SettingsStore& s) {
         // With a valid id and a site code both present, both are returned as stored and the
         // source is not used.
         PutText(s, kMireloKeyPath, kClientIdValue, kStoredId);
         PutText(s, kMireloKeyPath, kSiteCodeValue, u"AA00000027");
       },
       kFormFillIdentityKey, kStoredId, u"AA00000027", false},
      {"key present without client-id: made and stored",
       [](SettingsStore& s) { MakeKey(s, kMireloKeyPath); },
       kFormFillIdentityKey, nullptr, u"0C", true},
      {"key absent: made, not stored", [](SettingsStore&) {},
       kFormFillIdentityKey, nullptr, u"0C", false},
      {"site-code present but empty",
       [](SettingsStore& s) {
         PutText(s, kMireloKeyPath, kClientIdValue, kStoredId);
         PutText(s, kMireloKeyPath, kSiteCodeValue, u"");
       },
       kFormFillIdentityKey, kStoredId, u"", false},
      {"site-code of zero bytes reads no characters: default",
       [](SettingsStore& s) {
         PutText(s, kMireloKeyPath, kClientIdValue, kStoredId);
         // Zero-length data reads as success with zero characters. The expected default ties
         // "missing" to a read of no characters, while the previous case's lone terminator (one
         // character) keeps the empty text.
         MakeKey(s, kMireloKeyPath).SetValue(kSiteCodeValue, REG_SZ, {});
       },
       kFormFillIdentityKey, kStoredId, u"0C", false},
      {"site-code stored as REG_DWORD: default",
       [](SettingsStore& s) {
         PutText(s, kMireloKeyPath, kClientIdValue, kStoredId);
         WriteDwordValue(MakeKey(s, kMireloKeyPath), kSiteCodeValue, 12);
       },
       kFormFillIdentityKey, kStoredId, u"0C", false},
      {"site-code of 40 characters: default",
       [](SettingsStore& s) {
         PutText(s, kMireloKeyPath, kClientIdValue, kStoredId);
         // Forty characters plus the terminator take 82 bytes, which is more than a 40-character
         // buffer holds (80 bytes), so the read fails and the default applies.
         PutText(s, kMireloKeyPath, kSiteCodeValue, std::u16string(40, u'S'));
       },
       kFormFillIdentityKey, kStoredId, u"0C", false},
      {"client-id as REG_EXPAND_SZ used unchanged",
       [](SettingsStore& s) {
         // The id is kept as stored text; REG_EXPAND_SZ is not expanded.
         PutText(s, kMireloKeyPath, kClientIdValue, u"%USERNAME%-id",
                 REG_EXPAND_SZ);
       },
       kFormFillIdentityKey, u"%USERNAME%-id", u"0C", false},
      {"client-id of 39 characters kept",
       [](SettingsStore& s) {
         // Thirty-nine characters plus the terminator are exactly 80 bytes and fit a 40-character
         // buffer. Forty characters (next case) do not fit, so a new id is made and written over
         // the old one.
         PutText(s, kMireloKeyPath, kClientIdValue, std::u16string(39, u'c'));
       },
       kFormFillIdentityKey, u"ccccccccccccccccccccccccccccccccccccccc", u"0C",
       false},
      {"client-id of 40 characters replaced",
       [](SettingsStore& s) {
         PutText(s, kMireloKeyPath, kClientIdValue, std::u16string(40, u'c'));
       },
       kFormFillIdentityKey, nullptr, u"0C", true},
      {"client-id without terminator replaced",
       [](SettingsStore& s) {
         const uint8_t raw[] = {'a', 0, 'b', 0};
         // The four bytes are two characters with no trailing zero character, which
         // ReadStringValue rejects as ERROR_INVALID_DATA.
         MakeKey(s, kMireloKeyPath).SetValue(kClientIdValue, REG_SZ, raw);
       },
       kFormFillIdentityKey, nullptr, u"0C", true},
      {"empty client-id replaced",
       [](SettingsStore& s) {
         PutText(s, kMireloKeyPath, kClientIdValue, u"");
       },
       kFormFillIdentityKey, nullptr, u"0C", true},
      {"sign-in add-on: default site code ZR",
       [](SettingsStore& s) { MakeKey(s, kHalvexKeyPath); }, kSignInIdentityKey,
       nullptr, u"ZR", true},
      {"sign-in key spelled in upper case is the same key",
       [](SettingsStore& s) {
         // The store treats key paths and value names without regard to case, so these differently
         // spelled writes land on the key and values the sign-in add-on reads.
         PutText(s, u"SOFTWARE\\CORVANE\\HALVEX", u"CLIENT-ID", kStoredId);
         PutText(s, u"software\\corvane\\halvex", u"Site-Code", u"ZZ13000000");
       },
       kSignInIdentityKey, kStoredId, u"ZZ13000000", false},
      {"the other product's key is not read",
       [](SettingsStore& s) {
         // Only the Halvex key holds an id. The form-fill read finds no Mirelo key, so it makes an
         // id and stores nothing.
         PutText(s, kHalvexKeyPath, kClientIdValue, kStoredId);
       },
       kFormFillIdentityKey, nullptr, u"0C", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    MemorySettingsStore store;
    FakeUuidSource uuids;
    c.setup(store);
    // Taken before the call so the last check can show the stored value is unchanged whenever no
    // id is stored.
    std::u16string before = StoredClientId(store, c.which.key_path);

    ClientIdentity identity = ReadAddOnIdentity(store, uuids, c.which);

    EXPECT_EQ(identity.site_code, c.site_code);
    if (c.client_id) {
      EXPECT_EQ(identity.client_id, c.client_id);
      // Zero made ids proves the stored id was used without touching the UUID source.
      EXPECT_EQ(uuids.made(), 0u);
    } else {
      EXPECT_EQ(identity.client_id, u"ab000000-0000-4000-8000-000000000001");
    }
    // A made id must appear in the store only when the key already existed. Otherwise the store
    // still holds what the setup left.
    EXPECT_EQ(StoredClientId(store, c.which.key_path),
              c.made_id_stored ? identity.client_id : before);
  }
}

// The first call stores a made id under the existing key, and every later call reads that same id
// back, so the source is used exactly once.
TEST(AddOnIdentityTest, MadeIdIsReadBackUnchangedByLaterObjects) {
  MemorySettingsStore store;
  FakeUuidSource uuids;
  MakeKey(store, kMireloKeyPath);
  ClientIdentity first = ReadAddOnIdentity(store, uuids, kFormFillIdentityKey);
  for (int i = 0; i < 3; ++i) {
    ClientIdentity later =
        ReadAddOnIdentity(store, uuids, kFormFillIdentityKey);
    EXPECT_EQ(later.client_id, first.client_id);
  }
  EXPECT_EQ(uuids.made(), 1u);
}

// Without the key nothing is stored, so each call makes a new id. Five distinct ids require the
// fake to give a different UUID per call.
TEST(AddOnIdentityTest, WithoutKeyEveryObjectMakesANewId) {
  MemorySettingsStore store;
  FakeUuidSource uuids;
  std::set<std::u16string> ids;
  for (int i = 0; i < 5; ++i) {
    ids.insert(ReadAddOnIdentity(store, uuids, kFormFillIdentityKey).client_id);
  }
  EXPECT_EQ(ids.size(), 5u);
  RegKey key;
  EXPECT_EQ(
      store.OpenKey(RegRoot::kCurrentUser, kMireloKeyPath, KEY_READ, &key),
      ERROR_FILE_NOT_FOUND)
      << "the key must never be created";
}

// Faults are switched on only after the key and site code are written, so only the identity read
// meets them. They are cleared again before the stored value is inspected.
TEST(AddOnIdentityTest, FailuresAreSilentAndGiveDefaults) {
  static const struct {
    const char* label;
    MemorySettingsStore::Faults faults;
    bool uuid_fails;
    bool id_empty;
  } kCases[] = {
      {"store cannot open keys", {.fail_open = true}, false, false},
      {"store cannot read", {.fail_read = true}, false, false},
      {"store cannot write", {.fail_write = true}, false, false},
      {"hive corrupt", {.fail_open = true, .error = ERROR_BADDB}, false, false},
      {"UUID creation fails", {}, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    MemorySettingsStore store;
    FakeUuidSource uuids;
    MakeKey(store, kMireloKeyPath);
    PutText(store, kMireloKeyPath, kSiteCodeValue, u"AA00000027");
    store.SetFaults(c.faults);
    uuids.set_fail(c.uuid_fails);

    ClientIdentity identity =
        ReadAddOnIdentity(store, uuids, kFormFillIdentityKey);

    EXPECT_EQ(identity.client_id.empty(), c.id_empty);
    // An open or read failure hides the stored site code, so the default "0C" is expected.
    bool reads_work = !c.faults.fail_open && !c.faults.fail_read;
    EXPECT_EQ(identity.site_code, reads_work ? u"AA00000027" : u"0C");
    store.SetFaults({});
    // A made id is stored only if the UUID was made, the key could be opened and the write
    // succeeded. A read failure alone still lets the new id be written.
    bool stored = !c.uuid_fails && !c.faults.fail_open && !c.faults.fail_write;
    EXPECT_EQ(StoredClientId(store, kMireloKeyPath),
              stored ? identity.client_id : u"<none>");
  }
}

}  // namespace
}  // namespace corvane
