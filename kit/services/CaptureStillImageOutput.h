#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/services/CaptureSession.h"

namespace kit {

// Takes still pictures from the camera of the session it was added to, as
// JPEG. Any thread. While a capture is under way isCapturingStillImage()
// holds; each change of it is posted on the main loop as
// kCapturingStillImageNotification, with outputId() as the object and the
// values under "new" and "old".
//
//   output->captureStillImageAsynchronously([](std::vector<uint8_t> jpeg, const std::string& error) {
//     // on a worker thread: jpeg is empty and error says why when there was no picture
//   });
class CaptureStillImageOutput : public std::enable_shared_from_this<CaptureStillImageOutput> {
 public:
  static constexpr char kCapturingStillImageNotification[] = "capturingStillImage";
  static constexpr double kJpegQuality = 0.9;

  using CompletionHandler = std::function<void(std::vector<uint8_t> jpeg, const std::string& error)>;

  static std::shared_ptr<CaptureStillImageOutput> create();
  CaptureStillImageOutput(const CaptureStillImageOutput&) = delete;
  CaptureStillImageOutput& operator=(const CaptureStillImageOutput&) = delete;

  int outputId() const { return id_; }
  std::shared_ptr<CaptureSession> session() const;
  bool isCapturingStillImage() const;
  CaptureVideoOrientation videoOrientation() const;
  void setVideoOrientation(CaptureVideoOrientation orientation);

  // Takes the picture the camera sees now and answers on a worker thread with
  // its JPEG, or with no data and a reason (no session, not running when
  // asked, no camera or access, no picture). A stop asked after it leaves it
  // its picture. Every capture is answered while the main loop runs (and
  // the camera does not hold its answer).
  void captureStillImageAsynchronously(CompletionHandler handler);

 private:
  friend class CaptureSession;
  CaptureStillImageOutput();
  void attachTo(std::weak_ptr<CaptureSession> session);
  void setCapturing(bool capturing);

  const int id_;
  mutable std::mutex mutex_;
  std::weak_ptr<CaptureSession> session_;
  bool attached_ = false;
  int capturing_ = 0;  // captures under way
  CaptureVideoOrientation orientation_ = CaptureVideoOrientation::kPortrait;
};

}  // namespace kit
