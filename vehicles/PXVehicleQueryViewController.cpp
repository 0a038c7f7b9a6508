#include "vehicles/PXVehicleQueryViewController.h"

#include <algorithm>
#include <utility>

#include "core/PXNotification.h"
#include "core/kit/KFExtension.h"
#include "core/kit/PXColor.h"
#include "core/messages/PXMessageHandler.h"
#include "core/model/PXUser.h"
#include "core/model/PXViolationListItem.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Text.h"
#include "kit/gui/Window.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXNavigationController.h"
#include "ui/province/PXSelectProvinceViewController.h"
#include "vehicles/PXGreenButton.h"
#include "vehicles/PXVehicleDetailViewController.h"
#include "vehicles/PXLatinCase.h"

namespace {

constexpr uint32_t kCaptionColor = 0xFFA1A1A1;
constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr uint32_t kPlaceholderColor = 0xFFCCCCCC;
constexpr double kRowHeight = 60;
constexpr size_t kOwnerDigits = 4;
constexpr size_t kPlateLength = 8;

kit::Font light(double size) { return kit::Font::named("STHeitiSC-Light", size); }

kit::Label* addLabel(kit::View* parent, const kit::Rect& frame, const std::string& text, const kit::Font& font,
                     uint32_t color) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setText(text);
  label->setFont(font);
  label->setTextColor(PXColor::colorWithHex(color));
  return parent->addSubview(std::move(label));
}

// The first character of a text (a whole UTF-8 sequence).
std::string firstCharacter(const std::string& text) {
  if (text.empty()) return text;
  return text.substr(0, std::min(text.size(), kit::utf8CharacterLength(static_cast<unsigned char>(text[0]))));
}

bool isBlank(const std::string& text) { return trim(text).empty(); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// A plate after its province prefix, blanks around it aside: a letter, then
// five or six letters and digits (six in all, seven for a new-energy car); the
// sixth may be the character of the plate's use (a driving school's car, a
// trailer, a car registered for Hong Kong or Macao).
bool PXVehicleQueryViewController::isPlateAfterPrefix(const std::string& text) {
  const std::string plate = kit::upperCased(trim(text));
  if (plate.empty() || plate[0] < 'A' || plate[0] > 'Z') return false;
  return PXUser::isPlateText(plate, 6, 7);
}

// The last four characters of an identity number: three digits, then a digit
// or the check character X; of an engine number: four letters and digits.
bool PXVehicleQueryViewController::isOwnerEnd(const std::string& text, unsigned holderType) {
  if (text.size() != kOwnerDigits) return false;
  if (holderType == kCompany) return std::all_of(text.begin(), text.end(), isLetterOrDigit);
  return std::all_of(text.begin(), text.end() - 1, isDigit) && (isDigit(text.back()) || text.back() == 'X');
}

const char* PXVehicleQueryViewController::ownerEndRefusal(const std::string& text, unsigned holderType) {
  if (isOwnerEnd(text, holderType)) return nullptr;
  const bool company = holderType == kCompany;
  if (kit::utf16Length(text) != kOwnerDigits) return company ? kEngineEndInvalidText : kIdEndInvalidText;
  return company ? kEngineEndCharactersText : kIdEndCharactersText;
}

PXVehicleQueryViewController::PXVehicleQueryViewController() = default;

PXVehicleQueryViewController::~PXVehicleQueryViewController() {
  // The base tears the view down after this class is gone: the fields must not call back then.
  for (kit::TextField* field : {carNumberField_, idField_, engineField_}) {
    if (field) field->clearCallbacks();
  }
  removeOverlays();
  // A binding sent before the form went still reaches the server, and its
  // check still runs (see queryButtonClicked).
  PXRequestKeeper::keep(std::move(request_));
}

void PXVehicleQueryViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setBackgroundColor(PXColor::colorWithHex(0xFFFAFAFA));
  // The content outlives a memory warning; it is built once.
  if (carNumberField_) return;
  buildForm();
  findStartProvince();
  checkButtonStatus();
}

void PXVehicleQueryViewController::handleMemoryWarning() { removeOverlays(); }

