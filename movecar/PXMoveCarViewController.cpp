#include "movecar/PXMoveCarViewController.h"

#include <utility>
#include <vector>

#include "core/PXNotification.h"
#include "core/kit/KFExtension.h"
#include "core/kit/PXViewHelpers.h"
#include "core/kit/QKUTF8.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageHandler.h"
#include "core/model/PXUser.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Text.h"
#include "kit/gui/TextInput.h"
#include "movecar/PXSelectAddressViewController.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXNavigationController.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/province/PXSelectProvinceViewController.h"

namespace {

constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr uint32_t kLineColor = 0xFFD4D4D4;
constexpr uint32_t kHintColor = 0xFFA1A1A1;
constexpr uint32_t kPlaceholderColor = 0xFFCCCCCC;
constexpr uint32_t kLinkColor = 0xFF5897D5;
constexpr char kArrowImage[] = "movecar_filter_arrow_down";
constexpr char kLocationNormalImage[] = "report_support_clue_location_normal";
constexpr char kLocationChosenImage[] = "report_support_clue_location_highlight";
constexpr char kThinFont[] = "STHeitiSC-Light";
constexpr double kTitleRowHeight = 48;
constexpr double kPlateRowTop = 48;
constexpr double kRowHeight = 44;
constexpr double kVehicleRowHeight = 59;
constexpr double kCardTop = 15;
constexpr double kLowerLineY = 183;
constexpr double kConfirmWidth = 205;
constexpr double kConfirmHeight = 35;
constexpr double kAddCarHeight = 50;
constexpr double kNoticeGap = 10;
constexpr int kPickerPlateKinds = 1;
constexpr int kPickerVehicleTypes = 2;

struct WheelRow {
  const char* title;
  int value;
};
// Plate kinds (carType) and vehicle types (yellowCarType) by wheel row.
constexpr WheelRow kPlateKindRows[] = {{PXMoveCarViewController::kYellowKind, 2},
                                       {PXMoveCarViewController::kBlueKind, 1},
                                       {PXMoveCarViewController::kOtherKind, 3}};
constexpr WheelRow kVehicleTypeRows[] = {{PXMoveCarViewController::kTrailerType, 2},
                                         {PXMoveCarViewController::kLargeVehicleType, 1},
                                         {PXMoveCarViewController::kMotorcycleType, 3}};
constexpr int kWheelRows = 3;

kit::Color color(uint32_t argb) { return kit::Color::fromARGB(argb); }
double hairline() { return 1 / kit::Screen::main().scale(); }

bool isBlank(const std::string& text) { return stringIsNullOrEmpty(kit::Value(text)); }

// `text` with `range` (UTF-16 units) replaced by `replacement`.
std::string replacedText(const std::string& text, kit::TextRange range,
                         const std::string& replacement) {
  const size_t start = kit::utf8OffsetForUtf16(text, range.location);
  const size_t end = kit::utf8OffsetForUtf16(text, range.location + range.length);
  return text.substr(0, start) + replacement + text.substr(end);
}

size_t length(const std::string& text) { return kit::utf16Length(text); }

// A box with the form's thin border and rounded corners.
std::unique_ptr<kit::View> borderedBox(const kit::Rect& frame) {
  auto box = std::make_unique<kit::View>(frame);
  box->setBackgroundColor(kit::Color::white());
  box->layer()->setCornerRadius(3);
  box->layer()->setBorderColor(color(kLineColor));
  box->layer()->setBorderWidth(hairline());
  return box;
}

std::unique_ptr<kit::View> line(const kit::Rect& frame, uint32_t argb) {
  auto view = std::make_unique<kit::View>(frame);
  view->setBackgroundColor(color(argb));
  return view;
}

}  // namespace

PXMoveCarViewController::PXMoveCarViewController(std::shared_ptr<PXMoveCar> dataModel)
    : moveCarDataModel_(std::move(dataModel)) {
  limit_tips_ = moveCarDataModel_ && !moveCarDataModel_->limit_tips.empty()
                    ? moveCarDataModel_->limit_tips
                    : kDefaultLimitTips;
}

PXMoveCarViewController::~PXMoveCarViewController() {
  // Ended here, the fields' editing callbacks still find the whole form.
  if (carNumberTextField_) endEditing();
  // The navigation controller's view outlives the form.
  if (PXPickerSheetView* sheet = pickerSheet_.get()) sheet->removeFromSuperview();
  removeTipsCard();
  if (PXMaskAlertView* alert = confirmAlertView_.get()) alert->delegate.reset();
  // A move-car request sent before the form went still reaches the server;
  // the next state request shows it. Its answer reaches the form only weakly.
  PXRequestKeeper::keep(std::move(request_));
}

