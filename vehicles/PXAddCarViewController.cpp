#include "vehicles/PXAddCarViewController.h"

#include <optional>
#include <utility>

#include "core/kit/PXColor.h"
#include "core/kit/PXDictionaryText.h"
#include "core/kit/QKUTF8.h"
#include "core/messages/PXMessageHandler.h"
#include "core/model/PXUser.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"
#include "kit/gui/Window.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXNavigationController.h"
#include "ui/province/PXSelectProvinceViewController.h"
#include "vehicles/PXLatinCase.h"

namespace {

constexpr uint32_t kCaptionColor = 0xFFA1A1A1;
constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr uint32_t kLineColor = 0xFFD8D8D8;
constexpr double kRowHeight = 44;
constexpr char kNote[] = "＊如实添加爱车信息，您将获得无次数限制的挪车服务，您的信息将会被严格保密。";

kit::Font light(double size) { return kit::Font::named("STHeitiSC-Light", size); }

void addLine(kit::View* parent, double x, double y, double width) {
  auto line = std::make_unique<kit::View>(kit::Rect{x, y, width, 1 / kit::Screen::main().scale()});
  line->setBackgroundColor(PXColor::colorWithHex(kLineColor));
  parent->addSubview(std::move(line));
}

void addCaption(kit::View* parent, double y, const char* text) {
  auto label = std::make_unique<kit::Label>(kit::Rect{15, y + 14, 100, 16});
  label->setText(text);
  label->setFont(light(16));
  label->setTextColor(PXColor::colorWithHex(kCaptionColor));
  parent->addSubview(std::move(label));
}

void showAlert(const std::string& message) { PXMaskAlertView::showWithTitle("", message, "确定"); }

// The car the server has taken, as the opener's list shows it; none without an answer.
std::optional<PXVehicleItem> addedCar(const kit::Value& answer, std::string carNo) {
  if (!answer.isDictionary()) return std::nullopt;
  PXVehicleItem item;
  item.car_id = PXDictionaryText(answer, "sid").value_or("");
  item.car_no = std::move(carNo);
  item.status = 0;
  return item;
}

}  // namespace

PXAddCarViewController::PXAddCarViewController() = default;

PXAddCarViewController::~PXAddCarViewController() {
  // The base tears the view down after this class is gone: the fields must not call back then.
  for (kit::TextField* field : {carNumberTextField_, engineNumberTextField_}) {
    if (field) field->clearCallbacks();
  }
  if (PXTipsCardView* tips = tipsShadowView_.get()) tips->removeFromSuperview();
  // A car submitted before the form went still reaches the server.
  PXRequestKeeper::keep(std::move(request_));
}

void PXAddCarViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setExclusiveTouch(true);
  view()->setMultipleTouchEnabled(false);
  if (carNumberTextField_) return;
  rightButton_ = setRightBarTextButton("添加");
  rightButton_->setEnabled(false);
  rightButton_->setName("rightButton");
  buildForm();
  if (draft_ && !draft_->province.empty()) {
    // The entries of the form the opener had open before.
    provinceString_ = draft_->province;
    provinceLabel_->setText(provinceString_);
    carNumberTextField_->setText(draft_->plate);
    engineNumberTextField_->setText(draft_->engine);
    checkButtonStatus();
    return;
  }

  // The prefix of the city the user is in, when it is known.
  PXMoveContext& context = PXMoveContext::sharedInstance();
  const std::string city = context.hasCurrPos() ? context.curr_pos().city_name : std::string();
  if (city.empty()) return;
  const std::optional<std::string> prefix = PXMessageHandler::sharedInstance().queryCarNumberWithCityName(city);
  if (!prefix || prefix->empty()) return;
  provinceString_ = prefix->substr(0, std::min(prefix->size(), kit::utf8CharacterLength(
                                                                    static_cast<unsigned char>((*prefix)[0]))));
  provinceLabel_->setText(provinceString_);
}

void PXAddCarViewController::saveDraft() {
  if (!draft_ || !carNumberTextField_) return;
  *draft_ = {provinceLabel_->text(), carNumberTextField_->text(), engineNumberTextField_->text()};
}

void PXAddCarViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