kit::View* PXVehicleQueryViewController::addRow(double y, const char* caption, double captionWidth) {
  const double w = baseView()->bounds().width;
  auto row = std::make_unique<kit::View>(kit::Rect{15, y, w - 30, kRowHeight});
  row->setBackgroundColor(kit::Color::white());
  row->layer()->setCornerRadius(2);
  row->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  row->layer()->setBorderColor(PXColor::colorWithHex(0xFFD4D4D4));
  kit::View* added = baseView()->addSubview(std::move(row));
  if (captionWidth > 0) addLabel(added, {15, 0, captionWidth, kRowHeight}, caption, light(18), kCaptionColor);
  return added;
}

kit::TextField* PXVehicleQueryViewController::addField(kit::View* row, double x, double width,
                                                       const char* placeholder) {
  auto field = std::make_unique<kit::TextField>(kit::Rect{x, 0, width, kRowHeight});
  field->setFont(kit::Font::system(18));
  field->setTextColor(PXColor::colorWithHex(kTextColor));
  field->setPlaceholder(placeholder);
  field->setPlaceholderColor(PXColor::colorWithHex(kPlaceholderColor));
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setAutocapitalizationType(kit::AutocapitalizationType::kAllCharacters);
  field->setClearButtonMode(kit::ClearButtonMode::kNever);
  // Safe: the field belongs to this screen's view tree.
  field->shouldChangeCharacters = [this](kit::TextField& f, kit::TextRange range, const std::string& text) {
    return shouldChangeCharacters(f, range, text);
  };
  field->shouldReturn = [this](kit::TextField& f) {
    returnKeyPressed(f);
    return false;
  };
  field->didBeginEditing = [this](kit::TextField& f) { didBeginEditing(f); };
  field->didEndEditing = [this](kit::TextField&) { didEndEditing(); };
  return row->addSubview(std::move(field));
}

kit::Button* PXVehicleQueryViewController::addArrowButton(kit::View* row, const kit::Rect& frame, kit::Label* label,
                                                          double arrowX) {
  auto button = std::make_unique<kit::Button>(frame);
  kit::Button* added = row->addSubview(std::move(button));
  std::unique_ptr<kit::View> taken = label->removeFromSuperview();
  added->addSubview(std::move(taken));
  auto arrow = std::make_unique<kit::ImageView>(kit::Image::named("movecar_filter_arrow_down"));
  arrow->setFrame({arrowX, 27.5, 8, 5});
  added->addSubview(std::move(arrow));
  return added;
}

void PXVehicleQueryViewController::buildForm() {
  const double w = baseView()->bounds().width;
  const double rowWidth = w - 30;

  kit::View* plateRow = addRow(15, "车牌号码", 80);
  kit::Label* prefix = addLabel(plateRow, {0, 0, 29, kRowHeight}, kDefaultProvince, light(18), 0xFF5897D5);
  prefix->setTextAlignment(kit::TextAlign::kRight);
  provinceLabel_ = prefix;
  provinceButton_ = addArrowButton(plateRow, {120, 0, 45, kRowHeight}, prefix, 37);
  provinceButton_->setName("provinceButton");
  // Safe: the buttons belong to this screen's view tree.
  provinceButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { provinceButtonClicked(); });
  carNumberField_ = addField(plateRow, 178, w - 218, "输入车牌号");
  carNumberField_->setKeyboardType(kit::KeyboardType::kASCIICapable);
  carNumberField_->setReturnKeyType(kit::ReturnKeyType::kNext);

  kit::View* ownerRow = addRow(85, "所有人类型", 115);
  holderTypeLabel_ = addLabel(ownerRow, {0, 0, 45, kRowHeight}, "个人", light(18), kTextColor);
  holderTypeButton_ = addArrowButton(ownerRow, {130, 0, rowWidth - 130, kRowHeight}, holderTypeLabel_, 45);
  holderTypeButton_->setName("holderTypeButton");
  holderTypeButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { holderTypeButtonClicked(); });

  auto ownerDigitsRow = [&](const char* caption, const char* placeholder, kit::TextField** field, double fieldEnd) {
    kit::View* row = addRow(155, "", 0);
    addLabel(row, {15, 10, 115, 18}, caption, light(18), kCaptionColor);
    addLabel(row, {15, 33, 115, 15}, "请填写后四位", light(15), kPlaceholderColor);
    *field = addField(row, 130, fieldEnd - 130, placeholder);
    (*field)->setReturnKeyType(kit::ReturnKeyType::kDone);
    (*field)->setEnablesReturnKeyAutomatically(true);
    return row;
  };
  idRow_ = ownerDigitsRow("车主身份证", "身份证后4位", &idField_, rowWidth - 10);
  idField_->setKeyboardType(kit::KeyboardType::kNumbersAndPunctuation);
  engineRow_ = ownerDigitsRow("发动机号", "发动机号后4位", &engineField_, rowWidth - 38);
  engineField_->setKeyboardType(kit::KeyboardType::kASCIICapable);
  engineRow_->setHidden(true);
  auto tips = std::make_unique<kit::Button>(kit::Rect{rowWidth - 38, 0, 38, kRowHeight});
  tips->setImage(kit::Image::named("idReco_add_image_tips"), kit::ControlState::kNormal);
  tips->setName("tipsButton");
  tipsButton_ = engineRow_->addSubview(std::move(tips));
  tipsButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { tipsButtonClicked(); });

  std::unique_ptr<kit::Button> query = PXMakeGreenButton({15, 235, rowWidth, 40}, "保存并查询");
  query->setEnabled(false);
  query->setName("queryButton");
  queryButton_ = baseView()->addSubview(std::move(query));
  queryButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { queryButtonClicked(); });

  if (!desc_.empty()) {
    descLabel_ = addLabel(baseView(), {0, 285, w, 14}, desc_, kit::Font::system(14), kCaptionColor);
    descLabel_->setTextAlignment(kit::TextAlign::kCenter);
  }
}