kit::NavigationController* PXMoveCarViewController::hostNavigation() const {
  kit::NavigationController* own = navigationController();
  return own ? own : naviController;
}

void PXMoveCarViewController::registerNotifications() {
  observe(PXNotification::kAddCarSuccess,
          [this](const kit::Notification& n) { addCarSuccess(n.object); });
  observe(PXNotification::kRemoveCarSuccess,
          [this](const kit::Notification& n) { removeCarSuccess(n.object); });
  observe(PXNotification::kCarVerifyResult,
          [this](const kit::Notification& n) { refreshVerifyStatus(n.object); });
}

// MARK: - Layout

void PXMoveCarViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  baseView()->setBackgroundColor(color(0xFFF8F8F8));
  buildCard();
  setupProvince();
  buildNotice();
  buildAddCarButton();
}

void PXMoveCarViewController::buildCard() {
  const double W = kit::Screen::main().bounds().width;
  auto card = std::make_unique<kit::View>(kit::Rect{0, kCardTop, W, 154});
  card->setBackgroundColor(kit::Color::white());
  card->setName("carNumberInfoView");
  addBorder(*card, color(kLineColor), static_cast<float>(hairline()), 0, 0, 0);
  carNumberInfoView_ = baseView()->addSubview(std::move(card));

  auto title = std::make_unique<kit::Label>(kit::Rect{0, 0, W, kTitleRowHeight});
  title->setText("对方车牌信息");
  title->setTextColor(color(kTextColor));
  title->setFont(kit::Font::named(kThinFont, 16));
  title->setTextAlignment(kit::TextAlign::kCenter);
  carNumberInfoView_->addSubview(std::move(title));

  auto help = std::make_unique<kit::Button>(kit::Rect{W - 38, 0, 38, kTitleRowHeight});
  help->setImage(kit::Image::named("idReco_add_image_tips"), kit::ControlState::kNormal);
  help->setName("helpButton");
  // Safe: the button belongs to this screen's view tree.
  help->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { showTipsCard(); });
  helpButton_ = carNumberInfoView_->addSubview(std::move(help));

  buildPlateRow(carNumberInfoView_);
  buildVehicleTypeRow(carNumberInfoView_);
  buildNextStep(carNumberInfoView_);
  placeLowerSection();
}

void PXMoveCarViewController::setPlateButtonTitle(kit::Button* button, const std::string& title) {
  button->setTitle(title, kit::ControlState::kNormal);
  setTitleLeftAndImageRightWithSpace(*button, 5);
}

void PXMoveCarViewController::buildPlateRow(kit::View* card) {
  const double W = kit::Screen::main().bounds().width;
  auto row = std::make_unique<kit::View>(kit::Rect{0, kPlateRowTop, W, kRowHeight});
  row->setBackgroundColor(kit::Color::white());
  row->setName("carNumberInfoChooseView");
  carNumberInfoChooseView_ = card->addSubview(std::move(row));

  auto plateButton = [](const kit::Rect& frame) {
    auto button = std::make_unique<kit::Button>(frame);
    button->setTitleColor(color(kTextColor), kit::ControlState::kNormal);
    button->titleLabel()->setFont(kit::Font::named(kThinFont, 16));
    button->setImage(kit::Image::named(kArrowImage), kit::ControlState::kNormal);
    return button;
  };

  auto kind = plateButton({15, 0, 95, kRowHeight});
  kind->layer()->setCornerRadius(3);
  kind->layer()->setBorderColor(color(kLineColor));
  kind->layer()->setBorderWidth(hairline());
  kind->setName("carTypeButton");
  // Safe: the buttons and fields below belong to this screen's view tree.
  kind->addAction(kit::ControlEvent::kTouchUpInside,
                  [this](kit::Control&) { showPicker(kPickerPlateKinds); });
  carTypeButton_ = carNumberInfoChooseView_->addSubview(std::move(kind));
  setPlateButtonTitle(carTypeButton_, kBlueKind);

  auto box = borderedBox({120, 0, W - 135, kRowHeight});
  box->setUserInteractionEnabled(false);
  carNumberInfoChooseView_->addSubview(std::move(box));

  auto province = plateButton({120, 0, 55, kRowHeight});
  province->setName("provinceButton");
  province->addAction(kit::ControlEvent::kTouchUpInside,
                      [this](kit::Control&) { provinceButtonClicked(); });
  provinceButton_ = carNumberInfoChooseView_->addSubview(std::move(province));
  provinceDivider_ =
      carNumberInfoChooseView_->addSubview(line({175, 0, hairline(), kRowHeight}, kLineColor));

  auto field = std::make_unique<kit::TextField>(kit::Rect{175, 0, W - 190, kRowHeight});
  field->setTextColor(color(kTextColor));
  field->setFont(kit::Font::system(17));
  field->setTextAlignment(kit::TextAlign::kCenter);
  field->setPlaceholder("输入车牌号码");
  field->setPlaceholderColor(color(kPlaceholderColor));
  field->setKeyboardType(kit::KeyboardType::kASCIICapable);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setReturnKeyType(kit::ReturnKeyType::kDone);
  field->setAutocapitalizationType(kit::AutocapitalizationType::kAllCharacters);
  field->setClearButtonMode(kit::ClearButtonMode::kNever);
  field->setName("carNumberTextField");
  carNumberTextField_ = carNumberInfoChooseView_->addSubview(std::move(field));
}

