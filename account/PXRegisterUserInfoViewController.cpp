#include "account/PXRegisterUserInfoViewController.h"

#include "account/PXAccountForm.h"
#include "account/PXSignInCompletion.h"
#include "core/model/PXUser.h"
#include "core/storage/PXLiteStorage.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/alerts/PXMaskAlertView.h"

PXRegisterUserInfoViewController::PXRegisterUserInfoViewController(std::optional<std::string> xtoken)
    : xtoken_(std::move(xtoken)) {}

PXRegisterUserInfoViewController::~PXRegisterUserInfoViewController() = default;

void PXRegisterUserInfoViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  rightFinishButton_ = setRightBarTextButton("完成");
  rightFinishButton_->setName("rightFinishButton");
  view()->setExclusiveTouch(true);
  view()->setMultipleTouchEnabled(false);

  kit::View* content = baseView();
  content->setBackgroundColor(kit::Color::white());
  const double W = content->bounds().width;
  kit::View* box = PXAccountForm::addFieldBox(*content, {45, 15, W - 90, 44});
  nickNameTextField_ = PXAccountForm::addField(*box, W - 110, "昵称", 16, kit::KeyboardType::kDefault);
  nickNameTextField_->setName("nickNameTextField");
  // Safe: the field belongs to this screen's view tree.
  nickNameTextField_->shouldChangeCharacters = [this](kit::TextField&, kit::TextRange, const std::string& text) {
    if (text != "\n") return true;
    registerUser();
    return false;
  };
  nickNameTextField_->shouldReturn = [this](kit::TextField&) {
    registerUser();
    return false;
  };

  auto label = std::make_unique<kit::Label>(kit::Rect{50, 75, 40, 68});
  label->setText("性别");
  label->setFont(kit::Font::named("STHeitiSC-Light", 16));
  label->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  content->addSubview(std::move(label));

  const auto genderButton = [content](kit::Rect frame, const char* normal, const char* selected, const char* name) {
    auto button = std::make_unique<kit::Button>(frame);
    button->setImage(kit::Image::named(normal), kit::ControlState::kNormal);
    button->setImage(kit::Image::named(selected), kit::ControlState::kSelected);
    button->setName(name);
    return content->addSubview(std::move(button));
  };
  femaleButton_ = genderButton({103, 75, 72, 68}, "login_gender_female_normal", "login_gender_female_selected",
                               "femaleButton");
  maleButton_ = genderButton({103 + 72 + 15, 75, 72, 68}, "login_gender_male_normal", "login_gender_male_selected",
                             "maleButton");
  femaleButton_->setSelected(true);
  // Safe: the buttons belong to this screen's view tree.
  femaleButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { femaleButtonClicked(); });
  maleButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { maleButtonClicked(); });
}

void PXRegisterUserInfoViewController::femaleButtonClicked() {
  femaleButton_->setSelected(true);
  maleButton_->setSelected(false);
}

void PXRegisterUserInfoViewController::maleButtonClicked() {
  maleButton_->setSelected(true);
  femaleButton_->setSelected(false);
}

void PXRegisterUserInfoViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) { registerUser(); }

void PXRegisterUserInfoViewController::registerUser() {
  nickNameTextField_->resignFirstResponder();
  const std::string nickName = nickNameTextField_->text();
  if (PXLiteStorage::isEmptyText(nickName)) {
    PXMaskAlertView::showWithTitle("", kEmptyNickName, "确定");
    return;
  }
  PXParams params;
  PXAccountForm::setParam(params, "xtoken", xtoken_);
  params.set("user_name", nickName);
  params.set("gender", femaleButton_->isSelected() ? 2 : 1);
  request_.reset();
  request_ = PXGenericRequest::create("user/register", params, nullptr, PXRecordClass::of<PXUser>("PXUser"));
  // Safe: request_ is a member; destroying it cancels the request.
  request_->onComplete = [this](const PXResult& result, int errNo, const std::string& msg) {
    hideLoading();
    if (errNo == 0) {
      PXSignInCompletion::complete(result, PXSignInCompletion::Avatar::kKeep);
    } else {
      PXFastServiceAlertView::show(msg);
    }
  };
  showLoading();
  request_->doPost();
}

void PXRegisterUserInfoViewController::showLoading() { PXAccountForm::showLoading(*view(), progressHub_); }

void PXRegisterUserInfoViewController::hideLoading() { PXAccountForm::hideLoading(progressHub_); }
