#include "identity/PXMyIdentityRecognizeViewController.h"

#include "core/PXNotification.h"
#include "core/kit/PXTextMeasure.h"
#include "core/kit/QKString.h"
#include "core/model/PXUser.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "identity/PXMyIDUploadFacePicViewController.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Window.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

constexpr uint32_t kGrey = 0xFFA1A1A1;
constexpr uint32_t kInk = 0xFF5C5C5E;
constexpr uint32_t kLine = 0xFFE0E0E0;
constexpr char kLightFont[] = "STHeitiSC-Light";
constexpr double kScrollSeconds = 0.3;
const kit::EdgeInsets kCaps{15, 20, 15, 20};

double hairline() { return 1 / kit::Screen::main().scale(); }

void addLine(kit::View& parent, double y) {
  auto line = std::make_unique<kit::View>(kit::Rect{0, y, parent.frame().width, hairline()});
  line->setBackgroundColor(kit::Color::fromARGB(kLine));
  parent.addSubview(std::move(line));
}

kit::Label* addLabel(kit::View& parent, const kit::Rect& frame, const std::string& text, kit::Font font,
                     uint32_t color, kit::TextAlign alignment = kit::TextAlign::kLeft) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setText(text);
  label->setFont(std::move(font));
  label->setTextColor(kit::Color::fromARGB(color));
  label->setTextAlignment(alignment);
  return parent.addSubview(std::move(label));
}

kit::Button* addGreenButton(kit::View& parent, const kit::Rect& frame, const std::string& title) {
  auto button = std::make_unique<kit::Button>(frame);
  button->setTitle(title, kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::named(kLightFont, 15));
  button->setBackgroundImage(kit::Image::named("invite_btn_green_low").resizable(kCaps), kit::ControlState::kNormal);
  button->setBackgroundImage(kit::Image::named("invite_btn_green_low_selected").resizable(kCaps),
                             kit::ControlState::kHighlighted);
  return parent.addSubview(std::move(button));
}

}  // namespace

PXMyIdentityRecognizeViewController::PXMyIdentityRecognizeViewController(std::optional<PXIdentityItem> dataModel)
    : dataModel_(std::move(dataModel)) {}

std::unique_ptr<PXScreen> PXMyIdentityRecognizeViewController::createScreen(const kit::Value& options) {
  std::optional<PXIdentityItem> item;
  if (options["dataModel"].isDictionary()) item = PXJSONModel::fromValue<PXIdentityItem>(options["dataModel"]);
  auto screen = kit::ViewController::create<PXMyIdentityRecognizeViewController>(std::move(item));
  screen->setIsFromResultView(options["isFromResultView"].boolValue());
  return std::make_unique<PXViewControllerScreen>(std::move(screen));
}

PXMyIdentityRecognizeViewController::~PXMyIdentityRecognizeViewController() {
  if (unbindAlertView_) unbindAlertView_->delegate.reset();
  // The fields outlive this screen for a moment when its view is torn down.
  for (kit::TextField* field : {idNumberTextField_, realNameTextField_}) {
    if (field) field->clearCallbacks();
  }
  // An unbinding the user confirmed still reaches the server, and is announced.
  PXRequestKeeper::keep(std::move(unbindRequest_));
}

void PXMyIdentityRecognizeViewController::registerNotifications() {
  // Safe: observations end with the screen.
  observe(kit::Keyboard::kWillChangeFrameNotification, [this](const kit::Notification& n) { keyboardWillShow(n); });
  observe(kit::Keyboard::kWillShowNotification, [this](const kit::Notification& n) { keyboardWillShow(n); });
  observe(kit::Keyboard::kWillHideNotification, [this](const kit::Notification&) { keyboardWillHide(); });
}

double PXMyIdentityRecognizeViewController::rowHeight() const { return kit::Screen::main().scale() == 3 ? 50 : 40; }

void PXMyIdentityRecognizeViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  kit::View& content = *baseView();
  content.setBackgroundColor(kit::Color::fromARGB(0xFFF8F8F8));
  auto scroll = std::make_unique<kit::ScrollView>(content.bounds());
  scroll->setBackgroundColor(kit::Color::clear());
  scroll->setKeyboardDismissMode(kit::KeyboardDismissMode::kOnDrag);
  scroll->setAlwaysBounceVertical(true);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setName("scrollView");
  scrollView_ = content.addSubview(std::move(scroll));
  const double W = kit::Screen::main().bounds().width;
  auto banner = std::make_unique<kit::ImageView>();
  banner->setFrame({0, 0, W, W * 189 / 320});
  banner->setBackgroundColor(kit::Color::clear());
  banner->setName("statusImageView");
  statusImageView_ = scrollView_->addSubview(std::move(banner));
  if (dataModel_) {
    buildStateView();
  } else {
    requestState();
  }
}

void PXMyIdentityRecognizeViewController::touchesBegan(const kit::Touch& /*touch*/) { baseView()->endEditing(true); }

void PXMyIdentityRecognizeViewController::handleMemoryWarning() {
  // The page is built again from the record when the screen shows next.
  for (kit::View* view : {static_cast<kit::View*>(scrollView_), recoView_}) {
    if (view && view->superview()) kit::MainQueue::deleteSoon(view->removeFromSuperview());
  }
  for (kit::TextField* field : {idNumberTextField_, realNameTextField_}) {
    if (field) field->clearCallbacks();
  }
  scrollView_ = nullptr;
  statusImageView_ = nullptr;
  recoView_ = nullptr;
  idNumberTextField_ = realNameTextField_ = nullptr;
  submitApplyButton_ = unbindButton_ = reRecognizeButton_ = nullptr;
}

// MARK: - The state

void PXMyIdentityRecognizeViewController::requestState() {
  request_.reset();
  request_ = PXGenericRequest::create(PXIdentityItem::kStatusPath, std::nullopt, weakFactory_.weakPtr(),
                                      PXRecordClass::of<PXIdentityItem>("PXIdentityItem"));
  showProgressHud();
  request_->doGet();
}

void PXMyIdentityRecognizeViewController::requestOnSuccess(PXGenericRequest& /*request*/, const PXResult& result) {
  hideProgressHud(0);
  const auto* item = result.recordAs<PXIdentityItem>();
  if (!item) return;
  dataModel_ = *item;
  buildStateView();
}

void PXMyIdentityRecognizeViewController::requestOnError(PXGenericRequest& /*request*/, int /*err_no*/,
                                                         const std::string& /*msg*/) {
  hideProgressHud(-1);
}

void PXMyIdentityRecognizeViewController::buildStateView() {
  if (!dataModel_ || !scrollView_) return;
  switch (dataModel_->status) {
    case -1:
      buildEntryForm();
      break;
    case 0:
      buildReviewView();
      break;
    case 1:
      buildVerifiedView();
      break;
    case 2:
      if (isFromResultView_) {
        buildEntryForm();
      } else {
        buildFailedView();
      }
      break;
    default:
      // A state this screen does not know: the page stays empty.
      break;
  }
}

void PXMyIdentityRecognizeViewController::removeRecoView() {
  if (!recoView_) return;
  for (kit::TextField* field : {idNumberTextField_, realNameTextField_}) {
    if (field) {
      field->resignFirstResponder();
      field->clearCallbacks();
    }
  }
  // Destroyed after the current event: a button of it may be the one being tapped.
  kit::MainQueue::deleteSoon(recoView_->removeFromSuperview());
  recoView_ = nullptr;
  idNumberTextField_ = realNameTextField_ = nullptr;
  submitApplyButton_ = unbindButton_ = reRecognizeButton_ = nullptr;
}

kit::View* PXMyIdentityRecognizeViewController::addRecoView() {
  removeRecoView();
  const double top = statusImageView_->frame().maxY();
  auto reco = std::make_unique<kit::View>(kit::Rect{0, top, scrollView_->frame().width, scrollView_->frame().height - top});
  reco->setBackgroundColor(kit::Color::clear());
  reco->setName("RecoView");
  recoView_ = scrollView_->addSubview(std::move(reco));
  return recoView_;
}

