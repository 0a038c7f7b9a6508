#include "identity/PXIdentityRecogViewController.h"

#include <cstdio>
#include <string>

#include "core/PXBuildConstants.h"
#include "core/kit/KFExtension.h"
#include "core/kit/QKUTF8.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageHandler.h"
#include "core/model/PXIdentityVerifyItem.h"
#include "core/model/PXUser.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

constexpr uint32_t kGrey = 0xFFA1A1A1;
constexpr uint32_t kLine = 0xFFE0E0E0;
constexpr char kNotice[] =
    "*身份证验证功能仅用于判断身份证号是否有效以及身份证号与姓名是否匹配，不会泄露任何个人隐私。";

std::string formatCount(const char* format, int value) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

kit::TextField* addRow(kit::View& panel, double y, double height, const std::string& caption,
                       const std::string& placeholder) {
  const double width = panel.frame().size().width;
  auto label = std::make_unique<kit::Label>(kit::Rect{15, y, 90, height});
  label->setText(caption);
  label->setFont(kit::Font::named("STHeitiSC-Light", 16));
  label->setTextColor(kit::Color::fromARGB(kGrey));
  panel.addSubview(std::move(label));
  auto field = std::make_unique<kit::TextField>(kit::Rect{105, y, width - 115, height});
  field->setPlaceholder(placeholder);
  field->setPlaceholderColor(kit::Color::fromARGB(0xFFCCCCCC));
  field->setFont(kit::Font::system(16));
  field->setTextColor(kit::Color::fromARGB(0xFF5C5C5E));
  field->setReturnKeyType(kit::ReturnKeyType::kDone);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  return panel.addSubview(std::move(field));
}

void addLine(kit::View& panel, double y) {
  auto line = std::make_unique<kit::View>(kit::Rect{0, y, panel.frame().size().width, 1 / kit::Screen::main().scale()});
  line->setBackgroundColor(kit::Color::fromARGB(kLine));
  line->setUserInteractionEnabled(false);  // a touch on the line is the panel's (a button's)
  panel.addSubview(std::move(line));
}

}  // namespace

PXIdentityRecogViewController::PXIdentityRecogViewController() : share_(shareTexts()) {
  self_ = weakFactory_.weakPtr();
}

PXVehicleShare::Texts PXIdentityRecogViewController::shareTexts() {
  return {
      "身份证查询，查的是真伪，图的是一份安心",
      "雇保姆、招工人，用Tollan核对一下身份证，给您的上门服务增添一把安全的锁",
      kPXDownloadURL,
      "base_share_icon",
      PXVehicleShare::appWeiboText(),
      "weibo_share.jpg",
  };
}

void PXIdentityRecogViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) { share_.showSharePanel(); }

void PXIdentityRecogViewController::registerNotifications() {
  // Safe: observations end with the screen.
  observe(kAuthSuccessNotification, [this](const kit::Notification&) { refreshView(); });
}

PXIdentityRecogViewController::~PXIdentityRecogViewController() {
  // A check the user sent is not taken back by leaving; the answers of both
  // reach this screen only weakly.
  PXRequestKeeper::keep(std::move(request_));
  PXRequestKeeper::keep(std::move(leftTimeRequest_));
}

void PXIdentityRecogViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  setRightBarShareButton();
  baseView()->setBackgroundColor(kit::Color::fromARGB(0xFFF8F8F8));
  buildForm();
  getInfo();
}