void PXMoveCarViewController::buildVehicleTypeRow(kit::View* card) {
  const double W = kit::Screen::main().bounds().width;
  auto row =
      std::make_unique<kit::View>(kit::Rect{0, kPlateRowTop + kRowHeight, W, kVehicleRowHeight});
  row->setBackgroundColor(kit::Color::white());
  row->setHidden(true);
  row->setName("yellowNumberExtraInfoView");
  yellowNumberExtraInfoView_ = card->addSubview(std::move(row));
  yellowNumberExtraInfoView_->addSubview(borderedBox({15, 15, W - 30, kRowHeight}));

  auto button = std::make_unique<kit::Button>(kit::Rect{15, 15, W - 30, kRowHeight});
  button->setTitleColor(color(kTextColor), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::named(kThinFont, 16));
  button->setImage(kit::Image::named(kArrowImage), kit::ControlState::kNormal);
  button->setName("yellowNumberExtraInfoButton");
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control&) { showPicker(kPickerVehicleTypes); });
  yellowNumberExtraInfoButton_ = yellowNumberExtraInfoView_->addSubview(std::move(button));
  setPlateButtonTitle(yellowNumberExtraInfoButton_, kTrailerType);
}

void PXMoveCarViewController::buildNextStep(kit::View* card) {
  const double W = kit::Screen::main().bounds().width;
  const double boxWidth = W - 30;
  auto section = std::make_unique<kit::View>(
      kit::Rect{0, kPlateRowTop + kRowHeight, W, kLowerLineY + hairline()});
  section->setBackgroundColor(kit::Color::white());
  section->setName("nextStepView");
  nextStepView_ = card->addSubview(std::move(section));

  // The place.
  kit::View* placeBox = nextStepView_->addSubview(borderedBox({15, 15, boxWidth, kRowHeight}));
  auto icon = std::make_unique<kit::ImageView>(kit::Image::named(kLocationNormalImage));
  icon->setFrame({15, 15, 11, 13});
  locationIconView_ = placeBox->addSubview(std::move(icon));
  auto place = std::make_unique<kit::Label>(kit::Rect{36, 0, boxWidth - 36 - 28, kRowHeight});
  place->setText(kNoPlaceText);
  place->setTextColor(color(kHintColor));
  place->setFont(kit::Font::system(16));
  place->setLineBreakMode(kit::LineBreakMode::kTruncateTail);
  place->setNumberOfLines(1);
  locationInfoLabel_ = placeBox->addSubview(std::move(place));
  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named(kArrowImage));
  arrow->setFrame({boxWidth - 20, (kRowHeight - 5) / 2, 8, 5});
  placeBox->addSubview(std::move(arrow));
  auto placeButton = std::make_unique<kit::Button>(kit::Rect{15, 15, boxWidth, kRowHeight});
  placeButton->setName("locationButton");
  // Safe: the buttons and fields below belong to this screen's view tree.
  placeButton->addAction(kit::ControlEvent::kTouchUpInside,
                         [this](kit::Control&) { locationButtonClicked(); });
  locationButton_ = nextStepView_->addSubview(std::move(placeButton));

  // The message.
  kit::View* messageBox = nextStepView_->addSubview(borderedBox({15, 74, boxWidth, kRowHeight}));
  auto message = std::make_unique<kit::TextField>(kit::Rect{10, 0, boxWidth - 10 - 35, kRowHeight});
  message->setPlaceholder("捎句话，请文明用语，可不填");
  message->setPlaceholderColor(color(kPlaceholderColor));
  message->setTextColor(color(kTextColor));
  message->setFont(kit::Font::system(17));
  message->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  message->setReturnKeyType(kit::ReturnKeyType::kDone);
  message->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  message->setName("extraWordTextField");
  extraWordTextField_ = messageBox->addSubview(std::move(message));
  auto counter = std::make_unique<kit::Label>(kit::Rect{boxWidth - 35, 0, 30, kRowHeight});
  counter->setText(std::to_string(kMessageLimit));
  counter->setFont(kit::Font::named("Helvetica", 14));
  counter->setTextColor(color(kHintColor));
  counter->setTextAlignment(kit::TextAlign::kCenter);
  counter->setName("extraWordNumberLabel");
  extraWordNumberLabel_ = messageBox->addSubview(std::move(counter));

  for (kit::TextField* field : {carNumberTextField_, extraWordTextField_}) {
    field->shouldChangeCharacters = [this](kit::TextField& f, kit::TextRange range,
                                           const std::string& replacement) {
      return shouldChangeCharacters(f, range, replacement);
    };
    field->shouldReturn = [this](kit::TextField&) {
      endEditing();
      return false;
    };
    field->didBeginEditing = [this](kit::TextField& f) { textFieldDidBeginEditing(f); };
    field->didEndEditing = [this](kit::TextField& f) { textFieldDidEndEditing(f); };
  }

  // The confirm button.
  auto confirm = std::make_unique<kit::Button>(
      kit::Rect{(W - kConfirmWidth) / 2, 133, kConfirmWidth, kConfirmHeight});
  confirm->setTitle("确定", kit::ControlState::kNormal);
  confirm->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  confirm->titleLabel()->setFont(kit::Font::named(kThinFont, 16));
  const kit::EdgeInsets caps{15, 20, 15, 20};
  confirm->setBackgroundImage(kit::Image::named("invite_btn_green_low").resizable(caps),
                              kit::ControlState::kNormal);
  confirm->setBackgroundImage(kit::Image::named("invite_btn_green_low_selected").resizable(caps),
                              kit::ControlState::kHighlighted);
  confirm->setBackgroundImage(kit::Image::named("invite_btn_lightgreen_low").resizable(caps),
                              kit::ControlState::kDisabled);
  confirm->setEnabled(false);
  confirm->setName("confirmButton");
  confirm->addAction(kit::ControlEvent::kTouchUpInside,
                     [this](kit::Control&) { confirmButtonClicked(); });
  confirmButton_ = nextStepView_->addSubview(std::move(confirm));

  nextStepView_->addSubview(line({0, kLowerLineY, W, hairline()}, kLineColor));
}

