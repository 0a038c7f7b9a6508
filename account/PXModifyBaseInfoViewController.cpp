#include "account/PXModifyBaseInfoViewController.h"

#include "account/PXAccountForm.h"
#include "core/PXNotification.h"
#include "core/kit/KFExtension.h"
#include "core/net/PXRequestKeeper.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Layer.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXMaskAlertView.h"

PXModifyBaseInfoViewController::PXModifyBaseInfoViewController() = default;

PXModifyBaseInfoViewController::~PXModifyBaseInfoViewController() {
  if (progressHub_) progressHub_->onWasHidden = nullptr;
  // The server may already have taken the change: let the answer still be stored.
  PXRequestKeeper::keep(std::move(request_));
}

void PXModifyBaseInfoViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  kit::View& base = *baseView();
  base.setBackgroundColor(kit::Color::white());
  const double W = kit::Screen::main().bounds().width;

  auto ring = std::make_unique<kit::View>(kit::Rect{(W - 72) / 2, 14, 72, 72});
  ring->setBackgroundColor(kit::Color::fromARGB(0xFFD8D8D8));
  ring->layer()->setCornerRadius(36);
  base.addSubview(std::move(ring));
  auto avatar = std::make_unique<kit::ImageView>();
  avatar->setFrame({(W - 70) / 2, 15, 70, 70});
  avatarUserImageView_ = base.addSubview(std::move(avatar));
  auto line = std::make_unique<kit::View>(kit::Rect{0, 110, W, 1 / kit::Screen::main().scale()});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFDCDCDC));
  base.addSubview(std::move(line));

  kit::View* box = PXAccountForm::addFieldBox(base, {45, 130, W - 90, 44});
  nickNameTextField_ = PXAccountForm::addField(*box, W - 110, "昵称", 16, kit::KeyboardType::kDefault);
  nickNameTextField_->setName("nickNameTextField");
  // Safe: the field belongs to this screen's view tree.
  nickNameTextField_->shouldChangeCharacters = [this](kit::TextField&, kit::TextRange, const std::string& text) {
    if (text != "\n") return true;
    nickNameTextField_->resignFirstResponder();
    return false;
  };

  auto label = std::make_unique<kit::Label>(kit::Rect{50, 190, 40, 68});
  label->setText("性别");
  label->setBackgroundColor(kit::Color::clear());
  label->setFont(kit::Font::named("STHeitiSC-Light", 16));
  label->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  base.addSubview(std::move(label));

  const auto genderButton = [&base](kit::Rect frame, const char* normal, const char* selected, const char* name) {
    auto button = std::make_unique<kit::Button>(frame);
    button->setImage(kit::Image::named(normal), kit::ControlState::kNormal);
    button->setImage(kit::Image::named(selected), kit::ControlState::kSelected);
    button->setName(name);
    return base.addSubview(std::move(button));
  };
  femaleButton_ = genderButton({103, 190, 72, 68}, "login_gender_female_normal", "login_gender_female_selected",
                               "femaleButton");
  maleButton_ = genderButton({190, 190, 72, 68}, "login_gender_male_normal", "login_gender_male_selected",
                             "maleButton");
  // Safe: the buttons belong to this screen's view tree.
  femaleButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { femaleButtonClicked(); });
  maleButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { maleButtonClicked(); });

  confirmButton_ = PXAccountForm::addPictureButton(base, {45, 285, W - 90, 35}, "确定提交", 15,
                                                   "invite_btn_green_low", "invite_btn_green_low_selected");
  confirmButton_->setName("confirmButton");
  // Safe: the button belongs to this screen's view tree.
  confirmButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { confirmButtonClicked(); });

  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  const PXLiteStorage::Text name = store.user_name();
  if (!PXLiteStorage::isEmptyText(name)) nickNameTextField_->setText(*name);
  setGender(store.gender() != 1);
}

void PXModifyBaseInfoViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXModifyBaseInfoViewController::setGender(bool female) {
  femaleButton_->setSelected(female);
  maleButton_->setSelected(!female);
  avatarUserImageView_->setImage(kit::Image::named(female ? "login_avatar_female" : "login_avatar_male"));
}

void PXModifyBaseInfoViewController::femaleButtonClicked() { setGender(true); }
void PXModifyBaseInfoViewController::maleButtonClicked() { setGender(false); }

void PXModifyBaseInfoViewController::confirmButtonClicked() {
  const std::string nickName = nickNameTextField_->text();
  const int gender = femaleButton_->isSelected() ? 2 : 1;
  if (PXLiteStorage::isEmptyText(nickName)) {
    PXMaskAlertView::showWithTitle("", kEmptyNickName, "确定");
    return;
  }
  PXParams params;
  params.set("user_name", nickName);
  params.set("gender", gender);
  if (request_) PXGenericRequest::discard(std::move(request_));
  request_ = PXGenericRequest::create("user/profile/update", params);
  // Storing does not need this screen; the rest is for it alone. It is stored
  // only for the person who asked: the answer may come after a sign-out.
  // Safe: the request calls this block itself, so it is alive while it runs.
  request_->onComplete = [request = request_.get(), nickName, gender, weak = weakFactory_.weakPtr()](
                             const PXResult& result, int errNo, const std::string& msg) {
    if (errNo == 0 && request->isForSignedInPerson()) {
      PXLiteStorage& store = PXLiteStorage::sharedInstance();
      const PXLiteStorage::Text previousId = store.user_id();
      const kit::Value& data = result.value();
      if (data.isDictionary()) {
        const std::string uid = stringValueForKey(data, "uid", "");
        // The sign-in moves to another account: a running trip ends first,
        // as at a sign-out, told to the server as the person who ran it.
        if (!uid.empty() && previousId != uid) PXMoveContext::sharedInstance().willSignOut();
        if (!uid.empty()) store.setUser_id(uid);
      }
      store.setUser_name(nickName);
      store.setGender(gender);
      // The server moved this sign-in to another account: whatever is kept
      // for a person follows it as it follows another sign-in. The token
      // stays, as the server answered it and gave no other.
      if (store.user_id() != previousId) {
        store.synchronize();
        kit::NotificationCenter::defaultCenter().post(PXNotification::kUserIdChange);
      }
    }
    if (weak) weak->finished(errNo, msg);
  };
  showLoading();
  request_->doPost();
}

void PXModifyBaseInfoViewController::showLoading() {
  if (progressHub_) {
    progressHub_->setMode(PXProgressOverlay::Mode::kIndeterminate);
    progressHub_->setLabelText("  加载中  ");
  }
  PXAccountForm::showLoading(*baseView(), progressHub_);
}

void PXModifyBaseInfoViewController::finished(int errNo, const std::string& msg) {
  modifySuccess_ = errNo == 0;
  progressHub_->setMode(PXProgressOverlay::Mode::kText);
  progressHub_->setLabelText(modifySuccess_ ? "修改成功" : msg);
  // Safe: the overlay belongs to this screen's view tree; the destructor clears this.
  progressHub_->onWasHidden = [this](PXProgressOverlay&) { overlayWasHidden(); };
  progressHub_->show(true);
  baseView()->bringSubviewToFront(progressHub_);
  progressHub_->hide(true, 1.5);
}

void PXModifyBaseInfoViewController::overlayWasHidden() {
  if (!modifySuccess_) return;
  progressHub_->onWasHidden = nullptr;
  if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(true);
}