void PXVehicleQueryViewController::findStartProvince() {
  PXMoveContext& context = PXMoveContext::sharedInstance();
  if (!context.hasCurrPos()) return;
  const std::string city = context.curr_pos().city_name;
  if (isBlank(city)) return;
  std::optional<std::string> prefix = PXMessageHandler::sharedInstance().queryCarNumberWithCityName(city);
  if (!prefix || prefix->empty()) return;
  provinceString_ = firstCharacter(*prefix);
  provinceLabel_->setText(provinceString_);
}

bool PXVehicleQueryViewController::shouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                          const std::string& replacement) {
  if (replacement == "\n") {
    returnKeyPressed(field);
    return false;
  }
  // The limits look at the length before the change: a paste into a shorter field goes in whole.
  const size_t length = kit::utf16Length(field.text());
  const size_t limit = &field == carNumberField_ ? kPlateLength : kOwnerDigits;
  if (length >= limit && !replacement.empty()) return false;
  if (replacement == " ") return false;
  if (PXHasLowerCaseLatin(replacement)) {
    field.setText(PXReplacingUpperCasedLatin(field.text(), range, replacement));
    // Setting the text tells nobody; the button follows it all the same.
    checkButtonStatus();
    return false;
  }
  return true;
}

void PXVehicleQueryViewController::returnKeyPressed(kit::TextField& field) {
  if (&field == carNumberField_) {
    ownerField()->becomeFirstResponder();
  } else {
    queryButtonClicked();
  }
}

void PXVehicleQueryViewController::didBeginEditing(kit::TextField& field) {
  if (kit::Window* window = field.window(); window && !window->isKeyWindow()) window->makeKey();
  // Safe: the observation is a member of this screen.
  textChangeObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
      kit::TextField::kTextDidChangeNotification, [this](const kit::Notification&) { checkButtonStatus(); });
}

void PXVehicleQueryViewController::didEndEditing() { textChangeObservation_.reset(); }

void PXVehicleQueryViewController::endEditing() {
  for (kit::TextField* field : {carNumberField_, idField_, engineField_}) {
    if (field) field->resignFirstResponder();
  }
}

void PXVehicleQueryViewController::touchesBegan(const kit::Touch& /*touch*/) { endEditing(); }

kit::TextField* PXVehicleQueryViewController::ownerField() const {
  return currentHolderType_ == kCompany ? engineField_ : idField_;
}

void PXVehicleQueryViewController::checkButtonStatus() {
  if (!queryButton_) return;
  queryButton_->setEnabled(!isBlank(carNumberField_->text()) && !isBlank(provinceLabel_->text()) &&
                           !isBlank(ownerField()->text()));
}

void PXVehicleQueryViewController::provinceButtonClicked() {
  endEditing();
  auto picker = kit::ViewController::create<PXSelectProvinceViewController>();
  picker->setSelectProvince(provinceLabel_->text());
  picker->delegate = weakFactory_.weakPtr();
  picker->setIsFromDissMiss(true);
  kit::ViewController* presenter = navigationController() ? static_cast<kit::ViewController*>(navigationController())
                                                          : this;
  presenter->presentViewController(kit::ViewController::create<PXNavigationController>(std::move(picker)), true);
}

