#include "vehicles/PXDriveLicenseSearchViewController.h"

#include <utility>

#include "core/PXBuildConstants.h"
#include "core/kit/KFExtension.h"
#include "core/kit/PXColor.h"
#include "core/model/PXUser.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Window.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "vehicles/PXDriveLicenseNumberInput.h"
#include "vehicles/PXDriveSearchResultViewController.h"
#include "vehicles/PXGreenButton.h"

namespace {

constexpr uint32_t kCaptionColor = 0xFFA1A1A1;
constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr uint32_t kPlaceholderColor = 0xFFCCCCCC;
constexpr double kRowHeight = 60;

double inputFontSize() { return kit::Screen::main().scale() == 3 ? 18 : 16; }

}  // namespace

PXVehicleShare::Texts PXDriveLicenseSearchViewController::shareTexts() {
  return {
      "Tollan驾照查分，能查的不仅仅是剩余分数哦",
      "关于驾照，你能想到的，我们都做到了",
      kPXDownloadURL,
      "base_share_icon",
      PXVehicleShare::appWeiboText(),
      "weibo_share.jpg",
  };
}

PXDriveLicenseSearchViewController::PXDriveLicenseSearchViewController() : share_(shareTexts()) {}

PXDriveLicenseSearchViewController::~PXDriveLicenseSearchViewController() {
  // The base tears the view down after this class is gone: the fields must not call back then.
  for (kit::TextField* field : {archiveTextField_, driveLicenseTextField_}) {
    if (field) field->clearCallbacks();
  }
  removeOverlays();
}

void PXDriveLicenseSearchViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  setRightBarShareButton();
  view()->setExclusiveTouch(true);
  view()->setMultipleTouchEnabled(false);
  if (archiveTextField_) return;
  baseView()->setBackgroundColor(PXColor::colorWithHex(0xFFFAFAFA));
  const double w = baseView()->bounds().width;

  kit::View* archiveRow = addRow(15, "档案编号", 85);
  archiveTextField_ = addField(archiveRow, "输入档案编号", kit::ReturnKeyType::kNext);
  archiveTextField_->setKeyboardType(kit::KeyboardType::kPhonePad);
  archiveTextField_->setName("archiveTextField");
  archiveTipsButton_ = addTipsButton(archiveRow);

  kit::View* numberRow = addRow(85, "驾驶证号", 80);
  driveLicenseTextField_ = addField(numberRow, "输入驾驶证号", kit::ReturnKeyType::kDone);
  driveLicenseTextField_->setKeyboardType(kit::KeyboardType::kNumbersAndPunctuation);
  driveLicenseTextField_->setName("driveLicenseTextField");
  PXDriveLicenseNumberInput::fitWholeNumber(*driveLicenseTextField_);
  tipsButton_ = addTipsButton(numberRow);

  std::unique_ptr<kit::Button> query = PXMakeGreenButton({15, 165, w - 30, 40}, "查询");
  query->setName("queryButton");
  queryButton_ = baseView()->addSubview(std::move(query));
  queryButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { queryButtonClicked(); });

  auto note = std::make_unique<kit::Label>(kit::Rect{0, 215, w, 14});
  note->setText("目前仅支持本省范围");
  note->setFont(kit::Font::system(14));
  note->setTextColor(PXColor::colorWithHex(kCaptionColor));
  note->setTextAlignment(kit::TextAlign::kCenter);
  baseView()->addSubview(std::move(note));
}

kit::View* PXDriveLicenseSearchViewController::addRow(double y, const char* caption, double captionWidth) {
  const double w = baseView()->bounds().width;
  auto row = std::make_unique<kit::View>(kit::Rect{15, y, w - 30, kRowHeight});
  row->setBackgroundColor(kit::Color::white());
  row->layer()->setCornerRadius(2);
  row->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  row->layer()->setBorderColor(PXColor::colorWithHex(0xFFD4D4D4));
  kit::View* added = baseView()->addSubview(std::move(row));
  auto label = std::make_unique<kit::Label>(kit::Rect{15, 0, captionWidth, kRowHeight});
  label->setText(caption);
  label->setFont(kit::Font::named("STHeitiSC-Light", inputFontSize()));
  label->setTextColor(PXColor::colorWithHex(kCaptionColor));
  added->addSubview(std::move(label));
  return added;
}

