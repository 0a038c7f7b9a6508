#include "kit/services/QRCodeScanner.h"

#include <gtest/gtest.h>

#include "kit/base/WorkerQueue.h"
#include "kit/gui/Painter.h"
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

// A camera frame of `width` x `height` with the code of `text` in its middle,
// `moduleSize` pixels a module.
Image frameWithCode(int width, int height, const std::string& text, int moduleSize) {
  ImageContext context({static_cast<double>(width), static_cast<double>(height)}, 1);
  context.painter().fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)}, Color::fromRGB(0x808070));
  context.painter().drawImageCentered(testing::qrCodePicture(text, moduleSize), {width / 2.0, height / 2.0});
  return context.takeImage();
}

TEST(QRCodeScannerTest, ReadsTheCodeOfALargeFrameAtABoundedSize) {
  struct Case {
    const char* name;
    int width;
    int height;
    int moduleSize;
  };
  // A code held up to the camera: a fifth to a half of the frame's height.
  const Case kCases[] = {
      {"1920 x 1080", 1920, 1080, 7},
      {"2592 x 1936", 2592, 1936, 9},
      {"4000 x 3000, a small code", 4000, 3000, 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QRCodeScanner::scan(frameWithCode(c.width, c.height, "uid=10005&r=demo", c.moduleSize)),
              std::vector<std::string>{"uid=10005&r=demo"});
  }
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
  // Frames that come while one is read: the latest is read next.
  camera.deliverFrame(testing::qrCodePicture("skipped"));
  camera.deliverFrame(testing::qrCodePicture("uid=5"));
  ASSERT_TRUE(env.runUntil([&] { return !reader.reads.empty(); }));
  EXPECT_EQ(reader.reads[0], std::vector<std::string>{"uid=5"});

  // A frame being read when the reader stops is not reported.
  camera.deliverFrame(testing::qrCodePicture("late"));
  view.stop();
  EXPECT_FALSE(camera.isStreaming());
  camera.deliverFrame(testing::qrCodePicture("after"));
  WorkerQueue::shared().waitUntilIdle();
  env.runUntilIdle();
  EXPECT_EQ(reader.reads.size(), 1u);
}

TEST(QRReaderViewTest, ALargeFrameIsReadOffTheMainLoop) {
  testing::TestEnvironment env;
  testing::FakeCamera& camera = testing::FakeCamera::install();
  RecordingReader reader;
  auto view = std::make_unique<QRReaderView>(Rect(0, 0, 320, 480));
  view->readerDelegate = reader.weak.weakPtr();
  view->start();
  const Image frame = frameWithCode(2592, 1936, "uid=10005&r=demo", 9);
  camera.deliverFrame(frame);
  // The frame is shown at once; its reading answers later.
  EXPECT_TRUE(view->previewView()->image().isSameObject(frame));
  EXPECT_TRUE(reader.reads.empty());
  ASSERT_TRUE(env.runUntil([&] { return !reader.reads.empty(); }));
  EXPECT_EQ(reader.reads[0], std::vector<std::string>{"uid=10005&r=demo"});

  // A reader taken away while it reads hears nothing, and nothing breaks.
  camera.deliverFrame(frame);
  view.reset();
  WorkerQueue::shared().waitUntilIdle();
  env.runUntilIdle();
  EXPECT_EQ(reader.reads.size(), 1u);
}

}  // namespace
}  // namespace kit