void PXVehicleQueryViewController::didSelectSimpleProvince(const std::string& simple) {
  provinceString_ = simple;
  if (provinceLabel_) provinceLabel_->setText(simple);
  checkButtonStatus();
}

void PXVehicleQueryViewController::holderTypeButtonClicked() {
  endEditing();
  if (!pickerSheet_) {
    kit::View* host = navigationController() ? navigationController()->view() : view();
    auto sheet = std::make_unique<PXPickerSheetView>(host->bounds());
    sheet->pickerView()->setDataSource(this);
    sheet->onConfirm = [weak = weakFactory_.weakPtr()](int row) {
      if (PXVehicleQueryViewController* self = weak.get()) self->confirmBtnPressed(row);
    };
    pickerSheet_ = host->addSubview(std::move(sheet))->weakPtr();
  }
  pickerSheet_->open();
}

void PXVehicleQueryViewController::cancelBtnPressed() {
  if (pickerSheet_) pickerSheet_->close();
}

void PXVehicleQueryViewController::confirmBtnPressed(int row) {
  if (row == 0 && currentHolderType_ != kPerson) {
    swapRows(engineRow_, idRow_);
    holderTypeLabel_->setText("个人");
    currentHolderType_ = kPerson;
    checkButtonStatus();
  } else if (row == 1 && currentHolderType_ != kCompany) {
    swapRows(idRow_, engineRow_);
    holderTypeLabel_->setText("企业");
    currentHolderType_ = kCompany;
    checkButtonStatus();
  }
  if (pickerSheet_) pickerSheet_->close();
}

void PXVehicleQueryViewController::swapRows(kit::View* from, kit::View* to) {
  kit::View::animate(kFieldFadeDuration, [from] { from->setAlpha(0); },
                     [weak = weakFactory_.weakPtr(), from, to](bool) {
                       // The rows belong to the form: they live while it does.
                       if (!weak) return;
                       from->setHidden(true);
                       from->setAlpha(1);
                       to->setAlpha(0);
                       to->setHidden(false);
                       kit::View::animate(kFieldFadeDuration, [to] { to->setAlpha(1); });
                     });
}

int PXVehicleQueryViewController::numberOfRowsInPickerView(kit::PickerView& /*picker*/) { return 2; }

std::unique_ptr<kit::View> PXVehicleQueryViewController::viewForRow(kit::PickerView& /*picker*/, int row) {
  auto label = std::make_unique<kit::Label>();
  label->setText(row == 0 ? "个人" : "企业");
  label->setFont(light(20));
  label->setTextColor(PXColor::colorWithHex(kTextColor));
  label->setTextAlignment(kit::TextAlign::kCenter);
  return label;
}

void PXVehicleQueryViewController::tipsButtonClicked() {
  kit::View* host = navigationController() ? navigationController()->view() : view();
  if (!tipsCard_) {
    auto card = std::make_unique<PXTipsCardView>(host->bounds(), "证件示意图", kit::Size{272, 228});
    card->setPicture("move_car_engineNumber_tips", {21, 44, 230, 162});
    tipsCard_ = host->addSubview(std::move(card))->weakPtr();
  }
  // A small rectangle where the help button is.
  const double W = kit::Screen::main().bounds().width;
  tipsCard_->showFromRect(kit::Rect{W - 57, engineRow_->frame().y + 84, 38, 19}.insetBy(5, 5));
}

void PXVehicleQueryViewController::shadowButtonClicked() {
  if (tipsCard_) tipsCard_->hide();
}

void PXVehicleQueryViewController::removeOverlays() {
  if (PXTipsCardView* card = tipsCard_.get()) card->removeFromSuperview();
  if (PXPickerSheetView* sheet = pickerSheet_.get()) sheet->removeFromSuperview();
}