// MARK: - Entry form

void PXMyIdentityRecognizeViewController::buildEntryForm() {
  statusImageView_->setImage(kit::Image::named("idReco_status_not_reco"));
  kit::View& reco = *addRecoView();
  const double W = reco.frame().width;
  const double R = rowHeight();
  auto input = std::make_unique<kit::View>(reco.bounds());
  input->setName("unrecoInputView");
  kit::View& form = *reco.addSubview(std::move(input));
  addLabel(form, {15, 0, W - 30, 35}, "请填写您的真实信息，通过后不能更改", kit::Font::system(15), kGrey);

  auto block = std::make_unique<kit::View>(kit::Rect{0, 35, W, 2 * R});
  block->setBackgroundColor(kit::Color::white());
  kit::View& rows = *form.addSubview(std::move(block));
  kit::TextField* fields[2] = {};
  const char* captions[2] = {"身份证号码", "真实姓名"};
  for (int i = 0; i < 2; ++i) {
    addLabel(rows, {15, i * R, 90, R}, captions[i], kit::Font::named(kLightFont, 15), kGrey);
    auto field = std::make_unique<kit::TextField>(kit::Rect{105, i * R, W - 115, R});
    field->setPlaceholder(captions[i]);
    field->setPlaceholderColor(kit::Color::fromARGB(0xFFCCCCCC));
    field->setTextColor(kit::Color::fromARGB(kInk));
    field->setFont(kit::Font::system(15));
    field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
    field->setAutocapitalizationType(kit::AutocapitalizationType::kAllCharacters);
    field->setAutoresizingMask(kit::kFlexibleWidth);
    fields[i] = rows.addSubview(std::move(field));
  }
  addLine(rows, 0);
  addLine(rows, R);
  addLine(rows, 2 * R - hairline());
  idNumberTextField_ = fields[0];
  idNumberTextField_->setName("idNumberTextField");
  idNumberTextField_->setKeyboardType(kit::KeyboardType::kNumbersAndPunctuation);
  idNumberTextField_->setReturnKeyType(kit::ReturnKeyType::kNext);
  realNameTextField_ = fields[1];
  realNameTextField_->setName("realNameTextField");
  realNameTextField_->setReturnKeyType(kit::ReturnKeyType::kDone);
  const std::string stored = PXLiteStorage::sharedInstance().user_real_name().value_or("");
  if (!qk_isBlank(stored)) realNameTextField_->setText(stored);

  numberRules_.attach(*idNumberTextField_);
  // Safe: the fields belong to this screen's view tree and drop their callbacks when it goes.
  idNumberTextField_->shouldReturn = [this](kit::TextField&) {
    realNameTextField_->becomeFirstResponder();
    return false;
  };
  realNameTextField_->didBeginEditing = idNumberTextField_->didBeginEditing;
  realNameTextField_->shouldChangeCharacters = [](kit::TextField&, kit::TextRange, const std::string& text) {
    return text != "\n";
  };
  realNameTextField_->shouldReturn = [this](kit::TextField&) {
    submitApplyButtonClicked();
    return false;
  };

  const double buttonY = 35 + 2 * R + 15;
  submitApplyButton_ = addGreenButton(form, {(W - 205) / 2, buttonY, 205, 35}, "下一步");
  submitApplyButton_->setName("submitApplyButton");
  // Safe: the button belongs to this screen's view tree.
  submitApplyButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { submitApplyButtonClicked(); });
  addLabel(form, {0, buttonY + 35 + 10, W, 20}, "身份信息将受Tollan严格保密", kit::Font::system(13), kGrey,
           kit::TextAlign::kCenter);
}

