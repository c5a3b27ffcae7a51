/*
 * Checks ReadVersionReply on small replies. Known keys are filled and unknown ones ignored, and
 * the cases for cutting, spacing, case, repeats and zero bytes come out as the reader's splitting
 * rules give.
 */
#include "updater/version_reply.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(VersionReplyTest, ReadsTheMembersItKnows) {
  VersionReply r;
  ReadVersionReply(
      R"({"downloadUrl":"http://upd.example.test/b.zip","clientVersion":"1.3.9.0",)"
      R"("forcedUpdate":"N","other":"x"})",
      &r);
  EXPECT_EQ(r.download_url, "http://upd.example.test/b.zip");
  EXPECT_EQ(r.server_version, "1.3.9.0");
  EXPECT_FALSE(r.forced_update);
  // Members the reply does not name keep their defaults, the bundle name included.
  EXPECT_EQ(r.info_url, "");
  EXPECT_EQ(r.bundle_name, u"setup.exe");
}

TEST(VersionReplyTest, EdgeCases) {
  static const struct {
    const char* reply;
    const char* download_url;
    const char* server_version;
    bool forced;
  } kCases[] = {
      // A comma or brace inside a value cuts it there.
      {R"({"downloadUrl":"http://h/a,b.zip"})", "http://h/a", "", false},
      {R"({"downloadUrl":"http://h/{x}.zip"})", "http://h/", "", false},
      // A space after the colon stays in the value.
      {R"({"downloadUrl": "http://h/b.zip"})", " http://h/b.zip", "", false},
      {R"({"clientVersion": "1.0"})", "", " 1.0", false},
      // forcedUpdate is "Y" exactly.
      {R"({"forcedUpdate":"Y"})", "", "", true},
      {R"({"forcedUpdate":"y"})", "", "", false},
      {R"({"forcedUpdate":"YES"})", "", "", false},
      // A later member overwrites an earlier one.
      {R"({"clientVersion":"1","clientVersion":"2"})", "", "2", false},
      // Keys are case-sensitive.
      {R"({"ClientVersion":"9"})", "", "", false},
  };
  // Each case starts from a fresh VersionReply, so empty expectations are the defaults; the reply
  // text is printed with any mismatch.
  for (const auto& c : kCases) {
    VersionReply r;
    ReadVersionReply(c.reply, &r);
    EXPECT_EQ(r.download_url, c.download_url) << c.reply;
    EXPECT_EQ(r.server_version, c.server_version) << c.reply;
    EXPECT_EQ(r.forced_update, c.forced) << c.reply;
  }
}

TEST(VersionReplyTest, EmbeddedZeroByteEndsTheReply) {
  // The explicit length of 43 keeps the zero byte and the text after it; built from the literal
  // alone, the string would end at the zero.
  const std::string reply(
      "{\"clientVersion\":\"1.2\"\0,\"forcedUpdate\":\"Y\"}", 43);
  VersionReply r;
  ReadVersionReply(reply, &r);
  EXPECT_EQ(r.server_version, "1.2");
  // forcedUpdate sits after the zero byte, so it is never read.
  EXPECT_FALSE(r.forced_update);
}

TEST(VersionReplyTest, NameAndSignatureMembers) {
  VersionReply r;
  ReadVersionReply(
      R"({"name":"bundle.zip","infoUrl":"http://h/info.rtf","sha256":"ab12",)"
      R"("signature":"c2ln+/=="})",
      &r);
  EXPECT_EQ(r.bundle_name, u"bundle.zip");
  EXPECT_EQ(r.info_url, "http://h/info.rtf");
  EXPECT_EQ(r.sha256, "ab12");
  // The Base64 characters +, / and = pass through unchanged, since only quotes, braces, commas and
  // newlines are special to the reader.
  EXPECT_EQ(r.signature, "c2ln+/==");
}

}  // namespace
}  // namespace corvane