void PXIdentityRecogViewController::buildForm() {
  kit::View& content = *baseView();
  const double W = content.frame().size().width;
  const double H = content.frame().size().height;
  const double rowHeight = kit::Screen::main().scale() == 3 ? 50 : 40;

  auto notice = std::make_unique<kit::Label>(kit::Rect{20, 8, W - 40, 38});
  notice->setText(kNotice);
  notice->setFont(kit::Font::system(12));
  notice->setTextColor(kit::Color::fromARGB(kGrey));
  notice->setTextAlignment(kit::TextAlign::kCenter);
  notice->setNumberOfLines(2);
  notice->setLineBreakMode(kit::LineBreakMode::kWordWrap);
  notice->setLineSpacing(2);
  content.addSubview(std::move(notice));

  auto panel = std::make_unique<kit::View>(kit::Rect{0, 54, W, 2 * rowHeight});
  panel->setBackgroundColor(kit::Color::white());
  kit::View& form = *content.addSubview(std::move(panel));
  idNumberTextField_ = addRow(form, 0, rowHeight, "身份证号码", "对方身份证号码");
  idNumberTextField_->setName("idNumberTextField");
  idNumberTextField_->setKeyboardType(kit::KeyboardType::kNumbersAndPunctuation);
  nameTextField_ = addRow(form, rowHeight, rowHeight, "对方姓名", "对方姓名");
  nameTextField_->setName("nameTextField");
  addLine(form, 0);
  addLine(form, rowHeight);
  addLine(form, 2 * rowHeight - 1 / kit::Screen::main().scale());
  numberRules_.attach(*idNumberTextField_);
  nameTextField_->shouldReturn = [](kit::TextField& field) {
    field.resignFirstResponder();
    return false;
  };
  nameTextField_->didBeginEditing = idNumberTextField_->didBeginEditing;

  const double buttonY = 54 + 2 * rowHeight + 15;
  auto verify = std::make_unique<kit::Button>(kit::Rect{(W - 205) / 2, buttonY, 205, 35});
  verify->setTitle("开始验证", kit::ControlState::kNormal);
  verify->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 15));
  const kit::EdgeInsets caps{15, 20, 15, 20};
  verify->setBackgroundImage(kit::Image::named("invite_btn_green_low").resizable(caps), kit::ControlState::kNormal);
  verify->setBackgroundImage(kit::Image::named("invite_btn_green_low_selected").resizable(caps),
                             kit::ControlState::kHighlighted);
  verify->setBackgroundImage(kit::Image::named("invite_btn_lightgreen_low").resizable(caps),
                             kit::ControlState::kDisabled);
  verify->setName("verifyButton");
  verifyButton_ = content.addSubview(std::move(verify));

  auto left = std::make_unique<kit::Label>(kit::Rect{0, buttonY + 45, W, 13});
  left->setFont(kit::Font::system(13));
  left->setTextColor(kit::Color::fromARGB(kGrey));
  left->setTextAlignment(kit::TextAlign::kCenter);
  left->setName("leftTimesLabel");
  leftTimesLabel_ = content.addSubview(std::move(left));

  auto card = std::make_unique<kit::Button>(kit::Rect{0, H - 50, W, 50});
  card->setBackgroundColor(kit::Color::white());
  card->setTitleColor(kit::Color::fromARGB(0xFF5897D5), kit::ControlState::kNormal);
  card->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 16));
  card->setName("myCardButton");
  myCardButton_ = content.addSubview(std::move(card));
  addLine(*myCardButton_, 0);
  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named("message_box_arrow"));
  arrow->setHidden(true);
  myCardArrow_ = myCardButton_->addSubview(std::move(arrow));

  // Safe: the buttons belong to this screen's view tree.
  verifyButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { verifyButtonClicked(); });
  myCardButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { myCardButtonClicked(); });
}

void PXIdentityRecogViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXIdentityRecogViewController::touchesBegan(const kit::Touch& /*touch*/) { baseView()->endEditing(true); }

void PXIdentityRecogViewController::handleMemoryWarning() {
  needShowTimeAlertViewWhenrequestInfo_ = true;
}

void PXIdentityRecogViewController::getInfo() {
  leftTimeRequest_.reset();
  leftTimeRequest_ =
      PXGenericRequest::create(PXIdentityItem::kStatusPath, PXRecordClass::of<PXIdentityItem>("PXIdentityItem"));
  // Kept past this screen (see the destructor): the answer reaches it weakly.
  leftTimeRequest_->onSuccess = [weak = self_](const PXResult& result) {
    if (PXIdentityRecogViewController* self = weak.get()) self->stateReceived(result);
  };
  leftTimeRequest_->onError = [weak = self_](int, const std::string&) {
    if (PXIdentityRecogViewController* self = weak.get()) self->hideProgressHud(0);
  };
  leftTimeRequest_->doGet();
}

void PXIdentityRecogViewController::verifyButtonClicked() {
  const std::string number = PXIdentityNumberField::numberWithoutBlanks(idNumberTextField_->text());
  const std::string name = nameTextField_->text();
  if (PXLiteStorage::isEmptyText(number)) {
    PXFastServiceAlertView::show(kEmptyNumber);
    return;
  }
  if (PXLiteStorage::isEmptyText(name)) {
    PXFastServiceAlertView::show(kEmptyName);
    return;
  }
  if (!PXUser::isValidPersonIDNumber(number)) {
    PXFastServiceAlertView::show(kInvalidNumber);
    return;
  }
  verifyButton_->setEnabled(false);
  idNumberTextField_->resignFirstResponder();
  nameTextField_->resignFirstResponder();
  showProgressHud();
  PXParams params{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()},
                  {"idcard", number},
                  {"name", name}};
  request_ = PXGenericRequest::create("idcard/check/apply", params);
  // Kept past this screen (see the destructor). The record of an accepted
  // check is stored all the same: its result arrives later as a message.
  // It is the record of the person who applied, whoever is signed in when
  // the answer comes.
  request_->onSuccess = [weak = self_, number, name,
                         applicant = PXLiteStorage::sharedInstance().user_id().value_or("")](const PXResult& result) {
    saveCheckRecord(result, number, name, applicant);
    if (PXIdentityRecogViewController* self = weak.get()) self->checkAccepted();
  };
  request_->onError = [weak = self_](int, const std::string& msg) {
    if (PXIdentityRecogViewController* self = weak.get()) self->checkFailed(msg);
  };
  request_->doPost();
}

std::string PXIdentityRecogViewController::maskedIdNumber(const std::string& number) {
  const std::string trimmed = QKTrimmed(number);
  if (trimmed.size() == 18) return trimmed.substr(0, 3) + std::string(14, '*') + trimmed.substr(17);
  return std::string(trimmed.size(), '*');
}

