#include "reports/PXCatchManView.h"

#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/services/Camera.h"
#include "kit/services/PhotoLibrary.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

constexpr double kFlashSeconds = 0.25;

// The lock of a device's configuration, its failure logged.
bool lock(kit::CaptureDevice& device) {
  std::string error;
  if (device.lockForConfiguration(&error)) return true;
  KIT_LOG(kWarning) << error;
  return false;
}

// Focus and exposure of the session's camera, on the session queue.
void applyFocus(const kit::CaptureSession& session, kit::CaptureFocusMode focusMode,
                kit::CaptureExposureMode exposureMode, kit::Point devicePoint, bool monitorSubjectAreaChange) {
  std::shared_ptr<kit::CaptureDevice> device = session.inputDevice();
  if (!device || !lock(*device)) return;
  if (device->isFocusPointOfInterestSupported() && device->isFocusModeSupported(focusMode)) {
    device->setFocusMode(focusMode);
    device->setFocusPointOfInterest(devicePoint);
  }
  if (device->isExposurePointOfInterestSupported() && device->isExposureModeSupported(exposureMode)) {
    device->setExposureMode(exposureMode);
    device->setExposurePointOfInterest(devicePoint);
  }
  device->setSubjectAreaChangeMonitoringEnabled(monitorSubjectAreaChange);
  device->unlockForConfiguration();
}

void applyCentreFocus(const kit::CaptureSession& session) {
  applyFocus(session, kit::CaptureFocusMode::kContinuousAutoFocus, kit::CaptureExposureMode::kContinuousAutoExposure,
             {0.5, 0.5}, /*monitorSubjectAreaChange=*/true);
}

}  // namespace

PXCatchManView::PXCatchManView(const kit::Rect& frame) : kit::View(frame) {
  auto preview = std::make_unique<AVCamPreviewView>();
  preview->setFrame({50, 50, 200, 200});
  previewView_ = addSubview(std::move(preview));
  auto count = std::make_unique<kit::Label>(kit::Rect{100, 132.5, 100, 35});
  count->setBackgroundColor(kit::Color::clear());
  count->setTextColor(kit::Color::fromARGB(0xFFFFFFFF));
  count->setFont(kit::Font::system(20));
  count->setTextAlignment(kit::TextAlign::kCenter);
  count->setName("timeTextView");
  timeTextView_ = addSubview(std::move(count));

  session_ = kit::CaptureSession::create();
  previewView_->setSession(session_);
  checkDeviceAuthorizationStatus();
  // Asked here, on the main thread; configured on the session queue.
  std::shared_ptr<kit::CaptureDevice> device = kit::CaptureDevice::defaultDevice();
  auto flash = kit::bindToMainQueue(weakFactory_.weakPtr(), &PXCatchManView::runStillImageCaptureAnimation);
  performOnSessionQueue([session = session_, device, flash, observed = capturingObserved_] {
    if (device && session->canAddInput(device)) {
      session->addInput(device);
      applyCentreFocus(*session);
    }
    if (session->canAddStillImageOutput()) {
      // The capturing state is heard only while the view runs.
      session->addStillImageOutput()->onCapturingChanged = [flash, observed](bool capturing) {
        if (capturing && *observed) flash();
      };
    }
  });
}

PXCatchManView::~PXCatchManView() {
  countdown_.stop();
  if (session_) session_->stopRunning();
}

void PXCatchManView::checkDeviceAuthorizationStatus() {
  auto self = weakFactory_.weakPtr();
  kit::Camera::current().requestAccess([self](bool granted) {
    if (granted || !self) return;
    // Nothing else changes: the countdown and the capture still run.
    PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(kNoAccessTitle, "", kNoAccessMessage, self, "OK"));
  });
}

// MARK: - Start and stop

