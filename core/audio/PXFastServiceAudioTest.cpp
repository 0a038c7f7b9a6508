#include "core/audio/PXFastServiceAudio.h"

#include <gtest/gtest.h>

#include "core/audio/PXAmrConversion.h"
#include "core/audio/testing/PXAudioFixtures.h"
#include "kit/base/Files.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/testing/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

// Serves notes from a table; a test ends each transfer by hand. Like the
// request layer, a cacheable download of an existing file succeeds at once
// and a failed one leaves no file.
class FakeDownloader : public PXAudioDownloader {
 public:
  struct Transfer {
    std::string serverPath;
    std::string localPath;
    Callbacks callbacks;
    bool cancelled = false;
  };
  class Handle : public PXAudioDownload {
   public:
    explicit Handle(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
    ~Handle() override { transfer_->cancelled = true; }

   private:
    std::shared_ptr<Transfer> transfer_;
  };

  std::unique_ptr<PXAudioDownload> download(const std::string& serverPath, const std::string& localPath,
                                            bool cacheable, Callbacks callbacks) override {
    auto transfer = std::make_shared<Transfer>(Transfer{serverPath, localPath, std::move(callbacks)});
    if (cacheable && kit::fileExists(localPath)) {
      transfer->callbacks.onSuccess();
    } else {
      transfers.push_back(transfer);
    }
    return std::make_unique<Handle>(transfer);
  }

  void succeed(std::size_t index, const std::string& body) {
    Transfer& t = *transfers.at(index);
    if (t.cancelled) return;
    ASSERT_TRUE(kit::writeFileAtomically(t.localPath, body));
    t.callbacks.onSuccess();
  }
  void fail(std::size_t index, int code, const std::string& message) {
    Transfer& t = *transfers.at(index);
    if (!t.cancelled) t.callbacks.onError(code, message);
  }

  std::vector<std::shared_ptr<Transfer>> transfers;
};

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

class PXFastServiceAudioTest : public ::testing::Test {
 protected:
  PXFastServiceAudioTest() {
    auto downloader = std::make_unique<FakeDownloader>();
    downloader_ = downloader.get();
    service_.setDownloader(std::move(downloader));
    audio_.session().setOutputVolume(0.25f);
  }

  std::string tmp(const std::string& name) { return kit::joinPath(env_.context().sandbox().tmpPath(), name); }

  kit::testing::TestEnvironment env_;
  kit::testing::FakeAudioService& audio_ = kit::testing::FakeAudioService::install();
  PXFastServiceAudio& service_ = PXFastServiceAudio::sharedInstance();
  FakeDownloader* downloader_ = nullptr;
  PlayerDelegate delegate_;
};

TEST_F(PXFastServiceAudioTest, DownloadsConvertsAndPlaysANote) {
  service_.playAudioWithUrl("file/8f3a", delegate_.weakFactory.weakPtr());
  ASSERT_EQ(downloader_->transfers.size(), 1u);
  EXPECT_EQ(downloader_->transfers[0]->serverPath, "file/8f3a");
  EXPECT_EQ(downloader_->transfers[0]->localPath, tmp("8f3a"));
  EXPECT_TRUE(service_.isDownloading());

  downloader_->succeed(0, amrOfSeconds(2));
  const std::optional<std::string> wav = kit::readFile(tmp("8f3a.wav"));
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->size(), kPXWavHeaderSize + 100 * 320);
  ASSERT_TRUE(service_.player());
  EXPECT_EQ(service_.player()->path(), tmp("8f3a.wav"));
  EXPECT_TRUE(service_.player()->isPlaying());
  EXPECT_EQ(service_.player()->numberOfLoops(), 0);
  EXPECT_EQ(service_.player()->volume(), 1.0f);
  EXPECT_EQ(audio_.session().category(), kit::AudioSessionCategory::kPlayback);
  EXPECT_EQ(service_.currentCategory(), kit::AudioSessionCategory::kSoloAmbient);
  EXPECT_EQ(service_.currentVolumeLevel(), 0.25f);

  env_.fastForwardBy(2s);
  EXPECT_EQ(delegate_.finished, std::vector<bool>{true});
}

