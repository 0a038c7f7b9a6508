#include "travel/PXQrcodeZbarViewController.h"

#include "kit/base/MainQueue.h"
#include "kit/gui/Animation.h"
#include "kit/gui/Layer.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/services/AudioService.h"
#include "travel/PXSendInvitationViewController.h"

namespace {

constexpr double kFrameWidth = 240;
constexpr double kFrameHeight = 238;
const kit::Rect kScanLineOrigin(0, -331, 240, 331);

}  // namespace

PXQrcodeZbarViewController::PXQrcodeZbarViewController() = default;

PXQrcodeZbarViewController::~PXQrcodeZbarViewController() {
  if (readerView_) readerView_->stop();
}

std::optional<std::string> PXQrcodeZbarViewController::invitationUserID(const std::string& text) {
  const size_t at = text.find("uid=");
  if (at == std::string::npos) return std::nullopt;
  std::string rest = text.substr(at + 4);
  if (const size_t end = rest.find("&r="); end != std::string::npos) rest.resize(end);
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return rest;
}

void PXQrcodeZbarViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  kit::View& content = *baseView();
  const kit::Rect bounds = content.bounds();
  const double screenWidth = kit::Screen::main().bounds().width;
  const double screenHeight = kit::Screen::main().bounds().height;

  auto reader = std::make_unique<kit::QRReaderView>(kit::Rect(0, 0, content.frame().width, content.frame().height));
  reader->readerDelegate = weakFactory_.weakPtr();
  reader->setTorchMode(0);
  readerView_ = content.addSubview(std::move(reader));

  const kit::Rect frame((screenWidth - kFrameWidth) / 2, bounds.height / 2 - 119 - 50, kFrameWidth, kFrameHeight);
  auto rect = std::make_unique<kit::ImageView>(kit::Image::named("invite_qrcode_scan_rect"));
  rect->setFrame(frame);
  rect->setClipsToBounds(true);
  rect->setHidden(true);
  auto line = std::make_unique<kit::ImageView>(kit::Image::named("invite_qrcode_scan_line"));
  line->setFrame(kScanLineOrigin);
  scanLine_ = rect->addSubview(std::move(line));
  scanRectView_ = content.addSubview(std::move(rect));

  const kit::Rect maskFrames[] = {
      {0, 0, screenWidth, frame.y},
      {0, frame.y, frame.x, frame.height},
      {frame.maxX(), frame.y, screenWidth - frame.maxX(), frame.height},
      {0, frame.maxY(), screenWidth, screenHeight - frame.maxY()},
  };
  for (const kit::Rect& maskFrame : maskFrames) {
    auto mask = std::make_unique<kit::View>(maskFrame);
    mask->setBackgroundColor(kit::Color::fromARGB(0x99000000));
    mask->setHidden(true);
    masks_.push_back(content.addSubview(std::move(mask)));
  }

  auto hint = std::make_unique<kit::Label>(kit::Rect(0, frame.maxY() + 15, screenWidth, 14));
  hint->setText(kHint);
  hint->setTextColor(kit::Color::white());
  hint->setFont(kit::Font::named("STHeitiSC-Light", 13));
  hint->setTextAlignment(kit::TextAlign::kCenter);
  hint->setBackgroundColor(kit::Color::clear());
  hint->setHidden(true);
  hintLabel_ = content.addSubview(std::move(hint));

  auto hud = std::make_unique<PXProgressOverlay>(content, 0, 0, 0, 0, std::vector<kit::View*>{});
  progressHud_ = content.addSubview(std::move(hud));
  content.bringSubviewToFront(progressHud_);
  progressHud_->show(true);
}

void PXQrcodeZbarViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXQrcodeZbarViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  if (progressHud_) {
    progressHud_->hide(false);
    kit::MainQueue::deleteSoon(progressHud_->removeFromSuperview());
    progressHud_ = nullptr;
  }
  if (!read_) starScan();
}

void PXQrcodeZbarViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  stopScan();
}

void PXQrcodeZbarViewController::starScan() {
  readerView_->start();
  scanRectView_->setHidden(false);
  scanLine_->setHidden(false);
  hintLabel_->setHidden(false);
  for (kit::View* mask : masks_) mask->setHidden(false);
  scanLine_->setFrame(kScanLineOrigin);
  // From above the frame down through it, again and again.
  auto sweep = std::make_unique<kit::BasicAnimation>("transform.translation.y");
  sweep->fromValue = 0.0;
  sweep->toValue = kFrameHeight - kScanLineOrigin.y;
  sweep->duration = 1.5;
  sweep->repeatCount = kit::Animation::kRepeatForever;
  sweep->timingFunction = kit::TimingFunction::kLinear;
  scanLine_->layer()->addAnimation(std::move(sweep), "sweep");
}

void PXQrcodeZbarViewController::stopScan() {
  if (!readerView_) return;
  readerView_->stop();
  scanLine_->setHidden(true);
  scanLine_->layer()->removeAllAnimations();
}

void PXQrcodeZbarViewController::readerViewDidReadSymbols(kit::QRReaderView& /*readerView*/,
                                                          const std::vector<std::string>& texts) {
  if (read_) return;
  read_ = true;
  stopScan();
  kit::AudioService::current().playVibration();
  std::string joined;
  for (const std::string& text : texts) joined += text;
  auto answer = kit::ViewController::create<PXSendInvitationViewController>(invitationUserID(joined));
  answer->setIsTarget(true);
  kit::NavigationController* navigation = navigationController();
  if (!navigation) return;
  // This screen leaves the stack in the same step: "back" returns to the add-friend screen.
  navigation->popViewController(false);
  navigation->pushViewController(std::move(answer), true);
}