kit::TextField* PXAddCarViewController::addField(const kit::Rect& frame, const char* placeholder) {
  auto field = std::make_unique<kit::TextField>(frame);
  field->setTextColor(PXColor::colorWithHex(kTextColor));
  field->setFont(kit::Font::system(16));
  field->setAutoresizingMask(kit::kFlexibleWidth);
  field->setKeyboardType(kit::KeyboardType::kASCIICapable);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setClearButtonMode(kit::ClearButtonMode::kNever);
  field->setAutocapitalizationType(kit::AutocapitalizationType::kAllCharacters);
  field->setPlaceholder(placeholder);
  field->setPlaceholderColor(PXColor::colorWithHex(0xFFCCCCCC));
  // Safe: the field belongs to this screen's view tree, and the observation is a member.
  field->shouldChangeCharacters = [this](kit::TextField& f, kit::TextRange range, const std::string& text) {
    return shouldChangeCharacters(f, range, text);
  };
  field->didBeginEditing = [this](kit::TextField& f) {
    if (kit::Window* window = f.window(); window && !window->isKeyWindow()) window->makeKey();
    textChangeObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
        kit::TextField::kTextDidChangeNotification, [this](const kit::Notification&) {
          checkButtonStatus();
          saveDraft();
        });
  };
  field->didEndEditing = [this](kit::TextField&) {
    textChangeObservation_.reset();
    saveDraft();
  };
  return baseView()->addSubview(std::move(field));
}

void PXAddCarViewController::buildForm() {
  kit::View* content = baseView();
  content->setBackgroundColor(PXColor::colorWithHex(0xFFF8F8F8));
  const double w = kit::Screen::main().bounds().width;
  const double hair = 1 / kit::Screen::main().scale();

  auto note = std::make_unique<kit::Label>(kit::Rect{10, 15, w - 20, 0});
  note->setBackgroundColor(kit::Color::clear());
  note->setTextColor(PXColor::colorWithHex(kCaptionColor));
  note->setFont(kit::Font::system(13));
  note->setNumberOfLines(0);
  note->setLineSpacing(3);
  note->setTextAlignment(kit::TextAlign::kCenter);
  note->setText(kNote);
  note->setFrame({10, 15, w - 20, note->sizeThatFits({w - 20, 10000}).height});
  const double y = note->frame().height + 30;
  content->addSubview(std::move(note));

  addLine(content, 0, y, w);
  const double r1 = y + hair;
  auto background = std::make_unique<kit::View>(kit::Rect{0, r1, w, 88});
  background->setBackgroundColor(kit::Color::white());
  content->addSubview(std::move(background));

  addCaption(content, r1, "车牌号码");
  auto province = std::make_unique<kit::Button>(kit::Rect{95, r1, 40, kRowHeight});
  province->setBackgroundColor(kit::Color::clear());
  province->setName("provinceButton");
  auto label = std::make_unique<kit::Label>(kit::Rect{0, 0, 29, kRowHeight});
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(PXColor::colorWithHex(0xFF5897D5));
  label->setFont(light(16));
  label->setTextAlignment(kit::TextAlign::kRight);
  label->setText(kDefaultProvince);
  provinceLabel_ = province->addSubview(std::move(label));
  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named("report_filter_arrow_down"));
  arrow->setFrame({34, 20, 7, 4});
  province->addSubview(std::move(arrow));
  provinceButton_ = content->addSubview(std::move(province));
  carNumberTextField_ = addField({141, r1, w - 161, kRowHeight}, "输入车牌号");
  carNumberTextField_->setReturnKeyType(kit::ReturnKeyType::kNext);
  carNumberTextField_->setName("carNumberTextField");

  addLine(content, 10, r1 + kRowHeight, w - 10);
  const double r2 = r1 + kRowHeight + hair;
  addCaption(content, r2, "发动机号");
  engineNumberTextField_ = addField({105, r2, w - 115, kRowHeight}, "输入完整发动机号");
  engineNumberTextField_->setReturnKeyType(kit::ReturnKeyType::kDone);
  engineNumberTextField_->setName("engineNumberTextField");
  auto tips = std::make_unique<kit::Button>(kit::Rect{w - 38, r2, 38, kRowHeight});
  tips->setImage(kit::Image::named("idReco_add_image_tips"), kit::ControlState::kNormal);
  tips->setName("tipsButton");
  tipsButton_ = content->addSubview(std::move(tips));
  addLine(content, 0, r2 + kRowHeight, w);

  // Safe: the buttons belong to this screen's view tree.
  provinceButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { provinceButtonClicked(); });
  tipsButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { tipsButtonClicked(); });
}

bool PXAddCarViewController::shouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                    const std::string& replacement) {
  if (replacement == "\n") {
    if (&field == carNumberTextField_) {
      engineNumberTextField_->becomeFirstResponder();
    } else {
      submit();
    }
    return false;
  }
  // The plate's length limit comes before the upper-casing, which would otherwise put a seventh letter in.
  if (checksPlate() && &field == carNumberTextField_ && kit::utf16Length(field.text()) >= kCheckedPlateLength &&
      !replacement.empty()) {
    return false;
  }
  if (checksPlate() && PXHasLowerCaseLatin(replacement)) {
    field.setText(PXReplacingUpperCasedLatin(field.text(), range, replacement));
    return false;
  }
  return replacement != " ";
}

