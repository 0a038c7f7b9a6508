#include "kit/services/CaptureStillImageOutput.h"

#include <atomic>
#include <utility>

#include "kit/base/MainQueue.h"
#include "kit/base/WorkerQueue.h"

namespace kit {
namespace {

std::atomic<int> nextOutputId{1};

}  // namespace

CaptureStillImageOutput::CaptureStillImageOutput() : id_(nextOutputId++) {}

std::shared_ptr<CaptureStillImageOutput> CaptureStillImageOutput::create() {
  return std::shared_ptr<CaptureStillImageOutput>(new CaptureStillImageOutput());
}

std::shared_ptr<CaptureSession> CaptureStillImageOutput::session() const {
  std::lock_guard lock(mutex_);
  return session_.lock();
}

void CaptureStillImageOutput::attachTo(std::weak_ptr<CaptureSession> session) {
  std::lock_guard lock(mutex_);
  session_ = std::move(session);
  attached_ = true;
}

bool CaptureStillImageOutput::isCapturingStillImage() const {
  std::lock_guard lock(mutex_);
  return capturing_ > 0;
}

CaptureVideoOrientation CaptureStillImageOutput::videoOrientation() const {
  std::lock_guard lock(mutex_);
  return orientation_;
}

void CaptureStillImageOutput::setVideoOrientation(CaptureVideoOrientation orientation) {
  std::lock_guard lock(mutex_);
  orientation_ = orientation;
}

void CaptureStillImageOutput::setCapturing(bool capturing) {
  bool was = false;
  bool now = false;
  {
    std::lock_guard lock(mutex_);
    was = capturing_ > 0;
    capturing_ += capturing ? 1 : -1;
    now = capturing_ > 0;
  }
  if (was == now) return;
  Value change = Value::dictionary();
  change.set("new", now);
  change.set("old", was);
  NotificationCenter::defaultCenter().postOnMainThread(kCapturingStillImageNotification, change, Value(id_));
}

void CaptureStillImageOutput::captureStillImageAsynchronously(CompletionHandler handler) {
  setCapturing(true);
  auto self = shared_from_this();
  std::weak_ptr<CaptureSession> weakSession;
  {
    std::lock_guard lock(mutex_);
    weakSession = session_;
  }
  // Asked here, on the queue that starts and stops the session: a capture
  // asked before a stop keeps its picture, since the stop's end of the frames
  // reaches the main loop after the capture's task.
  bool running = false;
  if (auto session = weakSession.lock()) running = session->isRunning();
  // The encoding and the answer happen on a worker thread, as a real camera
  // answers on a thread of its own.
  auto answer = [self, handler = std::move(handler)](const Image& picture, const std::string& error) {
    WorkerQueue::post([self, picture, error, handler] {
      std::vector<uint8_t> jpeg;
      std::string reason = error;
      if (picture) {
        jpeg = picture.jpegData(kJpegQuality);
        if (jpeg.empty()) reason = "the picture could not be encoded";
      }
      self->setCapturing(false);
      if (handler) handler(std::move(jpeg), reason);
    });
  };
  // The camera lives on the main thread.
  MainQueue::postFromAnyThread([weakSession, running, answer = std::move(answer)] {
    auto session = weakSession.lock();
    if (!session) {
      answer(Image(), "the output belongs to no session");
    } else if (!running) {
      answer(Image(), "no picture: the session did not run when the capture was asked");
    } else {
      session->takePicture([answer](const Image& picture) {
        answer(picture, picture ? "" : "no picture: the session has no camera or may not use it");
      });
    }
  });
}

}  // namespace kit
