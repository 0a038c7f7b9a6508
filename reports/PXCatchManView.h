#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/Label.h"
#include "kit/gui/View.h"
#include "kit/services/CaptureSession.h"
#include "reports/AVCamPreviewView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"

// A back-camera picture with a countdown over it: started, it counts 5 … 1,
// one a second, then takes one still picture, saves it to the photo album
// and calls finishTakingPicture. The session's configuration, start, stop,
// focus, flash and capture run one at a time on a serial queue of the view;
// the countdown, the display and the callback on the main thread. Main
// thread only; destroying the view finishes what its queue holds.
class PXCatchManView : public kit::View, public PXMaskAlertViewDelegate {
 public:
  static constexpr int kCountdownSeconds = 5;
  static constexpr char kNoAccessTitle[] = "AVCam!";
  static constexpr char kNoAccessMessage[] = "AVCam doesn't have permission to use Camera, please change privacy settings";

  explicit PXCatchManView(const kit::Rect& frame);
  ~PXCatchManView() override;

  // Called on the main thread after each capture, with or without a picture.
  std::function<void()> finishTakingPicture;

  void startRunning();
  // Stops the session, its observations and the countdown still to come.
  void stopRunning();
  void showTimeCount();
  void snapStillImage();
  void setFocusPoint();
  void focusWithMode(kit::CaptureFocusMode focusMode, kit::CaptureExposureMode exposureMode, kit::Point devicePoint,
                     bool monitorSubjectAreaChange);
  static void setFlashMode(kit::CaptureFlashMode mode, kit::CaptureDevice& device);
  void runStillImageCaptureAnimation();
  void checkDeviceAuthorizationStatus();

  AVCamPreviewView* previewView() const { return previewView_; }
  kit::Label* timeTextView() const { return timeTextView_; }
  const std::shared_ptr<kit::CaptureSession>& session() const { return session_; }
  int timeCount() const { return timeCount_; }
  // Runs `task` on the session queue after what it holds (tests wait on it).
  void performOnSessionQueue(std::function<void()> task) { sessionQueue_.postTask(std::move(task)); }

 private:
  void pictureTaken(std::vector<uint8_t> jpeg);

  AVCamPreviewView* previewView_ = nullptr;
  kit::Label* timeTextView_ = nullptr;
  std::shared_ptr<kit::CaptureSession> session_;
  // Whether the still output's capturing state is heard (set on the session queue).
  std::shared_ptr<std::atomic<bool>> capturingObserved_ = std::make_shared<std::atomic<bool>>(false);
  int timeCount_ = kCountdownSeconds;
  kit::OneShotTimer countdown_;
  kit::ObserverToken subjectAreaObservation_;
  kit::ObserverToken runtimeErrorHandlingObserver_;
  kit::WeakPtrFactory<PXCatchManView> weakFactory_{this};
  // Last: destroyed first, so its thread has finished before the rest goes.
  kit::WorkerQueue sessionQueue_{1};
};