void PXMyIdentityRecognizeViewController::submitApplyButtonClicked() {
  if (!idNumberTextField_) return;
  idNumberTextField_->resignFirstResponder();
  realNameTextField_->resignFirstResponder();
  const std::string number = idNumberTextField_->text();
  const std::string name = realNameTextField_->text();
  const char* fault = nullptr;
  if (qk_isBlank(number)) {
    fault = kEmptyNumber;
  } else if (qk_isBlank(name)) {
    fault = kEmptyName;
  } else if (!PXUser::isValidPersonIDNumber(PXIdentityNumberField::numberWithoutBlanks(number))) {
    fault = kInvalidNumber;
  }
  if (fault) {
    PXMaskAlertView::showWithTitle("", fault, "确定");
    return;
  }
  PXLiteStorage::sharedInstance().setUser_real_name(name);
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(kit::ViewController::create<PXMyIDUploadFacePicViewController>(name, number),
                                   /*animated=*/true);
  }
}

// MARK: - Under review, verified, failed

void PXMyIdentityRecognizeViewController::buildReviewView() {
  statusImageView_->setImage(kit::Image::named("idReco_status_recoing"));
  kit::View& reco = *addRecoView();
  const double W = reco.frame().width;
  addLabel(reco, {0, 30, W, 22}, "您的验证申请已提交", kit::Font::named(kLightFont, 16), kInk, kit::TextAlign::kCenter);
  addLabel(reco, {0, 58, W, 20}, "请耐心等待审核结果", kit::Font::named(kLightFont, 14), kGrey, kit::TextAlign::kCenter);
}

void PXMyIdentityRecognizeViewController::buildVerifiedView() {
  statusImageView_->setImage(kit::Image::named("idReco_status_recoed"));
  kit::View& reco = *addRecoView();
  const double W = reco.frame().width;
  const PXIdentityUserItem user = dataModel_->user_info.value_or(PXIdentityUserItem{});
  const struct {
    const char* caption;
    std::string value;
    uint32_t color;
  } rows[] = {{"真实姓名", user.name.value_or(""), kInk},
              {"身份证号码", user.idcard.value_or(""), kInk},
              {"手机号", user.phone_number.value_or(""), kGrey}};
  auto block = std::make_unique<kit::View>(kit::Rect{0, 15, W, 120});
  block->setBackgroundColor(kit::Color::white());
  kit::View& panel = *reco.addSubview(std::move(block));
  double y = 0;
  for (const auto& row : rows) {
    addLabel(panel, {15, y, 80, 40}, row.caption, kit::Font::named(kLightFont, 15), kGrey);
    addLabel(panel, {95, y, W - 105, 40}, row.value, kit::Font::named(kLightFont, 15), row.color)->setName(row.caption);
    addLine(panel, y);
    y += 40;
  }
  addLine(panel, y - hairline());

  auto unbind = std::make_unique<kit::Button>(kit::Rect{45, reco.frame().height - 70, W - 90, 40});
  unbind->setTitle("解绑", kit::ControlState::kNormal);
  unbind->setTitleColor(kit::Color::fromARGB(kInk), kit::ControlState::kNormal);
  unbind->titleLabel()->setFont(kit::Font::named(kLightFont, 15));
  const kit::Image gray = kit::Image::named("invite_btn_gray").resizable(kCaps);
  unbind->setBackgroundImage(gray, kit::ControlState::kNormal);
  unbind->setBackgroundImage(gray, kit::ControlState::kHighlighted);
  unbind->setName("unbindButton");
  // Safe: the button belongs to this screen's view tree.
  unbind->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { unbindButtonClicked(); });
  unbindButton_ = reco.addSubview(std::move(unbind));
}

