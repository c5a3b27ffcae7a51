// Every request of a run against a peer that cuts, stalls, trickles or
// never ends: the run ends (each transfer within its deadline, made short
// here) with the right report, and nothing is installed.
#include "updater/keplo_run_fixture.h"
#include "updater/misbehaving_peer.h"

namespace corvane {
namespace {

constexpr char kZipPath[] = "/dl/b.zip";
constexpr char kNotesPath[] = "/notes/info.rtf";
constexpr int64_t kShortDeadlineMs = 250;

enum class Kind { kPrefetch, kVersion, kNotes, kBundle, kReport };

class TransferBoundsTest : public KeploRunTest {
 protected:
  void SetUp() override {
    KeploRunTest::SetUp();
    for (int64_t* ms :
         {&deadlines_.prefetch_ms, &deadlines_.info_ms, &deadlines_.doc_ms,
          &deadlines_.data_ms, &deadlines_.report_ms}) {
      *ms = kShortDeadlineMs;
    }
  }

  // The whole run: the version query after 20 s, the answer when asked,
  // every retry and report attempt, until the dialog is gone.
  void RunToTheEnd(int32_t answer) {
    Start();
    RunFor(20000);
    if (view_.visible && !view_.progress_layout) Command(answer);
    for (int i = 0; i < 20 && !ended_; ++i) RunFor(kReportRetryMs);
  }
};

TEST_F(TransferBoundsTest, EachRequestAgainstEachMisbehaviour) {
  static const PeerBehaviour kBehaviours[] = {
      PeerBehaviour::kCut, PeerBehaviour::kCutNoLength, PeerBehaviour::kStall,
      PeerBehaviour::kTrickle, PeerBehaviour::kEndless};
  static const char* kBehaviourNames[] = {"cut", "cut without length", "stall",
                                          "trickle", "endless"};
  static const struct {
    Kind kind;
    const char* name;
  } kKinds[] = {{Kind::kPrefetch, "pre-fetch"},
                {Kind::kVersion, "version query"},
                {Kind::kNotes, "release notes"},
                {Kind::kBundle, "bundle"},
                {Kind::kReport, "report"}};
  const std::string zip = MakeZip();
  for (const auto& k : kKinds) {
    for (size_t b = 0; b < std::size(kBehaviours); ++b) {
      const PeerBehaviour behaviour = kBehaviours[b];
      SCOPED_TRACE(std::string(k.name) + ", " + kBehaviourNames[b]);
      TearDown();
      ended_ = false;
      view_ = RecordingKeploView();
      values_.last_error.Set("no");
      SetUp();
      MisbehavingPeer peer;
      host_ = peer.BaseUrl();
      auto bad_if = [&](Kind kind) {
        return k.kind == kind ? behaviour : PeerBehaviour::kNormal;
      };
      // Only the version query and the transfers after it need an update
      // due; otherwise the run ends after the query.
      const bool update_due = k.kind == Kind::kVersion ||
                              k.kind == Kind::kNotes || k.kind == Kind::kBundle;
      const bool forced = k.kind == Kind::kBundle;
      // The signed members come first: half of the reply names no version.
      std::string reply =
          "{" +
          SignedOfferMembers(TestOffer(update_due ? "1.4.0.0" : "1.3.8.0", zip,
                                       "b.zip", kUpdateKindArchive, forced),
                             TestKeySet(0).update_signing_key_b64) +
          ",\"infoUrl\":\"" + host_ + kNotesPath + "\",\"downloadUrl\":\"" +
          host_ + kZipPath + "\"}";
      // A version reply names its version last (see above).
      const size_t at = reply.find("\"clientVersion\"");
      const size_t end = reply.find(',', at);
      const std::string version_member = reply.substr(at, end - at);
      reply.erase(at, end - at + 1);
      reply.insert(reply.size() - 1, "," + version_member);
      peer.Serve(kSiteListPath, bad_if(Kind::kPrefetch), std::string(600, '['));
      peer.Serve(kChannelListPath, PeerBehaviour::kNormal, "");
      peer.Serve(kVersionPath, bad_if(Kind::kVersion), reply);
      // The third and fourth tries go to the update host's fallbacks.
      const std::string notes =
          "{\\rtf1\\ansi " + std::string(4000, 'n') + "\\par}";
      peer.Serve(kNotesPath, bad_if(Kind::kNotes), notes);
      peer.Serve(kFallbackDocPath, bad_if(Kind::kNotes), notes);
      peer.Serve(kZipPath, bad_if(Kind::kBundle), zip);
      peer.Serve(kFallbackBundlePath, bad_if(Kind::kBundle), zip);
      peer.Serve(kReportPath, bad_if(Kind::kReport), "{}");

      // Where the notes are what fails, the question (if it comes) is
      // answered No: only the notes' own outcome is looked at.
      RunToTheEnd(k.kind == Kind::kNotes ? kCmdNo : kCmdUpdate);
      ASSERT_TRUE(ended_);
      Settle();
      EXPECT_EQ(ReadFile(home_ + kReleaseTestFile), "old library");
      EXPECT_FALSE(std::filesystem::exists(home_ + "data"));
      const std::string report = peer.LastQuery(kReportPath);
      switch (k.kind) {
        case Kind::kPrefetch:
          EXPECT_NE(report.find("&result=3&lasterror=13__1_already_updated"),
                    std::string::npos)
              << report;
          break;
        case Kind::kVersion:
          EXPECT_NE(report.find("&result=3&"), std::string::npos) << report;
          EXPECT_EQ(peer.Count(kNotesPath) + peer.Count(kZipPath) +
                        peer.Count(kFallbackDocPath),
                    0);
          break;
        case Kind::kNotes:
          if (behaviour == PeerBehaviour::kCutNoLength) {
            // Notes carry no signed size: a body ended by closing the
            // connection cannot be told from a whole one. Half the notes
            // are shown and the question asked.
            EXPECT_NE(report.find("&result=1&lasterror=13__0_Update_canceled"),
                      std::string::npos)
                << report;
            break;
          }
          EXPECT_EQ(peer.Count(kNotesPath) + peer.Count(kFallbackDocPath), 4);
          EXPECT_NE(report.find("&result=4&"), std::string::npos) << report;
          break;
        case Kind::kBundle:
          EXPECT_EQ(peer.Count(kZipPath) + peer.Count(kFallbackBundlePath), 4);
          EXPECT_EQ(view_.outcome, "Failed to Update.");
          EXPECT_NE(report.find("&result=5&"), std::string::npos) << report;
          break;
        case Kind::kReport:
          // Six attempts unless a 200 head arrived before the body failed.
          EXPECT_GE(peer.Count(kReportPath), 1);
          EXPECT_LE(peer.Count(kReportPath), kReportAttempts);
          break;
      }
      if (k.kind == Kind::kBundle) {
        static const char* kBundleErrors[] = {
            "Data_download_execption__18_", "bundle_download_truncated_",
            "Data_download_execption__28_", "Data_download_execption__28_",
            "bundle_too_large_"};
        EXPECT_NE(report.find(kBundleErrors[b]), std::string::npos) << report;
      }
      app_.reset();
      workers_.JoinAll();
    }
  }
}

}  // namespace
}  // namespace corvane
