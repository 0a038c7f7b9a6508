#include "kit/linux/LinuxCamera.h"

#include <vector>

#include "kit/base/WorkerQueue.h"
#include "kit/gui/Painter.h"
#include "kit/linux/PictureFiles.h"

namespace kit {

LinuxCamera::LinuxCamera(std::string folder) : folder_(std::move(folder)) {}
LinuxCamera::~LinuxCamera() = default;

Image LinuxCamera::testPattern() {
  static const Image pattern = [] {
    constexpr double kWidth = 640;
    constexpr double kHeight = 480;
    ImageContext context({kWidth, kHeight}, 1);
    Painter& p = context.painter();
    const uint32_t bars[] = {0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000, 0xC000C0, 0xC00000, 0x0000C0, 0x101010};
    const double barWidth = kWidth / 8;
    for (int i = 0; i < 8; ++i) p.fillRect({i * barWidth, 0, barWidth, kHeight * 2 / 3}, Color::fromRGB(bars[i]));
    for (int i = 0; i < 16; ++i) {
      const uint32_t level = static_cast<uint32_t>(i * 17);
      p.fillRect({i * kWidth / 16, kHeight * 2 / 3, kWidth / 16, kHeight / 3}, Color::fromRGB(level * 0x010101));
    }
    p.strokeEllipse({kWidth / 2 - 120, kHeight / 2 - 120, 240, 240}, Color::white(), 4);
    p.drawLine({kWidth / 2 - 20, kHeight / 2}, {kWidth / 2 + 20, kHeight / 2}, Color::white(), 2);
    p.drawLine({kWidth / 2, kHeight / 2 - 20}, {kWidth / 2, kHeight / 2 + 20}, Color::white(), 2);
    return context.takeImage();
  }();
  return pattern;
}

Image LinuxCamera::currentFrame() {
  const std::vector<std::string> files = folder_.empty() ? std::vector<std::string>{} : pictureFilesIn(folder_);
  if (files.empty()) {
    framePath_.clear();
    frame_ = testPattern();
    return frame_;
  }
  const std::string& path = files[index_ % files.size()];
  // Until it has come, the frame before it stays the frame of the moment.
  if (path != framePath_) load(path);
  return frame_;
}

void LinuxCamera::load(const std::string& path) {
  if (!loadingPath_.empty()) return;
  loadingPath_ = path;
  WorkerQueue::post([path, done = bindToMainQueue(weakFactory_.weakPtr(), &LinuxCamera::didLoad)] {
    done(path, readPictureFile(path, kFrameMinSide));
  });
}

void LinuxCamera::didLoad(const std::string& path, const Image& picture) {
  loadingPath_.clear();
  // A file that cannot be read shows as the test pattern rather than nothing.
  frame_ = picture ? picture : testPattern();
  framePath_ = path;
  if (isStreaming()) deliverFrame(frame_);
}

void LinuxCamera::askForAccess(std::function<void(bool)> answer) {
  // The system answers on a thread of its own.
  WorkerQueue::post([answer = std::move(answer)] { answer(true); });
}

void LinuxCamera::startStreaming() {
  // Safe: the timer is a member of this camera.
  timer_.start(kit::seconds(kFrameInterval), [this] { nextFrame(); });
  deliverCurrentFrame();
}

void LinuxCamera::stopStreaming() { timer_.stop(); }

void LinuxCamera::nextFrame() {
  ++index_;
  deliverCurrentFrame();
}

void LinuxCamera::deliverCurrentFrame() {
  currentFrame();
  // A picture being read is handed over when it comes.
  if (loadingPath_.empty() && frame_) deliverFrame(frame_);
}

}  // namespace kit
