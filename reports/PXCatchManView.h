#pragma once

#include <functional>
#include <memory>

#include "kit/base/NotificationCenter.h"
#include "kit/base/Timer.h"
#include "kit/base/WeakPtr.h"
#include "kit/base/WorkerQueue.h"
#include "kit/gui/TextField.h"
#include "kit/gui/View.h"
#include "kit/services/CaptureDevice.h"
#include "kit/services/CaptureSession.h"
#include "kit/services/CaptureStillImageOutput.h"
#include "reports/AVCamPreviewView.h"
#include "ui/alerts/PXMaskAlertViewDelegate.h"

// The live picture of the back camera with a five-second countdown over it;
// at its end one still picture (automatic flash) is taken, saved to the photo
// album, and finishTakingPicture is called. Every configuration, start, stop,
// focus and capture of the session runs on the serial "session queue"; the
// countdown, the preview and the callback run on the main thread. The
// countdown is not reset: started again after it ran out, the view captures
// at once. Destroying the view waits for its session queue. Main thread only.
//
//   auto* camera = view()->addSubview(std::make_unique<PXCatchManView>(view()->bounds()));
//   camera->finishTakingPicture = [] { ... };
//   camera->startRunning();
class PXCatchManView : public kit::View, public PXMaskAlertViewDelegate {
 public:
  static constexpr int kCountdownSeconds = 5;
  static constexpr char kPermissionTitle[] = "AVCam!";
  static constexpr char kPermissionMessage[] =
      "AVCam doesn't have permission to use Camera, please change privacy settings";

  explicit PXCatchManView(const kit::Rect& frame);
  ~PXCatchManView() override;

  // Called on the main thread after each capture, with or without a picture.
  std::function<void()> finishTakingPicture;

  // Starts the session and the countdown.
  void startRunning();
  // Stops the session, its observations and a pending countdown step.
  void stopRunning();
  // One step of the countdown: shows the seconds left, or takes the picture.
  void showTimeCount();
  void snapStillImage();
  // Continuous focus and exposure on the centre of the picture.
  void setFocusPoint();
  void focusWithMode(kit::CaptureFocusMode focusMode, kit::CaptureExposureMode exposureMode,
                     kit::Point devicePoint, bool monitorSubjectAreaChange);
  // The first device of `type` at `position`, else the first of that type (null when none).
  static std::shared_ptr<kit::CaptureDevice> deviceWithMediaType(kit::MediaType type,
                                                                 kit::CaptureDevicePosition position);
  // Session queue: sets `mode` when the device has a flash that supports it.
  static void setFlashMode(kit::CaptureFlashMode mode, const std::shared_ptr<kit::CaptureDevice>& device);
  // The capture flash of the preview.
  void runStillImageCaptureAnimation();
  void checkDeviceAuthorizationStatus();

  AVCamPreviewView* previewView() const { return previewView_; }
  kit::TextView* timeTextView() const { return timeTextView_; }
  int timeCount() const { return timeCount_; }
  const std::shared_ptr<kit::CaptureSession>& session() const { return session_; }
  std::shared_ptr<kit::CaptureDeviceInput> videoDeviceInput() const { return session_->input(); }
  const std::shared_ptr<kit::CaptureStillImageOutput>& stillImageOutput() const { return stillImageOutput_; }
  bool isCountingDown() const { return countdown_.isRunning(); }
  // Waits until the session queue has run what was posted so far.
  void waitForSessionQueueForTesting() { sessionQueue_->runSync([] {}); }

 private:
  void capturingStillImageChanged(const kit::Notification& notification);
  // On the session queue.
  static void focusOnCentre(kit::CaptureSession& session);
  static void focusWithMode(kit::CaptureSession& session, kit::CaptureFocusMode focusMode,
                            kit::CaptureExposureMode exposureMode, kit::Point devicePoint,
                            bool monitorSubjectAreaChange);

  AVCamPreviewView* previewView_ = nullptr;
  kit::TextView* timeTextView_ = nullptr;
  int timeCount_ = kCountdownSeconds;
  std::shared_ptr<kit::CaptureSession> session_;
  // Made here, added to the session on its queue when it can take it.
  std::shared_ptr<kit::CaptureStillImageOutput> stillImageOutput_;
  kit::OneShotTimer countdown_;
  kit::ObserverToken capturingObserver_;
  kit::ObserverToken subjectAreaObserver_;
  kit::ObserverToken runtimeErrorHandlingObserver_;
  // Destroyed before the members above: its tasks (which never use this view) finish first.
  std::unique_ptr<kit::SerialExecutor> sessionQueue_;
  kit::WeakPtrFactory<PXCatchManView> weakFactory_{this};  // Last member.
};
