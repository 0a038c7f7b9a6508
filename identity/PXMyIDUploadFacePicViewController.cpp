#include "identity/PXMyIDUploadFacePicViewController.h"

#include <algorithm>
#include <cmath>

#include "core/PXNotification.h"
#include "core/kit/PXImageResizing.h"
#include "core/kit/PXImageUploadData.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestKeeper.h"
#include "identity/PXIdentityNumberField.h"
#include "identity/PXIdentityRecogViewController.h"
#include "identity/PXMyIDUploadSuccessViewController.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Label.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXMaskAlertView.h"

namespace {

constexpr uint32_t kGrey = 0xFFA1A1A1;
constexpr uint32_t kLine = 0xFFE0E0E0;
constexpr char kLightFont[] = "STHeitiSC-Light";
constexpr double kMaxSide = 960;
constexpr double kConfirmGap = 15;

kit::View* addLine(kit::View& parent, const kit::Rect& frame) {
  auto line = std::make_unique<kit::View>(frame);
  line->setBackgroundColor(kit::Color::fromARGB(kLine));
  return parent.addSubview(std::move(line));
}

// The hint of the page and of the example card: any number of lines, spaced by 3.
std::unique_ptr<kit::Label> hintLabel(double x, double y, double width) {
  auto label = std::make_unique<kit::Label>(kit::Rect{x, y, width, 0});
  label->setText(PXMyIDUploadFacePicViewController::kHint);
  label->setFont(kit::Font::named(kLightFont, 13));
  label->setTextColor(kit::Color::fromARGB(kGrey));
  label->setNumberOfLines(0);
  label->setLineSpacing(3);
  label->setLineBreakMode(kit::LineBreakMode::kWordWrap);
  label->setFrame({x, y, width, label->sizeThatFits({width, 0}).height});
  return label;
}

}  // namespace

PXMyIDUploadFacePicViewController::PXMyIDUploadFacePicViewController(std::string name, const std::string& idNumber)
    : userName_(std::move(name)), userIDNumber_(PXIdentityNumberField::numberWithoutBlanks(idNumber)) {}

PXMyIDUploadFacePicViewController::~PXMyIDUploadFacePicViewController() {
  // The example card lives on the navigation controller's view: it goes with the screen.
  if (PXTipsCardView* card = tipsShadowView_.get()) kit::MainQueue::deleteSoon(card->removeFromSuperview());
  // An application sent before the screen went still reaches the server.
  PXRequestKeeper::keep(std::move(request_));
}

kit::Size PXMyIDUploadFacePicViewController::faceImageSize(kit::Size size) {
  if (size.width <= kMaxSide && size.height <= kMaxSide) return size;
  if (size.width > size.height) return {kMaxSide, size.height * kMaxSide / size.width};
  return {size.width * kMaxSide / size.height, kMaxSide};
}

void PXMyIDUploadFacePicViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  kit::View& content = *baseView();
  content.setBackgroundColor(kit::Color::fromARGB(0xFFF8F8F8));
  const double W = content.frame().width;
  const double hair = 1 / kit::Screen::main().scale();

  auto heading = std::make_unique<kit::Label>(kit::Rect{10, 10, 0, 20});
  heading->setText("上传手持身份证正面照片");
  heading->setFont(kit::Font::named(kLightFont, 15));
  heading->setTextColor(kit::Color::fromARGB(kGrey));
  heading->sizeToFit();
  heading->setFrame({10, 10, heading->frame().width, 20});
  const double headingRight = content.addSubview(std::move(heading))->frame().maxX() + 5;
  addLine(content, {headingRight, 20, W - headingRight, hair});
  kit::Label* hint = content.addSubview(hintLabel(10, 35, W - 20));

  const double panelTop = hint->frame().maxY() + 10;
  addLine(content, {0, panelTop, W, hair});
  auto panel = std::make_unique<kit::View>(kit::Rect{0, panelTop + hair, W, 210});
  panel->setBackgroundColor(kit::Color::white());
  panel->setName("whiteView");
  kit::View& white = *content.addSubview(std::move(panel));
  addLine(content, {0, white.frame().maxY(), W, hair})->setName("downLineView");

  auto tips = std::make_unique<kit::Button>(kit::Rect{W - 38, 0, 38, 38});
  tips->setImage(kit::Image::named("idReco_add_image_tips"), kit::ControlState::kNormal);
  tips->setName("tipsButton");
  // Safe: the button belongs to this screen's view tree.
  tips->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { tipsButtonClicked(); });
  tipsButton_ = white.addSubview(std::move(tips));

  auto upload = std::make_unique<kit::Button>(kit::Rect{(W - kPreviewSize.width) / 2, 10, kPreviewSize.width,
                                                        kPreviewSize.height});
  const kit::Image placeholder = kit::Image::named("idReco_add_image_face");
  upload->setImage(placeholder, kit::ControlState::kNormal);
  upload->setImage(placeholder, kit::ControlState::kHighlighted);
  upload->setName("uploadImageButton");
  // Safe: the button belongs to this screen's view tree.
  upload->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { uploadImageButtonClicked(); });
  uploadImageButton_ = white.addSubview(std::move(upload));
  auto sign = std::make_unique<kit::ImageView>(kit::Image::named("idReco_model_image_sign"));
  sign->setFrame({0.5, kPreviewSize.height - 44, 149, 44});
  sign->setHidden(true);
  sign->setUserInteractionEnabled(false);
  sign->setName("signImageView");
  signImageView_ = uploadImageButton_->addSubview(std::move(sign));

  // 285 points down unless the hint's lines push the panel that far: the button stays below it.
  const double confirmTop = std::max(285.0, white.frame().maxY() + hair + kConfirmGap);
  auto confirm = std::make_unique<kit::Button>(kit::Rect{(W - 204) / 2, confirmTop, 204, 40});
  confirm->setTitle("完成", kit::ControlState::kNormal);
  confirm->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  confirm->titleLabel()->setFont(kit::Font::named(kLightFont, 16));
  const kit::EdgeInsets caps{15, 20, 15, 20};
  confirm->setBackgroundImage(kit::Image::named("invite_btn_green").resizable(caps), kit::ControlState::kNormal);
  confirm->setBackgroundImage(kit::Image::named("invite_btn_green_selected").resizable(caps),
                              kit::ControlState::kHighlighted);
  confirm->setName("confirmButton");
  // Safe: the button belongs to this screen's view tree.
  confirm->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { confirmButtonClicked(); });
  confirmButton_ = content.addSubview(std::move(confirm));
}

void PXMyIDUploadFacePicViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  if (isEverShowAnimation_) return;
  isEverShowAnimation_ = true;
  tipsButtonClicked();
}

// MARK: - The example card

void PXMyIDUploadFacePicViewController::buildTipsCard() {
  kit::NavigationController* navigation = navigationController();
  if (tipsShadowView_ || !navigation) return;
  kit::View* host = navigation->view();
  auto card = std::make_unique<PXTipsCardView>(host->bounds(), "证件示意图", kit::Size{260, 366});
  card->titleLabel()->setFont(kit::Font::named(kLightFont, 17));
  card->titleLabel()->setFrame({0, 15, 260, 20});
  kit::Label* hint = card->cardView()->addSubview(hintLabel(15, 45, 230));
  card->setPicture("idReco_model_image_face", {25, hint->frame().maxY() + 10, 210, 260});
  tipsShadowView_ = host->addSubview(std::move(card))->weakPtr();
}

void PXMyIDUploadFacePicViewController::tipsButtonClicked() {
  buildTipsCard();
  PXTipsCardView* card = tipsShadowView_.get();
  if (!card || !tipsButton_) return;
  card->showFromRect(card->convertRectFromView(tipsButton_->bounds(), tipsButton_));
}

// MARK: - The photograph

