#include "vehicles/PXDriveLicenseInputView.h"

#include <memory>
#include <utility>

#include "core/kit/KFExtension.h"
#include "core/kit/PXColor.h"
#include "core/model/PXUser.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Window.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "vehicles/PXDriveLicenseNumberInput.h"

namespace {

constexpr uint32_t kCaptionColor = 0xFFA1A1A1;
constexpr uint32_t kLineColor = 0xFFD8D8D8;
constexpr double kRowHeight = 44;

double inputFontSize() { return kit::Screen::main().scale() == 3 ? 18 : 16; }

}  // namespace

PXDriveLicenseInputView::PXDriveLicenseInputView(const kit::Rect& frame, bool needPreInput) : kit::View(frame) {
  initViews(needPreInput);
}

PXDriveLicenseInputView::~PXDriveLicenseInputView() {
  // The subviews outlive this class's part of the object: the fields must not call back then.
  for (kit::TextField* field : {archiveTextField_, driveLicenseTextField_}) {
    if (field) field->clearCallbacks();
  }
}

void PXDriveLicenseInputView::initViews(bool needPreInput) {
  setBackgroundColor(PXColor::colorWithHex(0xFFF8F8F8));
  const double w = bounds().width;

  auto note = std::make_unique<kit::Label>(kit::Rect{15, 15, w - 30, 0});
  note->setBackgroundColor(kit::Color::clear());
  note->setTextColor(PXColor::colorWithHex(kCaptionColor));
  note->setFont(kit::Font::system(13));
  note->setNumberOfLines(0);
  note->setLineSpacing(3);
  note->setText(kNote);
  const double h = note->sizeThatFits({w - 30, 10000}).height;
  note->setFrame({15, 15, w - 30, h});
  noteLabel_ = addSubview(std::move(note));

  const double y0 = h + 30 + addHairline(0, h + 30);
  auto panel = std::make_unique<kit::View>(kit::Rect{0, y0, w, 2 * kRowHeight});
  panel->setBackgroundColor(kit::Color::white());
  panel->setName("backgroundView");
  backgroundView_ = addSubview(std::move(panel));

  archiveTextField_ = addRow(y0, "档案编号", "输入档案编号", &archiveTipsButton_);
  archiveTextField_->setKeyboardType(kit::KeyboardType::kPhonePad);
  archiveTextField_->setName("archiveTextField");
  const double y1 = y0 + kRowHeight + addHairline(10, y0 + kRowHeight);
  driveLicenseTextField_ = addRow(y1, "驾驶证号", "输入驾驶证号", &tipsButton_);
  driveLicenseTextField_->setKeyboardType(kit::KeyboardType::kNumbersAndPunctuation);
  driveLicenseTextField_->setName("driveLicenseTextField");
  PXDriveLicenseNumberInput::fitWholeNumber(*driveLicenseTextField_);
  addHairline(0, y1 + kRowHeight);

  if (needPreInput) {
    const PXLiteStorage& store = PXLiteStorage::sharedInstance();
    archiveTextField_->setText(store.getLicenseArchiveNumber().value_or(""));
    driveLicenseTextField_->setText(store.getLicenseNumber().value_or(""));
  }
}

double PXDriveLicenseInputView::addHairline(double x, double y) {
  const double pixel = 1 / kit::Screen::main().scale();
  auto line = std::make_unique<kit::View>(kit::Rect{x, y, bounds().width - x, pixel});
  line->setBackgroundColor(PXColor::colorWithHex(kLineColor));
  addSubview(std::move(line));
  return pixel;
}

