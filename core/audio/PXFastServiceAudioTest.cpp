#include "core/audio/PXFastServiceAudio.h"

#include <gtest/gtest.h>

#include "core/audio/PXAmrConversion.h"
#include "core/audio/testing/PXAudioFixtures.h"
#include "kit/base/Files.h"
#include "kit/services/testing/FakeAudioService.h"
#include "testsupport/PXRequestTest.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;

class PlayerDelegate : public kit::AudioPlayerDelegate {
 public:
  void audioPlayerDidFinishPlaying(kit::AudioPlayer&, bool successfully) override { finished.push_back(successfully); }
  void audioPlayerDecodeErrorDidOccur(kit::AudioPlayer* player, const kit::AudioError& error) override {
    errors.push_back(error);
    errorHadPlayer = player != nullptr;
  }

  std::vector<bool> finished;
  std::vector<kit::AudioError> errors;
  bool errorHadPlayer = false;
  kit::WeakPtrFactory<PlayerDelegate> weakFactory{this};
};

std::string amrOfSeconds(int seconds) {
  const PXBytes amr = encodePcmToAmr(px_testing::speechLikePcm(seconds * 8000), 1, 16);
  return std::string(amr.begin(), amr.end());
}

class PXFastServiceAudioTest : public PXRequestTest {
 protected:
  PXFastServiceAudioTest() { audio_.session().setOutputVolume(0.25f); }

  std::string tmp(const std::string& name) { return kit::joinPath(env().context().sandbox().tmpPath(), name); }
  void serveNote(const std::string& path, int seconds) { server().reply(path, Reply::raw(amrOfSeconds(seconds), "audio/amr")); }
  bool waitForPlayer() { return env().runUntil([&] { return service_.player() != nullptr; }); }

  kit::testing::FakeAudioService& audio_ = kit::testing::FakeAudioService::install();
  PXFastServiceAudio& service_ = PXFastServiceAudio::sharedInstance();
  PlayerDelegate delegate_;
};

TEST_F(PXFastServiceAudioTest, DownloadsConvertsAndPlaysANote) {
  serveNote("file/8f3a", 2);
  service_.playAudioWithUrl("file/8f3a", delegate_.weakFactory.weakPtr());
  ASSERT_TRUE(waitForPlayer());

  EXPECT_EQ(server().requestCount("file/8f3a"), 1u);
  EXPECT_EQ(kit::readFile(tmp("8f3a")), amrOfSeconds(2));
  const std::optional<std::string> wav = kit::readFile(tmp("8f3a.wav"));
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->size(), kPXWavHeaderSize + 100 * 320);
  EXPECT_EQ(service_.player()->path(), tmp("8f3a.wav"));
  EXPECT_TRUE(service_.player()->isPlaying());
  EXPECT_EQ(service_.player()->numberOfLoops(), 0);
  EXPECT_EQ(service_.player()->volume(), 1.0f);
  EXPECT_EQ(audio_.session().category(), kit::AudioSessionCategory::kPlayback);
  EXPECT_EQ(service_.currentCategory(), kit::AudioSessionCategory::kSoloAmbient);
  EXPECT_EQ(service_.currentVolumeLevel(), 0.25f);

  env().fastForwardBy(2s);
  EXPECT_EQ(delegate_.finished, std::vector<bool>{true});
}

TEST_F(PXFastServiceAudioTest, SecondPlayTakesTheCacheAndSkipsTheConversion) {
  serveNote("file/n1", 1);
  service_.playAudioWithUrl("file/n1", delegate_.weakFactory.weakPtr());
  ASSERT_TRUE(waitForPlayer());
  env().fastForwardBy(1s);
  // Mark the WAV, so a second conversion would show.
  std::string wav = *kit::readFile(tmp("n1.wav"));
  wav.back() ^= 0x55;
  ASSERT_TRUE(kit::writeFileAtomically(tmp("n1.wav"), wav));

  service_.playAudioWithUrl("file/n1", delegate_.weakFactory.weakPtr());
  ASSERT_TRUE(service_.player()) << "a cached note plays at once";
  EXPECT_TRUE(service_.player()->isPlaying());
  EXPECT_EQ(server().requestCount("file/n1"), 1u);
  EXPECT_EQ(*kit::readFile(tmp("n1.wav")), wav);
  EXPECT_EQ(audio_.playedPaths(), (std::vector<std::string>{tmp("n1.wav"), tmp("n1.wav")}));
}

TEST_F(PXFastServiceAudioTest, ASecondNoteCancelsTheFirstDownload) {
  serveNote("file/first", 1);
  serveNote("file/second", 1);
  server().stall("file/first");
  service_.playAudioWithUrl("file/first", delegate_.weakFactory.weakPtr());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount("file/first") == 1; }));
  service_.playAudioWithUrl("file/second", delegate_.weakFactory.weakPtr());
  ASSERT_TRUE(waitForPlayer());
  server().release("file/first");
  env().fastForwardBy(2s);
  EXPECT_EQ(audio_.playedPaths(), std::vector<std::string>{tmp("second.wav")});
  EXPECT_FALSE(kit::fileExists(tmp("first.wav")));
}