void PXMoveCarViewController::placeLowerSection() {
  const kit::View* above = yellowNumberExtraInfoView_->isHidden() ? carNumberInfoChooseView_
                                                                  : yellowNumberExtraInfoView_;
  kit::Rect section = nextStepView_->frame();
  section.y = above->frame().maxY();
  nextStepView_->setFrame(section);
  kit::Rect card = carNumberInfoView_->frame();
  card.height = section.maxY();
  carNumberInfoView_->setFrame(card);
  if (localServiceLabel_) {
    kit::Rect notice = localServiceLabel_->frame();
    notice.y = card.maxY() + kNoticeGap;
    localServiceLabel_->setFrame(notice);
  }
}

void PXMoveCarViewController::buildNotice() {
  if (!moveCarDataModel_ || moveCarDataModel_->tips.empty()) return;
  const double W = kit::Screen::main().bounds().width;
  auto notice = std::make_unique<kit::Label>();
  notice->setAttributedText(
      kit::AttributedString(moveCarDataModel_->tips, kit::Font::system(14), color(kHintColor)));
  notice->setTextAlignment(kit::TextAlign::kCenter);
  notice->setNumberOfLines(0);
  notice->setName("localServiceLabel");
  const kit::Size size = notice->sizeThatFits({W - 30, 0});
  notice->setFrame({15, carNumberInfoView_->frame().maxY() + kNoticeGap, W - 30, size.height});
  localServiceLabel_ = baseView()->addSubview(std::move(notice));
}

void PXMoveCarViewController::buildAddCarButton() {
  const kit::Rect content = baseView()->bounds();
  auto button = std::make_unique<kit::Button>(
      kit::Rect{0, content.height - kAddCarHeight, content.width, kAddCarHeight});
  button->setBackgroundColor(kit::Color::white());
  button->setTitleColor(color(kLinkColor), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::system(16));
  for (unsigned state : {kit::ControlState::kNormal, kit::ControlState::kHighlighted}) {
    button->setImage(kit::Image::named("message_box_arrow"), state);
  }
  addBorder(*button, color(kLineColor), static_cast<float>(hairline()), 0, 0, 0);
  button->setName("addCarButton");
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control&) { addCarButtonClicked(); });
  addCarButton_ = baseView()->addSubview(std::move(button));
  const bool verified = moveCarDataModel_ && moveCarDataModel_->attest_status;
  setAddCarTitle(verified ? kMoreCarsTitle : limit_tips_);
}

// MARK: - Prefix and place