kit::TextField* PXDriveLicenseSearchViewController::addField(kit::View* row, const char* placeholder,
                                                             kit::ReturnKeyType returnKey) {
  const double w = baseView()->bounds().width;
  auto field = std::make_unique<kit::TextField>(kit::Rect{100, 0, w - 165, kRowHeight});
  field->setFont(kit::Font::system(inputFontSize()));
  field->setTextColor(PXColor::colorWithHex(kTextColor));
  field->setPlaceholder(placeholder);
  field->setPlaceholderColor(PXColor::colorWithHex(kPlaceholderColor));
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setAutocapitalizationType(kit::AutocapitalizationType::kAllCharacters);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  field->setReturnKeyType(returnKey);
  field->setEnablesReturnKeyAutomatically(true);
  // Safe: the field belongs to this screen's view tree, and the destructor unhooks it.
  field->shouldChangeCharacters = [this](kit::TextField& f, kit::TextRange range, const std::string& text) {
    return shouldChangeCharacters(f, range, text);
  };
  field->shouldReturn = [this](kit::TextField& f) {
    returnKeyPressed(f);
    return false;
  };
  field->didBeginEditing = [this](kit::TextField& f) { didBeginEditing(f); };
  field->didEndEditing = [this](kit::TextField&) { textChangeObservation_.reset(); };
  return row->addSubview(std::move(field));
}

kit::Button* PXDriveLicenseSearchViewController::addTipsButton(kit::View* row) {
  auto tips = std::make_unique<kit::Button>(kit::Rect{row->bounds().width - 38, 0, 38, kRowHeight});
  tips->setImage(kit::Image::named("idReco_add_image_tips"), kit::ControlState::kNormal);
  kit::Button* added = row->addSubview(std::move(tips));
  added->addAction(kit::ControlEvent::kTouchUpInside,
                   [this](kit::Control& sender) { tipsButtonClicked(static_cast<kit::Button&>(sender)); });
  return added;
}

bool PXDriveLicenseSearchViewController::shouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                                const std::string& replacement) {
  if (replacement == "\n") {
    returnKeyPressed(field);
    return false;
  }
  return PXDriveLicenseNumberInput::shouldChangeCharacters(field, &field == archiveTextField_, range, replacement);
}

void PXDriveLicenseSearchViewController::returnKeyPressed(kit::TextField& field) {
  if (&field == archiveTextField_) {
    driveLicenseTextField_->becomeFirstResponder();
  } else {
    queryButtonClicked();
  }
}

void PXDriveLicenseSearchViewController::didBeginEditing(kit::TextField& field) {
  if (kit::Window* window = field.window(); window && !window->isKeyWindow()) window->makeKey();
  if (&field != driveLicenseTextField_) return;
  textChangeObservation_ = PXDriveLicenseNumberInput::observeGrouping(field, lastNumberLength_);
}

void PXDriveLicenseSearchViewController::touchesBegan(const kit::Touch& /*touch*/) { endEditing(); }

void PXDriveLicenseSearchViewController::endEditing() {
  for (kit::TextField* field : {archiveTextField_, driveLicenseTextField_}) {
    if (field) field->resignFirstResponder();
  }
}

bool PXDriveLicenseSearchViewController::checkButtonStatus() {
  const char* failure = nullptr;
  if (trim(archiveTextField_->text()).empty()) {
    failure = kNoArchiveText;
  } else if (trim(driveLicenseTextField_->text()).empty()) {
    failure = kNoNumberText;
  } else if (!PXUser::isValidPersonIDNumber(
                 PXDriveLicenseNumberInput::withoutBlanks(driveLicenseTextField_->text()))) {
    failure = kBadNumberText;
  }
  if (!failure) return true;
  PXFastServiceAlertView::show(failure);
  return false;
}

void PXDriveLicenseSearchViewController::queryButtonClicked() {
  endEditing();
  if (!checkButtonStatus()) return;
  queryButton_->setEnabled(false);
  licenseInfoDataModel_.reset();
  licenseInfoSid_.clear();
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  store.setLicenseNumber(driveLicenseTextField_->text());
  store.setlicenseArchiveNumber(archiveTextField_->text());
  clearProgressHud();
  showProgressHud(std::string(kQueryingText));
  requestLicenseInfo();
}

