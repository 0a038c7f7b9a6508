#include "kit/services/QRCodeScanner.h"

#include <gtest/gtest.h>

#include "kit/services/QRReaderView.h"
#include "kit/services/testing/FakeCamera.h"
#include "kit/services/testing/QRCodePicture.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

TEST(QRCodeScannerTest, ReadsTheTextsOfEveryCode) {
  EXPECT_EQ(QRCodeScanner::scan(testing::qrCodePicture("uid=123&r=abc")), std::vector<std::string>{"uid=123&r=abc"});
  const std::vector<std::string> both = QRCodeScanner::scan(testing::qrCodesSideBySide("uid=1", "r=2"));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NE(std::find(both.begin(), both.end(), "uid=1"), both.end());
  EXPECT_NE(std::find(both.begin(), both.end(), "r=2"), both.end());
  EXPECT_TRUE(QRCodeScanner::scan(Image::filled(Size{60, 60}, Color::white())).empty());
  EXPECT_TRUE(QRCodeScanner::scan(Image()).empty());
}

class RecordingReader : public QRReaderViewDelegate {
 public:
  void readerViewDidReadSymbols(QRReaderView&, const std::vector<std::string>& texts) override { reads.push_back(texts); }
  std::vector<std::vector<std::string>> reads;
  WeakPtrFactory<QRReaderViewDelegate> weak{this};
};

TEST(QRReaderViewTest, ScansFramesOnlyWhileStarted) {
  testing::TestEnvironment env;
  testing::FakeCamera& camera = testing::FakeCamera::install();
  RecordingReader reader;
  QRReaderView view(Rect(0, 0, 320, 480));
  view.readerDelegate = reader.weak.weakPtr();
  camera.deliverFrame(testing::qrCodePicture("before"));
  view.start();
  EXPECT_TRUE(camera.isStreaming());
  camera.deliverFrame(Image::filled(Size{40, 40}, Color::white()));
  camera.deliverFrame(testing::qrCodePicture("uid=5"));
  view.stop();
  EXPECT_FALSE(camera.isStreaming());
  camera.deliverFrame(testing::qrCodePicture("after"));
  ASSERT_EQ(reader.reads.size(), 1u);
  EXPECT_EQ(reader.reads[0], std::vector<std::string>{"uid=5"});
}

}  // namespace
}  // namespace kit