void PXMoveCarViewController::setupProvince() {
  if (provinceString_.empty()) {
    PXMoveContext& context = PXMoveContext::sharedInstance();
    const std::string city = context.hasCurrPos() ? context.curr_pos().city_name : std::string();
    if (!city.empty()) {
      const std::optional<std::string> chepai =
          PXMessageHandler::sharedInstance().queryCarNumberWithCityName(city);
      if (chepai && !chepai->empty()) {
        provinceString_ =
            chepai->substr(0, kit::utf8CharacterLength(static_cast<unsigned char>((*chepai)[0])));
      }
    }
  }
  if (provinceString_.empty()) provinceString_ = kDefaultProvince;
  setPlateButtonTitle(provinceButton_, provinceString_);
}

void PXMoveCarViewController::presentPicker(std::unique_ptr<kit::ViewController> root) {
  kit::ViewController* presenter = parentVC ? parentVC : this;
  presenter->presentViewController(
      kit::ViewController::create<PXNavigationController>(std::move(root)), true);
}

void PXMoveCarViewController::provinceButtonClicked() {
  endEditing();
  auto picker = kit::ViewController::create<PXSelectProvinceViewController>();
  picker->setSelectProvince(provinceButton_->currentTitle());
  picker->delegate = weakFactory_.weakPtr();
  picker->setIsFromDissMiss(true);
  presentPicker(std::move(picker));
}

void PXMoveCarViewController::didSelectSimpleProvince(const std::string& simple) {
  provinceString_ = simple;
  setPlateButtonTitle(provinceButton_, provinceString_);
  checkConfirmButtonStatus();
}

void PXMoveCarViewController::locationButtonClicked() {
  endEditing();
  auto picker = kit::ViewController::create<PXSelectAddressViewController>();
  picker->delegate = weakFactory_.weakPtr();
  picker->setIsFromDismiss(true);
  presentPicker(std::move(picker));
}

void PXMoveCarViewController::didSelectAddress(const PXUserBaiduLocInfo* address) {
  if (!address) return;
  locationInfo_ = *address;
  locationInfoLabel_->setText("在" + address->loc_name);
  locationInfoLabel_->setTextColor(color(kTextColor));
  locationIconView_->setImage(kit::Image::named(kLocationChosenImage));
  checkConfirmButtonStatus();
}

// MARK: - The wheel

int PXMoveCarViewController::numberOfRowsInPickerView(kit::PickerView& /*picker*/) {
  return kWheelRows;
}

double PXMoveCarViewController::rowHeightForPickerView(kit::PickerView& /*picker*/) { return 40; }

std::unique_ptr<kit::View> PXMoveCarViewController::viewForRow(kit::PickerView& /*picker*/,
                                                               int row) {
  const WheelRow* rows = pickerType_ == kPickerVehicleTypes ? kVehicleTypeRows : kPlateKindRows;
  auto label =
      std::make_unique<kit::Label>(kit::Rect{0, 0, kit::Screen::main().bounds().width, 40});
  label->setText(row >= 0 && row < kWheelRows ? rows[row].title : "");
  label->setTextColor(color(kTextColor));
  label->setFont(kit::Font::named(kThinFont, 20));
  label->setTextAlignment(kit::TextAlign::kCenter);
  return label;
}

void PXMoveCarViewController::showPicker(int pickerType) {
  endEditing();
  kit::NavigationController* navigation = hostNavigation();
  if (!navigation) return;
  pickerType_ = pickerType;
  if (!pickerSheet_) {
    kit::View* host = navigation->view();
    auto sheet = std::make_unique<PXPickerSheetView>(host->bounds());
    sheet->pickerView()->setDataSource(this);
    sheet->onConfirm = [weak = weakFactory_.weakPtr()](int row) {
      if (PXMoveCarViewController* self = weak.get()) self->pickerDidConfirm(row);
    };
    pickerSheet_ = host->addSubview(std::move(sheet))->weakPtr();
  }
  PXPickerSheetView* sheet = pickerSheet_.get();
  sheet->titleLabel()->setText(pickerType == kPickerPlateKinds ? kKindWheelTitle
                                                               : kVehicleWheelTitle);
  sheet->open();
  // Whatever kind is current, the kinds open on the blue plate.
  if (pickerType == kPickerPlateKinds) sheet->pickerView()->selectRow(1, /*animated=*/false);
}

void PXMoveCarViewController::pickerDidConfirm(int row) {
  if (row < 0 || row >= kWheelRows) return;
  if (pickerType_ == kPickerPlateKinds) {
    applyPlateKind(row);
  } else {
    applyVehicleType(row);
  }
}

void PXMoveCarViewController::setNumberKeyboard(kit::KeyboardType type) {
  carNumberTextField_->setKeyboardType(type);
  if (carNumberTextField_->isFirstResponder()) {
    carNumberTextField_->resignFirstResponder();
    carNumberTextField_->becomeFirstResponder();
  }
}

