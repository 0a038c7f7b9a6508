#include "reports/PXCatchManView.h"

#include <string>
#include <utility>
#include <vector>

#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Font.h"
#include "kit/services/Camera.h"
#include "kit/services/PhotoLibrary.h"
#include "ui/alerts/PXMaskAlertView.h"

using namespace std::chrono_literals;

namespace {

constexpr double kPreviewSide = 200;
constexpr double kPreviewOrigin = 50;
constexpr double kFlashSeconds = 0.25;

}  // namespace

PXCatchManView::PXCatchManView(const kit::Rect& frame) : kit::View(frame) {
  previewView_ = addSubview(
      std::make_unique<AVCamPreviewView>(kit::Rect{kPreviewOrigin, kPreviewOrigin, kPreviewSide, kPreviewSide}));
  previewView_->setVideoGravity(kit::ContentsGravity::kResizeAspectFill);

  const kit::Point centre = previewView_->center();
  timeTextView_ = addSubview(std::make_unique<kit::TextView>(kit::Rect{centre.x - 50, centre.y - 17.5, 100, 35}));
  timeTextView_->setBackgroundColor(kit::Color::clear());
  timeTextView_->setTextColor(kit::Color::fromARGB(0xFFFFFFFF));
  timeTextView_->setFont(kit::Font::system(20));
  timeTextView_->setTextAlignment(kit::TextAlign::kCenter);

  session_ = kit::CaptureSession::create();
  previewView_->setSession(session_);
  sessionQueue_ = std::make_unique<kit::SerialExecutor>("session queue");
  stillImageOutput_ = kit::CaptureStillImageOutput::create();

  checkDeviceAuthorizationStatus();

  // The queue's tasks hold what they use, never this view.
  auto weakSelf = weakFactory_.weakPtr();
  sessionQueue_->post([weakSelf, session = session_, output = stillImageOutput_] {
    std::shared_ptr<kit::CaptureDevice> device =
        deviceWithMediaType(kit::MediaType::kVideo, kit::CaptureDevicePosition::kBack);
    std::string error;  // Not reported: without an input the session simply sees nothing.
    std::shared_ptr<kit::CaptureDeviceInput> input = kit::CaptureDeviceInput::create(device, &error);
    if (input && session->canAddInput(input)) {
      session->addInput(input);
      focusOnCentre(*session);
      kit::MainQueue::postFromAnyThread([weakSelf] {
        if (PXCatchManView* self = weakSelf.get()) {
          self->previewView_->setVideoOrientation(kit::CaptureVideoOrientation::kPortrait);
        }
      });
    }
    if (session->canAddOutput(output)) session->addOutput(output);
  });
}

PXCatchManView::~PXCatchManView() = default;

void PXCatchManView::checkDeviceAuthorizationStatus() {
  kit::Camera::current().requestAccess([weakSelf = weakFactory_.weakPtr()](bool granted) {
    PXCatchManView* self = weakSelf.get();
    if (granted || !self) return;
    // Only informs: the countdown and the capture still run.
    PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(kPermissionTitle, "", kPermissionMessage,
                                                            self->weakFactory_.weakPtr(), "OK"));
  });
}

void PXCatchManView::startRunning() {
  kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
  // The notices arrive on the main loop, so they are observed here rather than on the queue.
  // Safe: the tokens are members of this view.
  capturingObserver_ = center.addObserver(kit::CaptureStillImageOutput::kCapturingStillImageNotification,
                                          [this](const kit::Notification& n) { capturingStillImageChanged(n); });
  subjectAreaObserver_ = center.addObserver(kit::Camera::kSubjectAreaDidChangeNotification,
                                            [this](const kit::Notification&) { setFocusPoint(); });
  runtimeErrorHandlingObserver_ = center.addObserver(
      kit::CaptureSession::kRuntimeErrorNotification, [this](const kit::Notification& n) {
        if (n.object.intValue() != session_->sessionId()) return;
        sessionQueue_->post([session = session_] { session->startRunning(); });
      });
  sessionQueue_->post([session = session_] { session->startRunning(); });
  showTimeCount();
}

void PXCatchManView::stopRunning() {
  // A countdown left running would take a picture, and close a screen, after the user left.
  countdown_.stop();
  capturingObserver_.reset();
  subjectAreaObserver_.reset();
  runtimeErrorHandlingObserver_.reset();
  sessionQueue_->post([session = session_] { session->stopRunning(); });
}

void PXCatchManView::showTimeCount() {
  if (timeCount_ >= 1) {
    timeTextView_->setText(std::to_string(timeCount_));
    --timeCount_;
    // Safe: the timer is a member of this view.
    countdown_.start(1s, [this] { showTimeCount(); });
    return;
  }
  timeTextView_->setHidden(true);
  snapStillImage();
}