TEST_F(PXFastServiceAudioTest, SecondPlayTakesTheCacheAndSkipsTheConversion) {
  service_.playAudioWithUrl("file/n1", delegate_.weakFactory.weakPtr());
  downloader_->succeed(0, amrOfSeconds(1));
  env_.fastForwardBy(1s);
  // The WAV is what plays: mark it, so a second conversion would show.
  std::string wav = *kit::readFile(tmp("n1.wav"));
  wav.back() ^= 0x55;
  ASSERT_TRUE(kit::writeFileAtomically(tmp("n1.wav"), wav));

  service_.playAudioWithUrl("file/n1", delegate_.weakFactory.weakPtr());
  EXPECT_EQ(downloader_->transfers.size(), 1u) << "no second transfer";
  ASSERT_TRUE(service_.player());
  EXPECT_TRUE(service_.player()->isPlaying());
  EXPECT_EQ(*kit::readFile(tmp("n1.wav")), wav);
  EXPECT_EQ(audio_.playedPaths(), (std::vector<std::string>{tmp("n1.wav"), tmp("n1.wav")}));
}

TEST_F(PXFastServiceAudioTest, ASecondNoteCancelsTheFirstDownload) {
  service_.playAudioWithUrl("file/first", delegate_.weakFactory.weakPtr());
  service_.playAudioWithUrl("file/second", delegate_.weakFactory.weakPtr());
  ASSERT_EQ(downloader_->transfers.size(), 2u);
  EXPECT_TRUE(downloader_->transfers[0]->cancelled);
  downloader_->succeed(1, amrOfSeconds(1));
  downloader_->succeed(0, amrOfSeconds(1));  // too late: cancelled
  EXPECT_EQ(audio_.playedPaths(), std::vector<std::string>{tmp("second.wav")});
  EXPECT_FALSE(kit::fileExists(tmp("first.wav")));
}

TEST_F(PXFastServiceAudioTest, FailedDownloadReachesTheDelegateAndCachesNothing) {
  service_.playAudioWithUrl("file/missing", delegate_.weakFactory.weakPtr());
  downloader_->fail(0, 404, "Not Found");
  ASSERT_EQ(delegate_.errors.size(), 1u);
  EXPECT_FALSE(delegate_.errorHadPlayer);
  EXPECT_EQ(delegate_.errors[0].domain, "");
  EXPECT_EQ(delegate_.errors[0].code, 404);
  EXPECT_EQ(delegate_.errors[0].userInfo, kit::Value(kit::Dictionary{{"message", "Not Found"}}));
  EXPECT_FALSE(service_.player());
  EXPECT_FALSE(kit::fileExists(tmp("missing")));

  // The next try downloads again.
  service_.playAudioWithUrl("file/missing", delegate_.weakFactory.weakPtr());
  EXPECT_EQ(downloader_->transfers.size(), 2u);
}

TEST_F(PXFastServiceAudioTest, NotePlaysWhenTheCallersScreenHasGone) {
  {
    PlayerDelegate screen;
    service_.playAudioWithUrl("file/late", screen.weakFactory.weakPtr());
  }
  downloader_->succeed(0, amrOfSeconds(1));
  ASSERT_TRUE(service_.player());
  EXPECT_TRUE(service_.player()->isPlaying());
  EXPECT_EQ(service_.player()->delegate(), nullptr);
  env_.fastForwardBy(2s);  // finishes with nobody to tell
}

TEST_F(PXFastServiceAudioTest, FilesThatDoNotDecodeAreNotPlayed) {
  // Not AMR: no WAV file. AMR without a readable first frame: the AMR under
  // the WAV name, which no player accepts.
  service_.playAudioWithUrl("file/html", delegate_.weakFactory.weakPtr());
  downloader_->succeed(0, "<html>error</html>");
  EXPECT_FALSE(kit::fileExists(tmp("html.wav")));
  service_.playAudioWithUrl("file/empty", delegate_.weakFactory.weakPtr());
  downloader_->succeed(1, "#!AMR\n");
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
  env_.fastForwardBy(500ms);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(audio_.session().category(), kit::AudioSessionCategory::kSoloAmbient) << "category put back";
  EXPECT_EQ(service_.player()->volume(), 0.25f);

  service_.playAudioWithPath(tmp("a.wav"), delegate_.weakFactory.weakPtr());
  kit::AudioPlayer* player = service_.player();
  service_.stopAudio();
  EXPECT_FALSE(service_.player());
  EXPECT_FALSE(player->isPlaying()) << "destroyed only after the current task";
  env_.fastForwardBy(1s);
  EXPECT_TRUE(delegate_.finished.empty()) << "a stopped player reports nothing";

  service_.playAudioWithPath("", delegate_.weakFactory.weakPtr());
  service_.playAudioWithPath(tmp("nothing.wav"), delegate_.weakFactory.weakPtr());
  EXPECT_FALSE(service_.player());
}

}  // namespace