void PXCatchManView::startRunning() {
  std::shared_ptr<kit::CaptureSession> session = session_;
  auto self = weakFactory_.weakPtr();
  // Safe: observations are members and end with this view.
  subjectAreaObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::CaptureDevice::kSubjectAreaDidChangeNotification, [this](const kit::Notification& notification) {
        const std::shared_ptr<kit::CaptureDevice> device = session_->inputDevice();
        if (device && notification.object.intValue() == device->deviceId()) setFocusPoint();
      });
  runtimeErrorHandlingObserver_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::CaptureSession::kRuntimeErrorNotification, [self, session](const kit::Notification& notification) {
        if (!self || notification.object.intValue() != session->sessionId()) return;
        self->performOnSessionQueue([session] { session->startRunning(); });
      });
  performOnSessionQueue([session, observed = capturingObserved_] {
    *observed = true;
    session->startRunning();
  });
  previewView_->startShowing();
  showTimeCount();
}

void PXCatchManView::stopRunning() {
  // A countdown left running would take a picture for a screen that is gone.
  countdown_.stop();
  subjectAreaObservation_.reset();
  runtimeErrorHandlingObserver_.reset();
  previewView_->stopShowing();
  performOnSessionQueue([session = session_, observed = capturingObserved_] {
    session->stopRunning();
    *observed = false;
  });
}

// MARK: - Countdown and picture

void PXCatchManView::showTimeCount() {
  if (timeCount_ >= 1) {
    timeTextView_->setHidden(false);
    timeTextView_->setText(std::to_string(timeCount_));
    --timeCount_;
    // Safe: the timer is a member and stops with this view.
    countdown_.start(kit::seconds(1.0), [this] { showTimeCount(); });
    return;
  }
  timeTextView_->setHidden(true);
  snapStillImage();
}

void PXCatchManView::snapStillImage() {
  auto done = kit::bindToMainQueue(weakFactory_.weakPtr(), &PXCatchManView::pictureTaken);
  performOnSessionQueue([session = session_, done] {
    if (std::shared_ptr<kit::CaptureDevice> device = session->inputDevice()) {
      setFlashMode(kit::CaptureFlashMode::kAuto, *device);
    }
    kit::CaptureStillImageOutput* output = session->stillImageOutput();
    if (!output) {
      done(std::vector<uint8_t>{});
      return;
    }
    output->captureStillImageAsynchronously(
        [done](std::vector<uint8_t> jpeg, const std::string& /*error*/) { done(std::move(jpeg)); });
  });
}

void PXCatchManView::pictureTaken(std::vector<uint8_t> jpeg) {
  // Saved without waiting for, or looking at, the outcome.
  if (kit::Image picture = kit::Image::decode(jpeg)) {
    kit::PhotoLibrary::current().writeImageToSavedPhotosAlbum(picture, [](const std::string&) {});
  }
  if (finishTakingPicture) finishTakingPicture();
}

void PXCatchManView::runStillImageCaptureAnimation() {
  previewView_->setAlpha(0);
  kit::View::animate(kFlashSeconds, [preview = previewView_] { preview->setAlpha(1); });
}

// MARK: - Device settings

void PXCatchManView::setFlashMode(kit::CaptureFlashMode mode, kit::CaptureDevice& device) {
  if (!device.hasFlash() || !device.isFlashModeSupported(mode)) return;
  if (!lock(device)) return;
  device.setFlashMode(mode);
  device.unlockForConfiguration();
}

void PXCatchManView::setFocusPoint() {
  focusWithMode(kit::CaptureFocusMode::kContinuousAutoFocus, kit::CaptureExposureMode::kContinuousAutoExposure,
                {0.5, 0.5}, /*monitorSubjectAreaChange=*/true);
}

void PXCatchManView::focusWithMode(kit::CaptureFocusMode focusMode, kit::CaptureExposureMode exposureMode,
                                   kit::Point devicePoint, bool monitorSubjectAreaChange) {
  performOnSessionQueue([session = session_, focusMode, exposureMode, devicePoint, monitorSubjectAreaChange] {
    applyFocus(*session, focusMode, exposureMode, devicePoint, monitorSubjectAreaChange);
  });
}