void PXIdentityRecogViewController::saveCheckRecord(const PXResult& result, const std::string& number,
                                                    const std::string& name, const std::string& applicant) {
  const kit::Value& data = result.value();
  if (!data.isDictionary()) return;
  PXIdentityVerifyItem item;
  std::string sid;
  if (PXJSONType<std::string>::read(data["sid"], sid)) item.sid = trim(sid);
  item.name = name;
  item.id_number = maskedIdNumber(number);
  item.status = 1;
  PXMessageHandler::sharedInstance().saveIdentityVerifyRecord(item, applicant);
}

void PXIdentityRecogViewController::checkAccepted() {
  hideProgressHud(0);
  if (verifyButton_) verifyButton_->setEnabled(true);
  acceptedAlertView_ = PXMaskAlertView::show(
      std::make_unique<PXMaskAlertView>(kAcceptedTitle, "", kAcceptedMessage, self_, "确认"));
}

void PXIdentityRecogViewController::checkFailed(const std::string& msg) {
  hideProgressHud(0);
  if (verifyButton_) verifyButton_->setEnabled(true);
  PXMaskAlertView::showWithTitle("", msg, "确定");
}

void PXIdentityRecogViewController::stateReceived(const PXResult& result) {
  hideProgressHud(0);
  const auto* item = result.recordAs<PXIdentityItem>();
  if (!item) return;
  itemDataModel_ = *item;
  if (item->times >= 0 && leftTimesLabel_) {
    const char* format = item->status == 1 ? "（您今天还有%d次验证机会）" : "（您还有%d次验证机会）";
    leftTimesLabel_->setText(formatCount(format, item->times));
  }
  switch (item->status) {
    case -1:
    case 2: setMyCardCaption(item->limit_tips.value_or("")); break;
    case 0: setMyCardCaption("实名认证，信息审核中"); break;
    case 1: setMyCardCaption("我的身份认证"); break;
    default: break;
  }
  if (item->times < 1 && needShowTimeAlertViewWhenrequestInfo_) {
    showTimesLeftAlertView();
  }
  needShowTimeAlertViewWhenrequestInfo_ = true;
}

void PXIdentityRecogViewController::setMyCardCaption(const std::string& caption) {
  if (!myCardButton_) return;
  myCardButton_->setTitle(caption, kit::ControlState::kNormal);
  // The caption and the arrow are centred together, 10 points apart.
  const kit::Size text = myCardButton_->titleLabel()->sizeThatFits({1e6, 50});
  const kit::Size arrow = myCardArrow_->image().size();
  const double width = myCardButton_->frame().size().width;
  const double start = (width - text.width - 10 - arrow.width) / 2;
  myCardButton_->setTitleEdgeInsets({0, 0, 0, arrow.width + 10});
  myCardArrow_->setFrame({start + text.width + 10, (50 - arrow.height) / 2, arrow.width, arrow.height});
  myCardArrow_->setHidden(false);
}

void PXIdentityRecogViewController::showTimesLeftAlertView() {
  if (!itemDataModel_) return;
  const PXIdentityItem& item = *itemDataModel_;
  std::unique_ptr<PXMaskAlertView> alert;
  if (item.status == -1 || item.status == 2) {
    alert = std::make_unique<PXMaskAlertView>(
        "", "", formatCount("您的试用完%d次机会，请前往实名认证，解除次数限制", item.trialAllowance()), self_, "取消",
        std::vector<std::string>{"前去认证"});
  } else if (item.status == 0) {
    alert = std::make_unique<PXMaskAlertView>("", "", "信息正在审核中，请耐心等待", self_, "确定");
  } else {
    alert = std::make_unique<PXMaskAlertView>(
        "", "", formatCount("今天的%d次机会用完了，您明天再来吧", item.dailyAllowance()), self_, "确定");
  }
  if (timesLeftAlertView_) timesLeftAlertView_->hide();
  timesLeftAlertView_ = PXMaskAlertView::show(std::move(alert));
}

void PXIdentityRecogViewController::refreshView() {
  needShowTimeAlertViewWhenrequestInfo_ = false;
  getInfo();
}

void PXIdentityRecogViewController::myCardButtonClicked() {
  if (!navigationController()) return;
  kit::Dictionary options;
  if (itemDataModel_) options.set("dataModel", itemDataModel_->toDictionary());
  std::unique_ptr<kit::ViewController> screen =
      PXViewControllerScreen::controllerOf(PXScreenRegistry::sharedInstance().create(kMyIdentityScreen, kit::Value(std::move(options))));
  if (screen) navigationController()->pushViewController(std::move(screen), /*animated=*/true);
}

void PXIdentityRecogViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long buttonIndex) {
  if (&alert == acceptedAlertView_.get()) {
    if (idNumberTextField_) idNumberTextField_->setText("");
    if (nameTextField_) nameTextField_->setText("");
    getInfo();
  } else if (&alert == timesLeftAlertView_.get() && buttonIndex == 1) {
    myCardButtonClicked();
  }
}