TEST_F(PXFastServiceAudioTest, FailedDownloadsReachTheDelegateAndCacheNothing) {
  struct Case {
    const char* name;
    std::string path;
    Reply reply;
  };
  const Case kCases[] = {
      {"error answer", "file/gone", Reply::raw("<html>missing</html>", "text/html", 404)},
      {"cut transfer", "file/cut", Reply::truncated(amrOfSeconds(1))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    delegate_.errors.clear();
    const std::string& path = c.path;
    server().replyOnce(path, c.reply);
    service_.playAudioWithUrl(path, delegate_.weakFactory.weakPtr());
    ASSERT_TRUE(env().runUntil([&] { return !delegate_.errors.empty(); }));
    EXPECT_FALSE(delegate_.errorHadPlayer);
    EXPECT_EQ(delegate_.errors[0].domain, "");
    EXPECT_EQ(delegate_.errors[0].code, PXGenericRequest::kTransportFailure);
    EXPECT_TRUE(delegate_.errors[0].userInfo["message"].isString());
    EXPECT_FALSE(service_.player());
    EXPECT_FALSE(kit::fileExists(PXFastServiceAudio::localPathForUrl(path)));

    // The next try downloads again, and plays.
    serveNote(path, 1);
    service_.playAudioWithUrl(path, delegate_.weakFactory.weakPtr());
    ASSERT_TRUE(waitForPlayer());
    EXPECT_EQ(server().requestCount(path), 2u);
    service_.stopAudio();
    env().runUntilIdle();
  }
}

TEST_F(PXFastServiceAudioTest, NotePlaysWhenTheCallersScreenHasGone) {
  serveNote("file/late", 1);
  server().stall("file/late");
  {
    PlayerDelegate screen;
    service_.playAudioWithUrl("file/late", screen.weakFactory.weakPtr());
  }
  server().release("file/late");
  ASSERT_TRUE(waitForPlayer());
  EXPECT_TRUE(service_.player()->isPlaying());
  EXPECT_EQ(service_.player()->delegate(), nullptr);
  env().fastForwardBy(2s);  // finishes with nobody to tell
}

TEST_F(PXFastServiceAudioTest, FilesThatDoNotDecodeAreNotPlayed) {
  // Not AMR: no WAV file. AMR without a readable first frame: the AMR under
  // the WAV name, which no player accepts. Nothing is reported.
  server().reply("file/html", Reply::raw("<html>error</html>", "text/html"));
  server().reply("file/empty", Reply::raw("#!AMR\n", "audio/amr"));
  service_.playAudioWithUrl("file/html", delegate_.weakFactory.weakPtr());
  ASSERT_TRUE(env().runUntil([&] { return kit::fileExists(tmp("html")); }));
  env().runUntilIdle();
  EXPECT_FALSE(kit::fileExists(tmp("html.wav")));
  service_.playAudioWithUrl("file/empty", delegate_.weakFactory.weakPtr());
  ASSERT_TRUE(env().runUntil([&] { return kit::fileExists(tmp("empty.wav")); }));
  EXPECT_EQ(kit::readFile(tmp("empty.wav")), "#!AMR\n");
  EXPECT_FALSE(service_.player());
  EXPECT_TRUE(audio_.playedPaths().empty());
  EXPECT_TRUE(delegate_.errors.empty());
}

TEST_F(PXFastServiceAudioTest, StoppingAndTheServicesOwnFinish) {
  service_.stopAudio();  // nothing playing: nothing happens
  EXPECT_FALSE(service_.player());

  ASSERT_TRUE(kit::writeFileAtomically(tmp("a.wav"), kit::testing::makeWavFile(std::string(8000, '\0'))));
  int stops = 0;
  service_.onAudioDidStop = [&] { ++stops; };
  service_.playAudioWithPath(tmp("a.wav"), service_.weakPtr());
  EXPECT_EQ(audio_.session().category(), kit::AudioSessionCategory::kPlayback);
  env().fastForwardBy(500ms);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(audio_.session().category(), kit::AudioSessionCategory::kSoloAmbient) << "category put back";
  EXPECT_EQ(service_.player()->volume(), 0.25f);

  service_.playAudioWithPath(tmp("a.wav"), delegate_.weakFactory.weakPtr());
  kit::AudioPlayer* player = service_.player();
  service_.stopAudio();
  EXPECT_FALSE(service_.player());
  EXPECT_FALSE(player->isPlaying()) << "destroyed only after the current task";
  env().fastForwardBy(1s);
  EXPECT_TRUE(delegate_.finished.empty()) << "a stopped player reports nothing";

  service_.playAudioWithPath("", delegate_.weakFactory.weakPtr());
  service_.playAudioWithPath(tmp("nothing.wav"), delegate_.weakFactory.weakPtr());
  EXPECT_FALSE(service_.player());
}

}  // namespace