kit::TextField* PXDriveLicenseInputView::addRow(double y, const char* caption, const char* placeholder,
                                               kit::Button** tips) {
  const double w = bounds().width;
  const double size = inputFontSize();
  auto label = std::make_unique<kit::Label>(kit::Rect{15, y, 100, kRowHeight});
  label->setBackgroundColor(kit::Color::clear());
  label->setText(caption);
  label->setFont(kit::Font::named("STHeitiSC-Light", size));
  label->setTextColor(PXColor::colorWithHex(kCaptionColor));
  addSubview(std::move(label));

  auto field = std::make_unique<kit::TextField>(kit::Rect{100, y, w - 140, kRowHeight});
  field->setFont(kit::Font::system(size));
  field->setTextColor(PXColor::colorWithHex(0xFF5C5C5E));
  field->setPlaceholder(placeholder);
  field->setPlaceholderColor(PXColor::colorWithHex(0xFFCCCCCC));
  field->setTextAlignment(kit::TextAlign::kLeft);
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setAutocapitalizationType(kit::AutocapitalizationType::kAllCharacters);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  field->setReturnKeyType(kit::ReturnKeyType::kDone);
  field->setEnablesReturnKeyAutomatically(true);
  // Safe: the field belongs to this panel, and the destructor unhooks it.
  field->shouldChangeCharacters = [this](kit::TextField& f, kit::TextRange range, const std::string& text) {
    return shouldChangeCharacters(f, range, text);
  };
  field->shouldReturn = [this](kit::TextField& f) { return shouldChangeCharacters(f, {}, "\n"); };
  field->didBeginEditing = [this](kit::TextField& f) { didBeginEditing(f); };
  field->didEndEditing = [this](kit::TextField&) { textChangeObservation_.reset(); };
  kit::TextField* added = addSubview(std::move(field));

  auto button = std::make_unique<kit::Button>(kit::Rect{w - 38, y, 38, kRowHeight});
  button->setBackgroundColor(kit::Color::clear());
  button->setImage(kit::Image::named("idReco_add_image_tips"), kit::ControlState::kNormal);
  *tips = addSubview(std::move(button));
  (*tips)->addAction(kit::ControlEvent::kTouchUpInside,
                     [this](kit::Control& sender) { tipsButtonClicked(static_cast<kit::Button&>(sender)); });
  return added;
}

bool PXDriveLicenseInputView::shouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                     const std::string& replacement) {
  if (replacement == "\n") {
    if (&field == archiveTextField_) {
      driveLicenseTextField_->becomeFirstResponder();
    } else {
      confirmButtonClicked();
    }
    return false;
  }
  return PXDriveLicenseNumberInput::shouldChangeCharacters(field, &field == archiveTextField_, range, replacement);
}

void PXDriveLicenseInputView::didBeginEditing(kit::TextField& field) {
  if (kit::Window* w = field.window(); w && !w->isKeyWindow()) w->makeKey();
  if (&field != driveLicenseTextField_) return;
  textChangeObservation_ = PXDriveLicenseNumberInput::observeGrouping(field, lastNumberLength_);
}

void PXDriveLicenseInputView::touchesBegan(const kit::Touch& /*touch*/) { endEditing(true); }

void PXDriveLicenseInputView::resignFields() {
  archiveTextField_->resignFirstResponder();
  driveLicenseTextField_->resignFirstResponder();
}

void PXDriveLicenseInputView::confirmButtonClicked() {
  const std::string number = driveLicenseTextField_->text();
  const std::string archive = archiveTextField_->text();
  const char* failure = nullptr;
  if (trim(number).empty()) {
    failure = kNoNumberText;
  } else if (trim(archive).empty()) {
    failure = kNoArchiveText;
  } else if (!PXUser::isValidPersonIDNumber(PXDriveLicenseNumberInput::withoutBlanks(number))) {
    failure = kBadNumberText;
  }
  if (failure) {
    PXFastServiceAlertView::show(failure);
    return;
  }
  resignFields();
  if (PXDriveLicenseInputViewDelegate* target = delegate.get()) {
    target->addMyDriveLicenseWithLicenseID(PXDriveLicenseNumberInput::withoutBlanks(number), archive);
  }
}

void PXDriveLicenseInputView::tipsButtonClicked(kit::Button& sender) {
  resignFields();
  PXDriveLicenseInputViewDelegate* target = delegate.get();
  if (!target) return;
  target->showTipsShadowView({bounds().width - 57, sender.frame().y + 84, 38, 19}, &sender != tipsButton_);
}