void PXMoveCarViewController::applyPlateKind(int row) {
  const double W = kit::Screen::main().bounds().width;
  const int kind = kPlateKindRows[row].value;
  kit::Rect field = carNumberTextField_->frame();
  if (kind == 3) {
    if (carType_ != 3) setNumberKeyboard(kit::KeyboardType::kDefault);
    provinceButton_->setHidden(true);
    provinceDivider_->setHidden(true);
    setPlateButtonTitle(provinceButton_, "");
    field.x = 120;
    field.width = W - 135;
  } else {
    if (carType_ == 3) {
      setNumberKeyboard(kit::KeyboardType::kASCIICapable);
      carNumberTextField_->setText("");
    }
    provinceButton_->setHidden(false);
    provinceDivider_->setHidden(false);
    setPlateButtonTitle(provinceButton_, provinceString_);
    field.x = 175;
    field.width = W - 190;
  }
  carType_ = kind;
  carNumberTextField_->setFrame(field);
  setPlateButtonTitle(carTypeButton_, kPlateKindRows[row].title);

  const bool wantsVehicleRow = kind == 2;
  if (wantsVehicleRow == !yellowNumberExtraInfoView_->isHidden()) {
    checkConfirmButtonStatus();
    return;
  }
  yellowNumberExtraInfoView_->setHidden(!wantsVehicleRow);
  kit::View::animate(kSectionMoveDuration, [this] { placeLowerSection(); });
  checkConfirmButtonStatus();
}

void PXMoveCarViewController::applyVehicleType(int row) {
  yellowCarType_ = kVehicleTypeRows[row].value;
  setPlateButtonTitle(yellowNumberExtraInfoButton_, kVehicleTypeRows[row].title);
  checkConfirmButtonStatus();
}

// MARK: - Typing

void PXMoveCarViewController::endEditing() {
  carNumberTextField_->resignFirstResponder();
  extraWordTextField_->resignFirstResponder();
}

void PXMoveCarViewController::touchesBegan(const kit::Touch& /*touch*/) {
  if (isViewLoaded()) view()->endEditing(true);
}

bool PXMoveCarViewController::shouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                     const std::string& replacement) {
  if (replacement == "\n") {
    endEditing();
    return false;
  }
  if (&field != carNumberTextField_) return true;
  const bool plate = carType_ == 1 || carType_ == 2;
  if (plate && length(field.text()) >= 6 && !replacement.empty()) return false;
  if (replacement == " ") return false;
  if (!plate) return true;
  if (const std::string upper = kit::upperCased(replacement); upper != replacement) {
    field.setText(replacedText(field.text(), range, upper));
    // Setting the text tells nobody; the button must still follow it.
    checkConfirmButtonStatus();
    return false;
  }
  if (length(replacement) >= 2) {
    checkConfirmButtonStatusWithCarNumber(replacedText(field.text(), range, replacement));
  }
  return true;
}

void PXMoveCarViewController::textFieldDidBeginEditing(kit::TextField& field) {
  if (kit::Window* window = field.window(); window && !window->isKeyWindow())
    window->makeKeyAndVisible();
  currentTextField_ = &field;
  textChangeObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::TextField::kTextDidChangeNotification,
      // Safe: the observation is a member of this screen.
      [this](const kit::Notification& notification) { textDidChange(notification); });
}

void PXMoveCarViewController::textFieldDidEndEditing(kit::TextField& field) {
  if (currentTextField_ == &field) currentTextField_ = nullptr;
  textChangeObservation_.reset();
}

void PXMoveCarViewController::textDidChange(const kit::Notification& notification) {
  if (notification.object == extraWordTextField_->notificationObject()) {
    const int left = kMessageLimit - static_cast<int>(length(extraWordTextField_->text()));
    extraWordNumberLabel_->setText(std::to_string(left));
    extraWordNumberLabel_->setTextColor(left >= 0 ? color(kHintColor) : kit::Color::red());
  } else if (notification.object == carNumberTextField_->notificationObject()) {
    checkConfirmButtonStatus();
  }
}

// MARK: - The help card

void PXMoveCarViewController::showTipsCard() {
  endEditing();
  kit::NavigationController* navigation = hostNavigation();
  if (!navigation) return;
  kit::View* host = navigation->view();
  if (!tipsCard_) {
    auto card = std::make_unique<PXTipsCardView>(host->bounds(), "车牌的样式", kit::Size{252, 287});
    card->setPicture("movecar_card_tips", {7, 44, 237, 236});
    tipsCard_ = host->addSubview(std::move(card))->weakPtr();
  }
  PXTipsCardView* card = tipsCard_.get();
  const kit::Rect help = card->convertRectFromView(helpButton_->bounds(), helpButton_);
  card->showFromRect(kit::Rect{help.x, help.y, 38, 19}.insetBy(5, 5));
}