void PXCatchManView::snapStillImage() {
  const kit::CaptureVideoOrientation orientation = previewView_->videoOrientation();
  auto finished = [weakSelf = weakFactory_.weakPtr()](const kit::Image& picture) {
    // The album keeps the picture or not; the outcome is not awaited.
    if (picture) kit::PhotoLibrary::current().writeImageToSavedPhotosAlbum(picture, {});
    PXCatchManView* self = weakSelf.get();
    if (self && self->finishTakingPicture) self->finishTakingPicture();
  };
  sessionQueue_->post([session = session_, output = stillImageOutput_, orientation, finished] {
    output->setVideoOrientation(orientation);
    if (auto input = session->input()) setFlashMode(kit::CaptureFlashMode::kAuto, input->device());
    output->captureStillImageAsynchronously([finished](std::vector<uint8_t> jpeg, const std::string&) {
      // Decoded here, on the capture's thread; saved and reported on the main loop.
      kit::Image picture = jpeg.empty() ? kit::Image() : kit::Image::decode(jpeg);
      kit::MainQueue::postFromAnyThread([finished, picture] { finished(picture); });
    });
  });
}

void PXCatchManView::setFocusPoint() {
  sessionQueue_->post([session = session_] { focusOnCentre(*session); });
}

void PXCatchManView::focusOnCentre(kit::CaptureSession& session) {
  focusWithMode(session, kit::CaptureFocusMode::kContinuousAutoFocus,
                kit::CaptureExposureMode::kContinuousAutoExposure, kit::Point{0.5, 0.5},
                /*monitorSubjectAreaChange=*/true);
}

void PXCatchManView::focusWithMode(kit::CaptureFocusMode focusMode, kit::CaptureExposureMode exposureMode,
                                   kit::Point devicePoint, bool monitorSubjectAreaChange) {
  sessionQueue_->post([session = session_, focusMode, exposureMode, devicePoint, monitorSubjectAreaChange] {
    focusWithMode(*session, focusMode, exposureMode, devicePoint, monitorSubjectAreaChange);
  });
}

void PXCatchManView::focusWithMode(kit::CaptureSession& session, kit::CaptureFocusMode focusMode,
                                   kit::CaptureExposureMode exposureMode, kit::Point devicePoint,
                                   bool monitorSubjectAreaChange) {
  std::shared_ptr<kit::CaptureDeviceInput> input = session.input();
  if (!input) return;
  kit::CaptureDevice& device = *input->device();
  std::string error;
  if (!device.lockForConfiguration(&error)) {
    KIT_LOG(kError) << error;
    return;
  }
  if (device.isFocusPointOfInterestSupported() && device.isFocusModeSupported(focusMode)) {
    device.setFocusMode(focusMode);
    device.setFocusPointOfInterest(devicePoint);
  }
  if (device.isExposurePointOfInterestSupported() && device.isExposureModeSupported(exposureMode)) {
    device.setExposureMode(exposureMode);
    device.setExposurePointOfInterest(devicePoint);
  }
  device.setSubjectAreaChangeMonitoringEnabled(monitorSubjectAreaChange);
  device.unlockForConfiguration();
}

std::shared_ptr<kit::CaptureDevice> PXCatchManView::deviceWithMediaType(kit::MediaType type,
                                                                        kit::CaptureDevicePosition position) {
  std::vector<std::shared_ptr<kit::CaptureDevice>> devices = kit::CaptureDevice::devicesWithMediaType(type);
  for (const auto& device : devices) {
    if (device->position() == position) return device;
  }
  return devices.empty() ? nullptr : devices.front();
}

void PXCatchManView::setFlashMode(kit::CaptureFlashMode mode, const std::shared_ptr<kit::CaptureDevice>& device) {
  if (!device || !device->hasFlash() || !device->isFlashModeSupported(mode)) return;
  std::string error;
  if (!device->lockForConfiguration(&error)) {
    KIT_LOG(kError) << error;
    return;
  }
  device->setFlashMode(mode);
  device->unlockForConfiguration();
}

void PXCatchManView::capturingStillImageChanged(const kit::Notification& notification) {
  if (notification.object.intValue() != stillImageOutput_->outputId()) return;
  if (notification.userInfo["new"].boolValue()) runStillImageCaptureAnimation();
}

void PXCatchManView::runStillImageCaptureAnimation() {
  previewView_->layer()->setOpacity(0);
  // Safe: the animation block runs at once, while this view lives.
  kit::View::animate(kFlashSeconds, [this] { previewView_->setAlpha(1); });
}