void PXDriveLicenseSearchViewController::requestLicenseInfo() {
  PXParams params{{"jszh", PXDriveLicenseNumberInput::withoutBlanks(driveLicenseTextField_->text())},
                  {"dabh", archiveTextField_->text()},
                  {"force_update", "1"}};
  // Replacing the request destroys the old one, which cancels it.
  licenseInfoRequest_ =
      PXGenericRequest::create("driver/info", std::move(params), weakFactory_.weakPtr(), std::nullopt);
  licenseInfoRequest_->doPost();
}

void PXDriveLicenseSearchViewController::requestLicenseResultInfo() {
  licenseResultInfoRequest_ = PXGenericRequest::create(kResultPath, PXParams{{"sid", licenseInfoSid_}},
                                                       weakFactory_.weakPtr(), PXDriveLicenseInfo::recordClass());
  licenseResultInfoRequest_->doGet();
}

void PXDriveLicenseSearchViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request == licenseInfoRequest_.get()) {
    licenseInfoSid_ = stringValueForKey(result.value(), "sid", "");
    // A ticket that cannot be used ends the query as an error without a message does.
    if (licenseInfoSid_.empty()) return queryFailed("");
    resultWait_.start();
    return;
  }
  if (&request != licenseResultInfoRequest_.get()) return;
  const auto* answer = result.recordAs<PXDriveLicenseInfo>();
  if (!answer) return queryFailed("");
  hideProgressHud(-0.2);
  licenseInfoDataModel_ = *answer;
  queryButton_->setEnabled(true);
  if (kit::NavigationController* navigation = navigationController()) {
    navigation->pushViewController(kit::ViewController::create<PXDriveSearchResultViewController>(*answer),
                                   /*animated=*/true);
  }
}

void PXDriveLicenseSearchViewController::requestOnError(PXGenericRequest& request, int err_no,
                                                        const std::string& msg) {
  if (&request == licenseResultInfoRequest_.get() && resultWait_.askAgainAfter(err_no)) return;
  if (&request != licenseInfoRequest_.get() && &request != licenseResultInfoRequest_.get()) return;
  queryFailed(msg);
}

void PXDriveLicenseSearchViewController::queryFailed(const std::string& msg) {
  hideProgressHud(0);
  if (!msg.empty()) PXFastServiceAlertView::show(msg);
  queryButton_->setEnabled(true);
}

void PXDriveLicenseSearchViewController::backBarButtonItemPressed(kit::Control& sender) {
  resultWait_.stop();
  licenseResultInfoRequest_.reset();
  PXBaseViewController::backBarButtonItemPressed(sender);
}

void PXDriveLicenseSearchViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  share_.showSharePanel();
}

void PXDriveLicenseSearchViewController::tipsButtonClicked(kit::Button& sender) {
  endEditing();
  kit::View* host = navigationController() ? navigationController()->view() : view();
  if (tipsCard_) tipsCard_->removeFromSuperview();
  const double w = host->bounds().width;
  const kit::Size size = w <= 320 ? kit::Size{w - 70, 227} : kit::Size{305, 265};
  auto card = std::make_unique<PXTipsCardView>(host->bounds(), "驾驶证示意图", size);
  card->titleLabel()->setFrame({0, 17, size.width, 19});
  card->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 18));
  card->setPicture(&sender == tipsButton_ ? "drive_license_license_tips" : "drive_license_archive_tips",
                   {12, 53, size.width - 24, size.height - 67});
  tipsCard_ = host->addSubview(std::move(card))->weakPtr();
  const kit::View* row = sender.superview();
  const double rowTop = row ? row->frame().y : 0;
  tipsCard_->showFromRect(kit::Rect{w - 57, rowTop + 84, 38, 19}.insetBy(5, 5));
}

void PXDriveLicenseSearchViewController::shadowButtonClicked() {
  if (tipsCard_) tipsCard_->hide();
}

void PXDriveLicenseSearchViewController::removeOverlays() {
  if (PXTipsCardView* card = tipsCard_.get()) card->removeFromSuperview();
}