void PXMoveCarViewController::removeTipsCard() {
  if (PXTipsCardView* card = tipsCard_.get()) card->removeFromSuperview();
  tipsCard_.reset();
}

void PXMoveCarViewController::viewWillDisappear(bool animated) {
  PXBaseViewController::viewWillDisappear(animated);
  removeTipsCard();
}

// MARK: - The add-car button

void PXMoveCarViewController::setAddCarTitle(const std::string& title) {
  addCarButton_->setTitle(title, kit::ControlState::kNormal);
  addCarButton_->setTitle(title, kit::ControlState::kHighlighted);
  setTitleLeftAndImageRightWithSpace(*addCarButton_, 5);
}

void PXMoveCarViewController::addCarButtonClicked() {
  kit::NavigationController* navigation = hostNavigation();
  if (!navigation) return;
  navigation->pushViewController(PXViewControllerScreen::controllerOf(
                                     PXScreenRegistry::sharedInstance().create(kCarBindingScreen)),
                                 true);
}

void PXMoveCarViewController::addCarSuccess(const kit::Value& carCount) {
  if (!addCarButton_) return;
  const int64_t count = carCount.intValue();
  if (count == 0) {
    setAddCarTitle(kCarUnderReviewTitle);
  } else if (count > 0) {
    setAddCarTitle(kMoreCarsTitle);
  }
}

void PXMoveCarViewController::removeCarSuccess(const kit::Value& carCount) {
  if (!addCarButton_) return;
  const int64_t count = carCount.intValue();
  if (count == 0) {
    setAddCarTitle(limit_tips_);
  } else if (count > 0) {
    setAddCarTitle(kMoreCarsTitle);
  }
}

void PXMoveCarViewController::refreshVerifyStatus(const kit::Value& status) {
  if (!addCarButton_) return;
  if (status.intValue() == 1) {
    setAddCarTitle(kMoreCarsTitle);
    return;
  }
  refreshRequest_ = PXGenericRequest::create(kStatePath, std::nullopt, weakFactory_.weakPtr(),
                                             PXRecordClass::of<PXMoveCar>("PXMoveCar"));
  refreshRequest_->doGet();
}

// MARK: - Submission

std::string PXMoveCarViewController::carNumberText() const { return carNumberTextField_->text(); }
std::string PXMoveCarViewController::extraWordText() const { return extraWordTextField_->text(); }

std::string PXMoveCarViewController::plateText() const {
  // The plate's check looks past blanks around it (a paste brings them); they are not sent.
  return carType_ == 3 ? carNumberText() : provinceButton_->currentTitle() + QKTrimmed(carNumberText());
}

void PXMoveCarViewController::checkConfirmButtonStatus() {
  if (!confirmButton_) return;
  if (isBlank(carNumberText())) {
    confirmButton_->setEnabled(false);
    return;
  }
  checkConfirmButtonStatusWithCarNumber(carNumberText());
}

void PXMoveCarViewController::checkConfirmButtonStatusWithCarNumber(const std::string& carNumber) {
  if (!confirmButton_) return;
  const bool plate = carType_ == 1 || carType_ == 2;
  const std::string place = locationInfoLabel_->text();
  const bool enabled = carType_ != 0 && (!plate || PXUser::isValidCarNumber(carNumber)) &&
                       (!plate || !isBlank(provinceButton_->currentTitle())) &&
                       !isBlank(carTypeButton_->currentTitle()) && !isBlank(place) &&
                       place != kNoPlaceText;
  confirmButton_->setEnabled(enabled);
}

bool PXMoveCarViewController::checkEditStatus() const {
  if (!isViewLoaded()) return false;
  const std::string kind = carTypeButton_->currentTitle();
  const std::string place = locationInfoLabel_->text();
  return !isBlank(carNumberText()) || !isBlank(extraWordText()) ||
         (!isBlank(kind) && kind != kBlueKind) || (!isBlank(place) && place != kNoPlaceText);
}

void PXMoveCarViewController::confirmButtonClicked() {
  endEditing();
  const std::string message = extraWordText();
  if (!isBlank(message) && length(message) > static_cast<size_t>(kMessageLimit)) {
    PXFastServiceAlertView::show(kMessageTooLongText);
    return;
  }
  if ((carType_ == 1 || carType_ == 2) && length(carNumberText()) == 5) {
    showShortPlateAlert();
    return;
  }
  showConfirmAlert();
}