void PXAddCarViewController::checkButtonStatus() {
  if (!rightButton_) return;
  if (carNumberTextField_->text().empty() || (checksPlate() && provinceLabel_->text().empty())) {
    rightButton_->setEnabled(false);
    return;
  }
  rightButton_->setEnabled(!engineNumberTextField_->text().empty());
}

void PXAddCarViewController::endEditing() {
  for (kit::TextField* field : {carNumberTextField_, engineNumberTextField_}) {
    if (field) field->resignFirstResponder();
  }
}

void PXAddCarViewController::touchesBegan(const kit::Touch& /*touch*/) { endEditing(); }

void PXAddCarViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) { submit(); }

void PXAddCarViewController::submit() {
  const std::string plate = carNumberTextField_->text();
  if (engineNumberTextField_->text().empty()) return showAlert("发动机号不能为空");
  if (plate.empty()) return showAlert("车牌号不能为空");
  if (checksPlate() && provinceLabel_->text().empty()) return showAlert("车牌号前缀不能为空");
  if (checksPlate() && !PXUser::isValidCarNumber(plate)) return showAlert("车牌号不合法");
  showProgressHud();
  // The plate's check looks past blanks around it (a paste brings them); they are not sent.
  const std::string carNo = provinceLabel_->text() + (checksPlate() ? QKTrimmed(plate) : plate);
  // Replacing the request destroys the one in flight, which cancels it.
  request_ = PXGenericRequest::create(
      "car/attest/apply",
      PXParams{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()},
               {"carno", carNo},
               {"engine_no", engineNumberTextField_->text()}},
      weakFactory_.weakPtr(), std::nullopt);
  // While the form is there, it takes the answer as the request's delegate;
  // once it has gone, the opener still hears of the car.
  request_->onSuccess = [weak = weakFactory_.weakPtr(), opener = delegate, carNo](const PXResult& result) {
    if (weak) return;
    std::optional<PXVehicleItem> item = addedCar(result.value(), carNo);
    if (PXAddCarDelegate* told = opener.get(); told && item) told->successAddCar(*item);
  };
  request_->doPost();
}

void PXAddCarViewController::requestOnSuccess(PXGenericRequest& /*request*/, const PXResult& result) {
  hideProgressHud(0);
  std::optional<PXVehicleItem> item = addedCar(result.value(), provinceLabel_->text() + carNumberTextField_->text());
  if (!item) return;
  // Added: the entries are not kept for the next form.
  draft_.reset();
  if (PXAddCarDelegate* told = delegate.get()) told->successAddCar(*item);
  if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(true);
}

void PXAddCarViewController::requestOnError(PXGenericRequest& /*request*/, int /*err_no*/, const std::string& msg) {
  hideProgressHud(0);
  showAlert(msg);
}

void PXAddCarViewController::provinceButtonClicked() {
  carNumberTextField_->resignFirstResponder();
  auto picker = kit::ViewController::create<PXSelectProvinceViewController>();
  picker->setSelectProvince(provinceLabel_->text());
  picker->delegate = weakFactory_.weakPtr();
  picker->setIsFromDissMiss(true);
  kit::ViewController* presenter =
      navigationController() ? static_cast<kit::ViewController*>(navigationController()) : this;
  presenter->presentViewController(kit::ViewController::create<PXNavigationController>(std::move(picker)), true);
}

void PXAddCarViewController::didSelectSimpleProvince(const std::string& simple) {
  provinceString_ = simple;
  if (provinceLabel_) provinceLabel_->setText(simple);
  saveDraft();
}

void PXAddCarViewController::tipsButtonClicked() {
  kit::View* host = navigationController() ? navigationController()->view() : view();
  if (!tipsShadowView_) {
    auto card = std::make_unique<PXTipsCardView>(host->bounds(), "证件示意图", kit::Size{272, 228});
    card->setPicture("move_car_engineNumber_tips", {21, 44, 230, 162});
    tipsShadowView_ = host->addSubview(std::move(card))->weakPtr();
  }
  // A small rectangle near the help button, in the navigation controller's view.
  const double w = kit::Screen::main().bounds().width;
  tipsShadowView_->showFromRect({w - 52, tipsButton_->frame().y + 79, 28, 9});
}