void PXMyIDUploadFacePicViewController::uploadImageButtonClicked() {
  if (!cameraManager_) {
    cameraManager_ = std::make_unique<PXCameraManager>(navigationController(), /*isNeedDeepDismiss=*/false);
    cameraManager_->delegate = weakFactory_.weakPtr();
  }
  if (!PXCameraManager::supportGetPicFromAlbum()) return;
  std::vector<std::string> sources;
  if (PXCameraManager::supportGetPicFromCamera()) sources.push_back(kTakePhoto);
  sources.push_back(kFromAlbum);
  auto sheet = std::make_unique<kit::ActionSheet>("", "取消", "", std::move(sources));
  kit::ActionSheet* raw = sheet.get();
  auto self = weakFactory_.weakPtr();
  sheet->onDismiss = [self, raw](int index) {
    if (!self || !self->cameraManager_ || index == raw->cancelButtonIndex()) return;
    const std::string& title = raw->buttonTitleAtIndex(index);
    if (title == kFromAlbum) {
      self->cameraManager_->selectExistingPicture();
    } else if (title == kTakePhoto) {
      self->cameraManager_->getCameraPictureFromAlbum(false);
    }
  };
  kit::SystemSheet::show(std::move(sheet));
}

void PXMyIDUploadFacePicViewController::returnImage(const kit::Image& image) {
  if (!image) {
    // The picker chose a photo it could not read; left unsaid, the person
    // would wait for a picture that never comes.
    PXMaskAlertView::showWithTitle("", kUnreadablePhoto, "确定");
    return;
  }
  // Always redrawn, which also turns it upright.
  faceImage_ = PXImageResizing::scaleToSize(image, faceImageSize(image.size()));
  if (!uploadImageButton_) return;
  const kit::Image preview = PXImageResizing::cutToResize(faceImage_, kPreviewSize);
  uploadImageButton_->setImage(preview, kit::ControlState::kNormal);
  uploadImageButton_->setImage(preview, kit::ControlState::kHighlighted);
  signImageView_->setHidden(false);
}

// MARK: - Submitting

void PXMyIDUploadFacePicViewController::confirmButtonClicked() {
  if (!faceImage_) {
    PXMaskAlertView::showWithTitle("", kNoPhoto, "确定");
    return;
  }
  std::vector<uint8_t> data = PXImageUploadData::encode(faceImage_, encoder_);
  // An empty part would go as the person's photo: the person chooses another.
  if (data.empty()) {
    PXMaskAlertView::showWithTitle("", kUnusablePhoto, "确定");
    return;
  }
  confirmButton_->setEnabled(false);
  showProgressHud();
  request_.reset();
  request_ = PXGenericRequest::create("idcard/attest/apply",
                                      PXParams{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()},
                                               {"name", userName_},
                                               {"idcard", userIDNumber_}},
                                      weakFactory_.weakPtr(), std::nullopt);
  kit::Value::Array files;
  files.emplace_back(kit::Value(std::move(data)));
  // While the screen is there it takes the answer as the request's delegate
  // and announces the success once the check is on top; once it has gone,
  // the success is still announced.
  request_->onSuccess = [weak = weakFactory_.weakPtr()](const PXResult&) {
    if (!weak) kit::NotificationCenter::defaultCenter().post(PXNotification::kIdAuthSuccess);
  };
  request_->doUploadMultiFiles(std::move(files), "img");
}

void PXMyIDUploadFacePicViewController::requestOnSuccess(PXGenericRequest& /*request*/, const PXResult& /*result*/) {
  hideProgressHud(-1);
  kit::NavigationController* navigation = navigationController();
  if (!navigation) return;
  kit::ViewController* check = nullptr;
  for (kit::ViewController* screen : navigation->viewControllers()) {
    if (dynamic_cast<PXIdentityRecogViewController*>(screen)) {
      check = screen;
      break;
    }
  }
  // From here on this screen is off the stack and is destroyed after this event.
  if (check) {
    navigation->popToViewController(check, /*animated=*/false);
  } else {
    navigation->popToRootViewController(/*animated=*/false);
  }
  kit::NotificationCenter::defaultCenter().post(PXNotification::kIdAuthSuccess);
  navigation->pushViewController(kit::ViewController::create<PXMyIDUploadSuccessViewController>(), /*animated=*/true);
}

void PXMyIDUploadFacePicViewController::requestOnError(PXGenericRequest& /*request*/, int /*err_no*/,
                                                       const std::string& msg) {
  hideProgressHud(-1);
  confirmButton_->setEnabled(true);
  PXMaskAlertView::showWithTitle("", msg, "确定");
}