void PXMoveCarViewController::showShortPlateAlert() {
  if (PXMaskAlertView* old = confirmAlertView_.get()) old->delegate.reset();
  confirmAlertView_.reset();
  const std::string lead = "车牌";
  const std::string plate = provinceString_ + carNumberText();
  kit::AttributedString text(lead + plate + "比通常少1位，可能导致无法通知到车主，确认发起挪车吗？",
                             kit::Font::system(16), color(kTextColor));
  text.alignment = kit::TextAlign::kCenter;
  text.addRun({lead.size(), plate.size(), std::nullopt, kit::Color::red(), ""});
  auto label = std::make_unique<kit::Label>();
  label->setFont(kit::Font::system(16));
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setVerticalAlignment(kit::VerticalAlignment::kTop);
  label->setNumberOfLines(0);
  label->setAttributedText(std::move(text));
  PXMaskAlertView::Options options;
  options.messageLabel = std::move(label);
  auto alert =
      std::make_unique<PXMaskAlertView>("", "", "", weakFactory_.weakPtr(), "哦，输错了",
                                        std::vector<std::string>{"确认"}, std::move(options));
  alert->tag = kShortPlateAlertTag;
  confirmAlertView_ = PXMaskAlertView::show(std::move(alert));
}

void PXMoveCarViewController::showConfirmAlert() {
  const std::string kind = carTypeButton_->currentTitle();
  std::string message;
  if (carType_ == 2) {
    message = "确认向 " + plateText() + "(" + kind + "-" +
              yellowNumberExtraInfoButton_->currentTitle() + ")发起挪车请求吗？";
  } else if (carType_ == 3) {
    message = "确认向 " + carNumberText() + "(" + kind + ")发起挪车请求吗？";
  } else {
    message = "确认向 " + plateText() + "(" + kind + ")发起挪车请求吗？";
  }
  PXMaskAlertView::Options options;
  options.isHighLevel = true;
  auto alert =
      std::make_unique<PXMaskAlertView>("确认挪车", "", message, weakFactory_.weakPtr(), "放弃",
                                        std::vector<std::string>{"确认"}, std::move(options));
  alert->tag = kConfirmAlertTag;
  confirmAlertView_ = PXMaskAlertView::show(std::move(alert));
}

void PXMoveCarViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert,
                                                                long index) {
  if (index == 0 && alert.tag == kShortPlateAlertTag) {
    carNumberTextField_->becomeFirstResponder();
  } else if (index == 1 && &alert == confirmAlertView_.get()) {
    sendNewMoveCarRequest();
  }
}

void PXMoveCarViewController::sendNewMoveCarRequest() {
  const bool plate = carType_ == 1 || carType_ == 2;
  if (plate && isBlank(provinceButton_->currentTitle())) {
    PXMaskAlertView::showWithTitle("", kEmptyPrefixText, "确定");
    return;
  }
  if (plate && !PXUser::isValidCarNumber(carNumberText())) {
    PXMaskAlertView::showWithTitle("", kInvalidNumberText, "确定");
    return;
  }
  confirmButton_->setEnabled(false);
  showProgressHud();
  if (request_) request_->cancel();

  PXParams params;
  params.set("pos",
             locationInfo_ ? locationInfo_->toUserLocInfo().toJSONString() : std::string("{}"));
  sentCarNo_ = plateText();
  params.set("carno", sentCarNo_);
  params.set("type", carType_);
  if (carType_ == 2) params.set("type2", yellowCarType_);
  if (!isBlank(extraWordText())) params.set("comment", extraWordText());
  request_ =
      PXGenericRequest::create(kApplyPath, std::move(params), weakFactory_.weakPtr(), std::nullopt);
  request_->doPost();
}

void PXMoveCarViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request == refreshRequest_.get()) {
    const PXMoveCar* state = result.recordAs<PXMoveCar>();
    setAddCarTitle(state && state->attest_status ? kMoreCarsTitle : limit_tips_);
    return;
  }
  if (&request != request_.get()) return;
  hideProgressHud(-1);
  confirmButton_->setEnabled(true);
  creationDidSucceed(result);
}

void PXMoveCarViewController::creationDidSucceed(const PXResult& result) {
  if (!result.value().isDictionary()) return;
  const kit::Value* sid = result.value().asDictionary().find("sid");
  // Without an id the request can be neither followed nor given up.
  if (!sid || sid->isNull() || trim(sid->stringValue()).empty()) {
    PXFastServiceAlertView::show(kCreationFailedText);
    return;
  }
  auto moveCar = std::make_shared<PXMoveCar>();
  PXMoveCarRecordShift& last = moveCar->last.emplace();
  last.sid = sid->stringValue();
  last.status = 0;
  last.car_no = sentCarNo_;
  last.desc = kContactingDesc;
  last.estimated_time = 0;
  if (PXMoveCarDelegate* d = delegate.get()) d->didCreateNewMoveCar(std::move(moveCar));
}

void PXMoveCarViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                             const std::string& msg) {
  if (&request != request_.get()) return;
  hideProgressHud(0);
  confirmButton_->setEnabled(true);
  PXFastServiceAlertView::show(msg);
}
