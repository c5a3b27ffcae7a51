/*
 * Feeds one fixed stream to MessageFramer, cut into reads at many offsets, and checks that the
 * same four messages always come out with nothing left pending. It then checks a kept tail and a
 * round trip through FrameMessage.
 */
#include "browser/devtools/message_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// The stream used by every case: three messages, one with a multi-byte
// UTF-8 character ("가" is EA B0 80), and an empty one.
const std::string kStream = std::string("{\"id\":1}") + '\0' +
                            "{\"method\":\"가\"}" + '\0' + '\0' +
                            "{\"id\":22,\"result\":{}}" + '\0';
const std::vector<std::string> kMessages = {"{\"id\":1}", "{\"method\":\"가\"}",
                                            "", "{\"id\":22,\"result\":{}}"};

TEST(MessageFramerTest, ReassemblesEveryChunking) {
  // Each cut is an offset in kStream where one Feed ends. The stream's length is appended below so
  // that the last read reaches the end.
  static const struct {
    const char* name;
    std::vector<size_t> cuts;  // offsets where one read ends
  } kCases[] = {
      {"one read", {}},
      {"byte by byte", {}},  // filled in below
      {"cut right before a NUL", {7}},
      {"cut right after a NUL", {8}},
      {"cut inside a UTF-8 character", {20}},
      {"cut between the two NULs", {24}},
      {"several cuts", {3, 8, 9, 21, 25, 30}},
  };
  for (const auto& c : kCases) {
    std::vector<size_t> cuts = c.cuts;
    // Every offset from 1 to size-1 is a cut, so each Feed gets exactly one byte.
    if (std::string(c.name) == "byte by byte") {
      for (size_t i = 1; i < kStream.size(); ++i) cuts.push_back(i);
    }
    MessageFramer framer;
    std::vector<std::string> got;
    size_t start = 0;
    cuts.push_back(kStream.size());
    for (size_t cut : cuts) {
      for (std::string& m : framer.Feed(kStream.substr(start, cut - start))) {
        got.push_back(std::move(m));
      }
      start = cut;
    }
    EXPECT_EQ(got, kMessages) << c.name;
    // No pending bytes means the final NUL closed the last message.
    EXPECT_EQ(framer.pending_bytes(), 0u) << c.name;
  }
}

TEST(MessageFramerTest, KeepsAnUnfinishedTail) {
  MessageFramer framer;
  // The text {"id": is six bytes. The next read completes it, and the three bytes {"x stay
  // pending.
  EXPECT_TRUE(framer.Feed("{\"id\":").empty());
  EXPECT_EQ(framer.pending_bytes(), 6u);
  const auto done = framer.Feed(std::string("3}") + '\0' + "{\"x");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], "{\"id\":3}");
  EXPECT_EQ(framer.pending_bytes(), 3u);
}

TEST(MessageFramerTest, FrameEndsWithOneNul) {
  const std::string framed = FrameMessage("{}");
  EXPECT_EQ(framed, std::string("{}") + '\0');
  MessageFramer framer;
  EXPECT_EQ(framer.Feed(framed), std::vector<std::string>{"{}"});
}

}  // namespace
}  // namespace corvane