void PXMyIdentityRecognizeViewController::buildFailedView() {
  statusImageView_->setImage(kit::Image());
  removeRecoView();
  kit::View& content = *baseView();
  const double W = kit::Screen::main().bounds().width;
  const double H = content.frame().height;
  auto cover = std::make_unique<kit::View>(content.bounds());
  cover->setBackgroundColor(kit::Color::clear());
  cover->setName("RecoView");
  recoView_ = content.addSubview(std::move(cover));
  auto icon = std::make_unique<kit::ImageView>(kit::Image::named("idReco_status_fail"));
  icon->setFrame({(W - 64) / 2, (H - 175) / 2, 64, 48});
  double y = recoView_->addSubview(std::move(icon))->frame().maxY() + 20;
  y = addLabel(*recoView_, {0, y, W, 22}, "审核失败", kit::Font::named(kLightFont, 16), kInk, kit::TextAlign::kCenter)
          ->frame()
          .maxY();
  const std::string reason = dataModel_->failure_desc.value_or("");
  if (!qk_isBlank(reason)) {
    const kit::Font font = kit::Font::named(kLightFont, 14);
    kit::Label* label = addLabel(*recoView_, {25, y + 10, W - 50, 0}, "理由：" + reason, font, 0xFFDE704E,
                                 kit::TextAlign::kCenter);
    label->setNumberOfLines(0);
    label->setLineSpacing(3);
    label->setLineBreakMode(kit::LineBreakMode::kWordWrap);
    const double height = label->sizeThatFits({W - 50, 0}).height;
    label->setFrame({25, y + 10, W - 50, height});
    label->setName("failureReasonLabel");
    y = label->frame().maxY();
  }
  reRecognizeButton_ = addGreenButton(*recoView_, {(W - 150) / 2, y + 20, 150, 35}, "重新认证");
  reRecognizeButton_->setName("reRecognizeButton");
  // Safe: the button belongs to this screen's view tree.
  reRecognizeButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { reRecognizeButtonClicked(); });
}

void PXMyIdentityRecognizeViewController::reRecognizeButtonClicked() {
  removeRecoView();
  buildEntryForm();
}

// MARK: - Unbinding

void PXMyIdentityRecognizeViewController::unbindButtonClicked() {
  if (unbindAlertView_) unbindAlertView_->hide();
  unbindAlertView_ = PXMaskAlertView::show(std::make_unique<PXMaskAlertView>(
      "", "", kUnbindQuestion, weakFactory_.weakPtr(), "取消", std::vector<std::string>{"解绑"}));
}

void PXMyIdentityRecognizeViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (&alert != unbindAlertView_.get() || index == 0) return;
  unbindRequest_.reset();
  unbindRequest_ = PXGenericRequest::create("user/idcard/unbind");
  // The announcement does not need this screen; the rest is for it alone.
  unbindRequest_->onComplete = [weak = weakFactory_.weakPtr()](const PXResult&, int err_no, const std::string& msg) {
    if (weak) weak->unbindFinished(err_no, msg);
    if (err_no == 0) kit::NotificationCenter::defaultCenter().post(PXNotification::kIdAuthSuccess);
  };
  showProgressHud();
  unbindRequest_->doGet();
}

void PXMyIdentityRecognizeViewController::unbindFinished(int err_no, const std::string& msg) {
  if (err_no != 0) {
    if (progressHuds()) progressHuds()->hide(true);
    PXFastServiceAlertView::show(msg);
    return;
  }
  hideProgressHud(-1);
  // The record follows the server: a page built again from it must not show the old identity.
  if (dataModel_) {
    dataModel_->status = -1;
    dataModel_->user_info.reset();
  }
  if (scrollView_) {
    removeRecoView();
    buildEntryForm();
  }
}

// MARK: - Keyboard

void PXMyIdentityRecognizeViewController::keyboardWillShow(const kit::Notification& notification) {
  if (!scrollView_ || !submitApplyButton_ || !recoView_) return;
  const kit::Rect keyboard = kit::Keyboard::frameFromUserInfo(notification.userInfo);
  keyBoardOriginY_ = kit::Screen::main().bounds().height - 64 - keyboard.height;
  const double bottom = submitApplyButton_->frame().maxY() + recoView_->frame().y + scrollView_->frame().y;
  if (keyBoardOriginY_ < bottom) {
    const double target = bottom - keyBoardOriginY_ + 10;
    kit::View::animate(kScrollSeconds, [this, target] { scrollView_->setContentOffset({0, target}); });
  }
}

void PXMyIdentityRecognizeViewController::keyboardWillHide() {
  if (scrollView_ && scrollView_->contentOffset().y > 0) {
    kit::View::animate(kScrollSeconds, [this] { scrollView_->setContentOffset({0, 0}); });
  }
  keyBoardOriginY_ = 0;
}