void PXVehicleQueryViewController::queryButtonClicked() {
  endEditing();
  // Nothing the server would refuse is sent: the form says what is wrong.
  if (!isPlateAfterPrefix(carNumberField_->text())) {
    PXFastServiceAlertView::show(kPlateInvalidText);
    return;
  }
  if (const char* refusal = ownerEndRefusal(ownerField()->text(), currentHolderType_)) {
    PXFastServiceAlertView::show(refusal);
    return;
  }
  showProgressHud(std::string(kCheckingText));
  // A pasted plate may bring a blank along; no plate has one.
  sentPlate_ = provinceLabel_->text() + trim(carNumberField_->text());
  PXParams params{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()}, {"hphm", sentPlate_}};
  if (currentHolderType_ == kCompany) {
    params.set("fdjh4", engineField_->text());
  } else {
    params.set("sfzh4", idField_->text());
  }
  // Replacing the request destroys the old one, which cancels it; a check already running goes on.
  request_ = PXGenericRequest::create(PXViolationQueryReault::kBindPath, std::move(params), weakFactory_.weakPtr(),
                                      PXViolationQueryReault::recordClass());
  // While the form is there, it takes the answer as the request's delegate;
  // once it has gone, the binding's check starts without it.
  // Safe: the block belongs to the request, which is alive while it runs.
  request_->onSuccess = [weak = weakFactory_.weakPtr(), plate = sentPlate_,
                         sent = request_.get()](const PXResult& result) {
    if (weak) return;
    const auto* answer = result.recordAs<PXViolationQueryReault>();
    if (answer && !answer->sid.empty() && sent->identity()) {
      startBindStatusCheck(answer->sid, plate, *sent->identity(), weak);
    }
  };
  request_->doPost();
}

void PXVehicleQueryViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request != request_.get()) return;
  const auto* answer = result.recordAs<PXViolationQueryReault>();
  queryResult_ = answer ? std::optional(*answer) : std::nullopt;
  requestBindStatus();
}

void PXVehicleQueryViewController::requestOnError(PXGenericRequest& request, int /*err_no*/, const std::string& msg) {
  if (&request != request_.get()) return;
  hideProgressHud(0);
  PXFastServiceAlertView::show(msg);
}

void PXVehicleQueryViewController::requestBindStatus() {
  if (PXBindResultCheck* old = statusCheck_.get()) old->cancel();
  if (!queryResult_ || queryResult_->sid.empty()) {
    hideProgressHud(0);
    return;
  }
  // The check is the binding's maker's: who the binding went as.
  if (request_ && request_->identity()) {
    statusCheck_ = startBindStatusCheck(queryResult_->sid, sentPlate_, *request_->identity(), weakFactory_.weakPtr());
  }
  // Nothing to wait for when the maker is no longer the one signed in.
  if (!statusCheck_) hideProgressHud(0);
}

kit::WeakPtr<PXBindResultCheck> PXVehicleQueryViewController::startBindStatusCheck(
    const std::string& sid, const std::string& plate, PXGenericRequest::Identity maker,
    kit::WeakPtr<PXVehicleQueryViewController> form) {
  return PXBindResultCheck::start(
      PXViolationQueryReault::kBindStatusPath, PXParams{{"sid", sid}}, PXViolationQueryReault::recordClass(),
      std::move(maker),
      [weak = form, plate](const PXResult& result) {
        if (PXVehicleQueryViewController* self = weak.get()) self->hideProgressHud(0);
        // The list shows the new car even when the form was left meanwhile.
        kit::NotificationCenter::defaultCenter().post(PXNotification::kVehicleListRefresh);
        if (PXVehicleQueryViewController* self = weak.get()) self->bindStatusSucceeded(result, plate);
      },
      [weak = form](int err_no, const std::string& msg) {
        if (PXVehicleQueryViewController* self = weak.get()) self->hideProgressHud(0);
        PXFastServiceAlertView::show(err_no == kWrongInfo ? std::string(kWrongInfoText) : msg);
      });
}

void PXVehicleQueryViewController::bindStatusSucceeded(const PXResult& result, const std::string& plate) {
  const auto* answer = result.recordAs<PXViolationQueryReault>();
  kit::NavigationController* navigation = navigationController();
  if (!answer || !navigation) return;
  PXViolationListItem item;
  item.hphm = plate;
  item.vio_id = answer->vio_id;
  auto screen = kit::ViewController::create<PXVehicleDetailViewController>(std::move(item));
  screen->setPage_source(0);
  // Back from the violations screen then leads to the list.
  navigation->popViewController(/*animated=*/false);
  navigation->pushViewController(std::move(screen), /*animated=*/true);
}
