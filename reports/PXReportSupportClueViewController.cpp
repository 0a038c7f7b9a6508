#include "reports/PXReportSupportClueViewController.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/PXNotification.h"
#include "core/kit/PXImageUploadData.h"
#include "core/kit/PXTextMeasure.h"
#include "core/kit/QKString.h"
#include "core/location/PXLocationService.h"
#include "core/model/PXUser.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestKeeper.h"
#include "core/net/PXRequestPath.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"
#include "reports/PXReportMyPhotosViewController.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXNavigationController.h"

namespace {

constexpr uint32_t kPanelGrey = 0xFFF8F8F8;
constexpr uint32_t kLineGrey = 0xFFE0E0E0;
constexpr uint32_t kInputColor = 0xFF5C5C5E;
constexpr uint32_t kPlaceholderColor = 0xFFCCCCCC;
constexpr char kNotice[] =
    "     您提供的线索，将有专门警务人员及时处理。请如实填写姓名、联系方式，以便了解情况、兑现奖励等。您的身份将会被严格保密。";
constexpr double kScrollSeconds = 0.3;
constexpr double kDescHeight = 100;

kit::View* addLine(kit::View& parent, double y) {
  auto line = std::make_unique<kit::View>(kit::Rect{0, y, parent.frame().width, 1});
  line->setBackgroundColor(kit::Color::fromARGB(kLineGrey));
  return parent.addSubview(std::move(line));
}

kit::TextField* addField(kit::View& parent, const kit::Rect& frame, const std::string& placeholder, kit::Font font) {
  auto field = std::make_unique<kit::TextField>(frame);
  field->setPlaceholder(placeholder);
  field->setPlaceholderColor(kit::Color::fromARGB(kPlaceholderColor));
  field->setTextColor(kit::Color::fromARGB(kInputColor));
  field->setFont(std::move(font));
  field->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  field->setClearButtonMode(kit::ClearButtonMode::kWhileEditing);
  // The return key types nothing here.
  field->shouldChangeCharacters = [](kit::TextField&, kit::TextRange, const std::string& text) { return text != "\n"; };
  return parent.addSubview(std::move(field));
}

double keyboardDuration(const kit::Notification& notification) {
  return notification.userInfo[kit::Keyboard::kAnimationDurationKey].doubleValue();
}

}  // namespace

PXReportSupportClueViewController::PXReportSupportClueViewController(PXCriminalItem dataModel)
    : dataModel_(std::move(dataModel)) {}

PXReportSupportClueViewController::~PXReportSupportClueViewController() {
  // The base tears the view down after this class is gone: the fields must not call back then.
  for (kit::TextField* field : {userNameTextField_, phoneTextField_}) {
    if (field) field->clearCallbacks();
  }
  if (progressHuds()) progressHuds()->onWasHidden = nullptr;
  if (viewBackAlertView_) viewBackAlertView_->delegate.reset();
  if (confirmSubmitAlertView_) confirmSubmitAlertView_->delegate.reset();
  // The submission is left to finish: its delegate is weak, so a late answer reaches nobody.
  PXRequestKeeper::keep(std::move(request_));
}

std::string PXReportSupportClueViewController::reportPath(const std::string& itemId) {
  // The id comes from the server: escaped, it cannot reach another path.
  return PXRequestPath::fill("warrant/%@/report_at_once", itemId);
}

void PXReportSupportClueViewController::registerNotifications() {
  // Safe: observations end with the screen.
  observe(kit::Keyboard::kWillChangeFrameNotification, [this](const kit::Notification& n) { keyboardWillShow(n); });
  observe(kit::Keyboard::kWillShowNotification, [this](const kit::Notification& n) { keyboardWillShow(n); });
  observe(kit::Keyboard::kWillHideNotification, [this](const kit::Notification& n) { keyboardWillHide(n); });
}

void PXReportSupportClueViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  PXLocationService::sharedInstance().startLocationOnForeground();
  setUpNavigationBar(kTitle);
  rightButton_ = setRightBarTextButton("提交");
  rightButton_->setName("rightButton");
  rightItemControl_ = dynamic_cast<kit::Control*>(rightButton_->superview());
  // A grey "提交" takes no press, so a tap on it says what is missing.
  // Safe: the recognizer belongs to this screen's button.
  auto greyTap = std::make_unique<kit::TapGestureRecognizer>([this](kit::GestureRecognizer&) { greySubmitTapped(); });
  // On the bar's wrapper, which takes the touches for the button inside.
  kit::Control* target = rightItemControl_ ? rightItemControl_ : rightButton_;
  greyTap->shouldBegin = [target](kit::GestureRecognizer&) { return !target->isEnabled(); };
  target->addGestureRecognizer(std::move(greyTap));
  setSubmitEnabled(false);
  view()->setExclusiveTouch(true);
  view()->setMultipleTouchEnabled(false);
  buildForm();
}

void PXReportSupportClueViewController::buildForm() {
  kit::View& content = *baseView();
  content.setBackgroundColor(kit::Color::white());
  const bool large = kit::Screen::main().scale() == 3;
  rowHeight_ = large ? 50 : 40;
  const double R = rowHeight_;
  const kit::Font inputFont = kit::Font::system(large ? 18 : 16);
  const double W = content.frame().width;
  const double H = content.frame().height;

  auto scroll = std::make_unique<kit::ScrollView>(content.bounds());
  scroll->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setName("scrollView");
  scrollView_ = content.addSubview(std::move(scroll));

  // The notice box: the label's text height plus 20.
  const kit::Font noticeFont = kit::Font::system(12);
  const double boxWidth = W - 20;
  const double textHeight = sizeWithFontAlt(kNotice, noticeFont, {boxWidth - 10, 0}).height;
  auto box = std::make_unique<kit::View>(kit::Rect{10, 15, boxWidth, textHeight + 20});
  box->setBackgroundColor(kit::Color::fromARGB(0xFFFEFBF6));
  box->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  box->layer()->setBorderColor(kit::Color::fromARGB(0xFFE6C5AA));
  auto warning = std::make_unique<kit::ImageView>(kit::Image::named("report_support_clue_warning"));
  warning->setFrame({5, 10, 17, 13});
  box->addSubview(std::move(warning));
  auto notice = std::make_unique<kit::Label>(kit::Rect{5, 10, boxWidth - 10, textHeight});
  notice->setText(kNotice);
  notice->setFont(noticeFont);
  notice->setTextColor(kit::Color::fromARGB(0xFFD49F8F));
  notice->setNumberOfLines(0);
  notice->setLineBreakMode(kit::LineBreakMode::kWordWrap);
  box->addSubview(std::move(notice));
  const double formTop = box->frame().maxY() + 15;
  scrollView_->addSubview(std::move(box));

  auto panel = std::make_unique<kit::View>(kit::Rect{0, formTop, W, std::max(H - formTop, 2 * R + kDescHeight + 2)});
  panel->setBackgroundColor(kit::Color::fromARGB(kPanelGrey));
  panel->setName("formPanel");
  kit::View& form = *scrollView_->addSubview(std::move(panel));
  userNameTextField_ = addField(form, {10, 0, W - 20, R}, "您的真实姓名（必填）", inputFont);
  userNameTextField_->setName("userNameTextField");
  addLine(form, R);
  phoneTextField_ = addField(form, {10, R + 1, W - 20, R}, "输入手机号", inputFont);
  phoneTextField_->setName("phoneTextField");
  phoneTextField_->setKeyboardType(kit::KeyboardType::kDecimalPad);
  phoneTextField_->setReturnKeyType(kit::ReturnKeyType::kDone);
  // A mobile number: eleven digits and nothing else, and the field says so when it refuses.
  phoneTextField_->shouldChangeCharacters = [](kit::TextField& field, kit::TextRange range, const std::string& text) {
    if (text == "\n") return false;
    const bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const size_t length = kit::utf16Length(field.text());
    if (digits && length - std::min(range.length, length) + text.size() <= kPhoneLength) return true;
    PXFastServiceAlertView::show(digits ? kPhoneTooLong : kPhoneDigitsOnly);
    return false;
  };
  addLine(form, 2 * R + 1);

  auto desc = std::make_unique<kit::TextView>(kit::Rect{5, 2 * R + 2, W - 10, kDescHeight});
  desc->setBackgroundColor(kit::Color::clear());
  desc->setFont(inputFont);
  desc->setTextColor(kit::Color::fromARGB(kInputColor));
  desc->setKeyboardAppearance(kit::KeyboardAppearance::kDark);
  desc->setText(kPresetText);
  desc->setName("descTextView");
  descTextView_ = form.addSubview(std::move(desc));
  auto placeholder = std::make_unique<kit::Label>(kit::Rect{10, 2 * R + 10, W - 20, 20});
  placeholder->setText("您发现了什么");
  placeholder->setFont(inputFont);
  placeholder->setTextColor(kit::Color::fromARGB(kPlaceholderColor));
  placeholder->setHidden(true);
  descPlaceHolderLabel_ = form.addSubview(std::move(placeholder));

  // Safe: the inputs belong to this screen's view tree.
  for (kit::TextField* field : {userNameTextField_, phoneTextField_}) {
    field->didBeginEditing = [this](kit::TextField& editing) {
      changeScrollViewContentOffset();
      // Readiness follows each change while the field is edited.
      textChangeObservation_ = kit::NotificationCenter::defaultCenter().addObserver(
          kit::TextField::kTextDidChangeNotification, [this, &editing](const kit::Notification& n) {
            if (n.object == editing.notificationObject()) textFieldDidChange();
          });
    };
    field->didEndEditing = [this](kit::TextField& edited) {
      textChangeObservation_.reset();
      // "提交" stays grey while the number is not a mobile number: say why.
      if (&edited == phoneTextField_ && !checkingNameAndPhone_ && !edited.text().empty() &&
          !PXUser::isValidPhone(edited.text())) {
        PXFastServiceAlertView::show(kPhoneInvalid);
      }
    };
    field->shouldReturn = [](kit::TextField& f) {
      f.resignFirstResponder();
      return false;
    };
  }
  descTextView_->didBeginEditing = [this](kit::TextView&) { changeScrollViewContentOffset(); };
  descTextView_->shouldChangeText = [](kit::TextView&, kit::TextRange, const std::string& text) { return text != "\n"; };
  descTextView_->didChange = [this](kit::TextView& textView) { descPlaceHolderLabel_->setHidden(!textView.text().empty()); };

  // The picture row, hidden until photographs are chosen.
  const bool narrow = W <= 320;
  const double slot = narrow ? 60 : 70;
  const double gap = narrow ? 16 : 19;
  auto row = std::make_unique<kit::View>(kit::Rect{0, formTop + 2 * R + 2 + kDescHeight + 10, W, slot});
  row->setBackgroundColor(kit::Color::fromARGB(kPanelGrey));
  row->setHidden(true);
  row->setName("pictureView");
  pictureView_ = scrollView_->addSubview(std::move(row));
  for (int i = 0; i < 4; ++i) {
    auto button = std::make_unique<kit::Button>(kit::Rect{(i + 1) * gap + i * slot, 0, slot, slot});
    button->setTag(kPictureTagBase + i);
    button->setName("picture" + std::to_string(i + 1) + "Button");
    // Safe: the button belongs to this screen's view tree.
    button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control& sender) { pictureButtonClicked(sender.tag()); });
    pictureButtons_[i] = pictureView_->addSubview(std::move(button));
  }

  // The place bar at the bottom of the content.
  auto bar = std::make_unique<kit::View>(kit::Rect{0, H - R, W, R});
  bar->setBackgroundColor(kit::Color::fromARGB(kPanelGrey));
  bar->setAutoresizingMask(kit::kFlexibleTopMargin);
  bar->setName("locationView");
  addLine(*bar, 0);
  const kit::Font placeFont = kit::Font::system(large ? 16 : 14);
  const double labelWidth = sizeWithFontAlt(kPlacePrompt, placeFont, {0, 20}).width;
  auto place = std::make_unique<kit::Button>(kit::Rect{10, (R - 26) / 2, labelWidth + 25, 26});
  place->setBackgroundImage(kit::Image::named("report_support_clue_location_bg").resizable({10, 13, 10, 13}),
                            kit::ControlState::kNormal);
  place->setName("locationButton");
  // Safe: the button belongs to this screen's view tree.
  place->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { locationButtonClicked(); });
  auto pin = std::make_unique<kit::ImageView>(kit::Image::named("report_support_clue_location_normal"));
  pin->setFrame({7, 6.5, 11, 13});
  locationImageView_ = place->addSubview(std::move(pin));
  auto label = std::make_unique<kit::Label>(kit::Rect{20, 3, labelWidth, 20});
  label->setText(kPlacePrompt);
  label->setFont(placeFont);
  label->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  locationLabel_ = place->addSubview(std::move(label));
  locationButton_ = bar->addSubview(std::move(place));
  auto camera = std::make_unique<kit::Button>(kit::Rect{W - 45, 0, 45, R});
  camera->setImage(kit::Image::named("report_support_clue_photo_normal"), kit::ControlState::kNormal);
  camera->setName("photoButton");
  // Safe: the button belongs to this screen's view tree.
  camera->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { photoButtonClicked(); });
  photoButton_ = bar->addSubview(std::move(camera));
  locationView_ = content.addSubview(std::move(bar));

  if (H < pictureRowBottom() + R) scrollView_->setContentSize({W, pictureRowBottom() + R});

  const std::string name = PXLiteStorage::sharedInstance().user_real_name().value_or("");
  if (!name.empty()) userNameTextField_->setText(name);
  const std::string phone = PXLiteStorage::sharedInstance().phone().value_or("");
  if (!phone.empty()) phoneTextField_->setText(phone);
  // Photographs chosen before a rebuild are still there and are still sent.
  if (!selectPhotosArray_.empty()) refreshPictureButtons();
  textFieldDidChange();
}

void PXReportSupportClueViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (userNameTextField_) userNameTextField_->becomeFirstResponder();
}

void PXReportSupportClueViewController::viewDidAppear(bool animated) {
  PXBaseViewController::viewDidAppear(animated);
  // A view that was not in its window yet when it was about to appear takes the focus now.
  if (userNameTextField_ && !userNameTextField_->isFirstResponder()) userNameTextField_->becomeFirstResponder();
  isEverShowTopView_ = true;
}

void PXReportSupportClueViewController::handleMemoryWarning() {
  textChangeObservation_.reset();
  for (kit::View* view : {static_cast<kit::View*>(scrollView_), locationView_}) {
    if (view && view->superview()) view->removeFromSuperview();
  }
  scrollView_ = nullptr;
  userNameTextField_ = phoneTextField_ = nullptr;
  descTextView_ = nullptr;
  descPlaceHolderLabel_ = nullptr;
  pictureView_ = nullptr;
  std::fill(std::begin(pictureButtons_), std::end(pictureButtons_), nullptr);
  locationView_ = nullptr;
  locationButton_ = nullptr;
  locationImageView_ = nullptr;
  locationLabel_ = nullptr;
  photoButton_ = nullptr;
}

void PXReportSupportClueViewController::textFieldDidChange() {
  if (!userNameTextField_) return;
  setSubmitEnabled(!qk_isBlank(userNameTextField_->text()) && PXUser::isValidPhone(phoneTextField_->text()));
}

void PXReportSupportClueViewController::setSubmitEnabled(bool enabled) {
  // The bar's wrapper passes its state on to the button inside.
  if (rightItemControl_) rightItemControl_->setEnabled(enabled);
}

double PXReportSupportClueViewController::pictureRowBottom() const { return pictureView_->frame().maxY(); }

// MARK: - Place and photographs

void PXReportSupportClueViewController::locationButtonClicked() {
  // The place the phone is at now: a place an earlier run or person saved
  // would point the police elsewhere.
  const std::optional<PXUserLocInfo> pos = PXMoveContext::sharedInstance().recentPosition();
  const std::string place = pos ? pos->city_name + pos->loc_name : std::string();
  if (qk_isBlank(place)) {
    // No position named yet: an empty tag would tell the police nothing.
    PXFastServiceAlertView::show(kNoPlaceText);
    return;
  }
  descTextView_->setText(descTextView_->text() + "#" + place + "#");
  descPlaceHolderLabel_->setHidden(true);
  locationLabel_->setText(place);
  const double width = sizeWithFontAlt(locationLabel_->text(), locationLabel_->font(), {0, 20}).width;
  kit::Rect label = locationLabel_->frame();
  locationLabel_->setFrame({label.x, label.y, width, 20});
  kit::Rect button = locationButton_->frame();
  locationButton_->setFrame({button.x, button.y, width + 35, button.height});
  locationImageView_->setImage(kit::Image::named("report_support_clue_location_highlight"));
  descTextView_->becomeFirstResponder();
}

void PXReportSupportClueViewController::photoButtonClicked() {
  kit::NavigationController* navigation = navigationController();
  if (!navigation) return;
  auto album = kit::ViewController::create<PXReportMyPhotosViewController>(selectPhotosArray_);
  album->delegate = weakFactory_.weakPtr();
  navigation->presentViewController(std::make_unique<PXNavigationController>(std::move(album)), /*animated=*/true);
}

void PXReportSupportClueViewController::didSelectAssets(const std::vector<std::shared_ptr<PXPhotoItem>>& items) {
  // A photo that could not be read would go with nothing: it is left out, and the person told.
  selectPhotosArray_.clear();
  bool unusable = false;
  for (const auto& item : items) {
    if (item && !item->defaultImage) {
      unusable = true;
      continue;
    }
    selectPhotosArray_.push_back(item);
  }
  if (isViewLoaded() && pictureView_) refreshPictureButtons();
  if (unusable) showAnswer(kPhotoUnusable);
}

void PXReportSupportClueViewController::refreshPictureButtons() {
  pictureView_->setHidden(false);
  // The bar keeps its place on the keyboard, or at the bottom of the content while none is shown: lifted to
  // the picture row it would stand mid-screen over an empty band wherever no on-screen keyboard comes up.
  kit::Rect bar = locationView_->frame();
  const double contentHeight = baseView()->frame().height;
  bar.y = (keyBoardOriginY_ != 0 ? keyBoardOriginY_ : contentHeight) - rowHeight_;
  locationView_->setFrame(bar);
  // The row can always be scrolled clear of the bar.
  const kit::Size size = scrollView_->contentSize();
  scrollView_->setContentSize({size.width, std::max(size.height, pictureRowBottom() + rowHeight_ + 10)});
  if (keyBoardOriginY_ != 0 && isEverShowTopView_) scrollPicturesAboveKeyboard();
  for (int i = 0; i < 4; ++i) {
    kit::Button* button = pictureButtons_[i];
    kit::Image thumbnail;
    if (i < static_cast<int>(selectPhotosArray_.size()) && selectPhotosArray_[i]) thumbnail = selectPhotosArray_[i]->thumbnail;
    button->setBackgroundImage(thumbnail, kit::ControlState::kNormal);
    button->setBackgroundImage(thumbnail, kit::ControlState::kHighlighted);
  }
}

void PXReportSupportClueViewController::pictureButtonClicked(int tag) {
  selectPictureButtonIndex_ = tag - kPictureTagBase;
  if (selectPictureButtonIndex_ < 0 || selectPictureButtonIndex_ >= static_cast<long long>(selectPhotosArray_.size())) return;
  auto sheet = std::make_unique<kit::ActionSheet>("", "取消", "删除照片", std::vector<std::string>{});
  const int cancel = sheet->cancelButtonIndex();
  auto self = weakFactory_.weakPtr();
  sheet->onDismiss = [self, cancel](int index) {
    if (!self || index == cancel) return;
    auto& photos = self->selectPhotosArray_;
    const long long slot = self->selectPictureButtonIndex_;
    if (slot >= 0 && slot < static_cast<long long>(photos.size())) photos.erase(photos.begin() + slot);
    if (self->pictureView_) self->refreshPictureButtons();
  };
  kit::SystemSheet::show(std::move(sheet));
}

// MARK: - Submitting

bool PXReportSupportClueViewController::checkNameAndPhone() {
  // The alert below says it; the phone field's own word on leaving it would repeat it.
  checkingNameAndPhone_ = true;
  userNameTextField_->resignFirstResponder();
  phoneTextField_->resignFirstResponder();
  checkingNameAndPhone_ = false;
  if (qk_isBlank(userNameTextField_->text())) {
    PXMaskAlertView::showWithTitle("", kNameEmpty, "确定");
    return false;
  }
  if (!PXUser::isValidPhone(phoneTextField_->text())) {
    PXMaskAlertView::showWithTitle("", kPhoneInvalid, "确定");
    return false;
  }
  return true;
}

void PXReportSupportClueViewController::greySubmitTapped() {
  // Grey while a clue is on its way or accepted: nothing to explain.
  if (!userNameTextField_ || modifySuccess_ || (request_ && request_->isInFlight())) return;
  checkNameAndPhone();
}

void PXReportSupportClueViewController::rightBarButtonItemPressed(kit::Control& /*sender*/) {
  if (!checkNameAndPhone()) return;
  if (qk_isBlank(descTextView_->text()) && selectPhotosArray_.empty()) {
    if (confirmSubmitAlertView_) confirmSubmitAlertView_->hide();
    auto alert = std::make_unique<PXMaskAlertView>("", "", kIncomplete, weakFactory_.weakPtr(), "取消",
                                                   std::vector<std::string>{"确定"});
    alert->tag = kSubmitAlertTag;
    confirmSubmitAlertView_ = PXMaskAlertView::show(std::move(alert));
    return;
  }
  submitCluesToServer();
}

void PXReportSupportClueViewController::submitCluesToServer() {
  // Every chosen photo goes with the clue: one that cannot be encoded is taken
  // off the form and the person told, and nothing is sent until they press again.
  kit::Value::Array files;
  const size_t chosen = selectPhotosArray_.size();
  std::erase_if(selectPhotosArray_, [&](const std::shared_ptr<PXPhotoItem>& photo) {
    if (!photo) return true;
    std::vector<uint8_t> data = PXImageUploadData::encode(photo->defaultImage);
    if (data.empty()) return true;
    files.emplace_back(kit::Value(std::move(data)));
    return false;
  });
  if (selectPhotosArray_.size() != chosen) {
    if (pictureView_) refreshPictureButtons();
    showAnswer(kPhotoUnusable);
    return;
  }
  PXLiteStorage::sharedInstance().setUser_real_name(userNameTextField_->text());
  setSubmitEnabled(false);
  showProgressHud(std::string(kSending));
  PXParams params{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()},
                  {"real_name", userNameTextField_->text()},
                  {"phone_number", phoneTextField_->text()},
                  {"text", descTextView_->text()}};
  // An earlier submission still under way finishes unheard: its answer would find its overlay gone.
  if (request_) {
    request_->setDelegate({});
    PXRequestKeeper::keep(std::move(request_));
  }
  request_ = PXGenericRequest::create(reportPath(dataModel_.item_id), params);
  request_->setDelegate(weakFactory_.weakPtr());
  if (selectPhotosArray_.empty()) {
    request_->doPost();
    return;
  }
  request_->doUploadMultiFiles(std::move(files), "img");
}

void PXReportSupportClueViewController::requestOnSuccess(PXGenericRequest& /*request*/, const PXResult& /*result*/) {
  modifySuccess_ = true;
  showAnswer(kSent);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kSubmitCluesSuccess,
                                                kit::Value{{"item_id", dataModel_.item_id}});
}

void PXReportSupportClueViewController::requestOnError(PXGenericRequest& /*request*/, int /*err_no*/,
                                                       const std::string& msg) {
  setSubmitEnabled(true);
  modifySuccess_ = false;
  showAnswer(msg);
}

void PXReportSupportClueViewController::showAnswer(const std::string& text) {
  if (!baseView()) return;
  showProgressHud(text);
  PXProgressOverlay* hud = progressHuds();
  hud->setMode(PXProgressOverlay::Mode::kText);
  hud->setLabelText(text);
  // Safe: the overlay belongs to this screen's view tree and its hook is cleared with the screen.
  hud->onWasHidden = [this](PXProgressOverlay&) { hudWasHidden(); };
  hideProgressHud(kHudSeconds);
}

void PXReportSupportClueViewController::hudWasHidden() {
  if (PXProgressOverlay* hud = progressHuds()) {
    hud->onWasHidden = nullptr;
    hud->setMode(PXProgressOverlay::Mode::kIndeterminate);
  }
  if (!modifySuccess_) return;
  kit::NavigationController* navigation = navigationController();
  // Only while this form is on top: the user may have left it already.
  if (navigation && navigation->topViewController() == this) navigation->popViewController(/*animated=*/true);
}

// MARK: - Leaving

bool PXReportSupportClueViewController::isTouched() const {
  if (!userNameTextField_) return !selectPhotosArray_.empty();
  const std::string& desc = descTextView_->text();
  const std::string& phone = phoneTextField_->text();
  return !qk_isBlank(userNameTextField_->text()) || (!desc.empty() && desc != kPresetText) ||
         (!phone.empty() && phone != PXLiteStorage::sharedInstance().phone().value_or("")) ||
         locationLabel_->text() != kPlacePrompt || !selectPhotosArray_.empty();
}

void PXReportSupportClueViewController::backBarButtonItemPressed(kit::Control& sender) {
  if (!isTouched()) {
    PXBaseViewController::backBarButtonItemPressed(sender);
    return;
  }
  if (viewBackAlertView_) viewBackAlertView_->hide();
  auto alert = std::make_unique<PXMaskAlertView>("", "", kLeaveQuestion, weakFactory_.weakPtr(), "确定",
                                                 std::vector<std::string>{"取消"});
  alert->tag = kBackAlertTag;
  viewBackAlertView_ = PXMaskAlertView::show(std::move(alert));
}

void PXReportSupportClueViewController::maskAlertViewClickedButtonAtIndex(PXMaskAlertView& alert, long index) {
  if (alert.tag == kBackAlertTag && index == 0) {
    if (kit::NavigationController* navigation = navigationController()) navigation->popViewController(/*animated=*/true);
  } else if (alert.tag == kSubmitAlertTag && index == 1) {
    submitCluesToServer();
  }
}

// MARK: - Keyboard

void PXReportSupportClueViewController::keyboardWillShow(const kit::Notification& notification) {
  if (!isViewLoaded() || !scrollView_) return;
  const kit::Rect keyboard = kit::Keyboard::frameFromUserInfo(notification.userInfo);
  keyBoardOriginY_ = kit::Screen::main().bounds().height - 64 - keyboard.height;
  if (isEverShowTopView_) scrollPicturesAboveKeyboard();
  moveLocationView(keyBoardOriginY_ - rowHeight_, notification);
  scrollView_->setContentSize({scrollView_->frame().width, rowHeight_ + keyboard.height + pictureRowBottom() + 10});
}

void PXReportSupportClueViewController::changeScrollViewContentOffset() {
  // The focus the form takes as it opens announces the keyboard before editing begins; like
  // the keyboard's own notice, it leaves the notice and the name row in view.
  if (keyBoardOriginY_ != 0 && isEverShowTopView_) scrollPicturesAboveKeyboard();
}

void PXReportSupportClueViewController::scrollPicturesAboveKeyboard() {
  const double bottom = pictureRowBottom() + scrollView_->frame().y;
  if (bottom <= keyBoardOriginY_ - rowHeight_) return;
  const double target = bottom - keyBoardOriginY_ + rowHeight_ + 10;
  kit::View::animate(kScrollSeconds, [this, target] { scrollView_->setContentOffset({0, target}); });
}

void PXReportSupportClueViewController::keyboardWillHide(const kit::Notification& notification) {
  if (!isViewLoaded() || !scrollView_) return;
  if (scrollView_->contentOffset().y > 0) {
    kit::View::animate(kScrollSeconds, [this] { scrollView_->setContentOffset({0, 0}); });
  }
  const double H = baseView()->frame().height;
  moveLocationView(H - rowHeight_, notification);
  keyBoardOriginY_ = 0;
  const double bottom = pictureRowBottom();
  scrollView_->setContentSize({scrollView_->frame().width, bottom > scrollView_->frame().height ? bottom + 10 : H});
}

void PXReportSupportClueViewController::moveLocationView(double top, const kit::Notification& notification) {
  kit::View* bar = locationView_;
  const kit::Rect frame = bar->frame();
  kit::View::animate(
      keyboardDuration(notification), [bar, frame, top] { bar->setFrame({frame.x, top, frame.width, frame.height}); },
      // The keyboard's own curve (7) has no public name; it eases in and out.
      {}, kit::AnimationOptions{.curve = kit::AnimationOptions::Curve::kEaseInOut});
}
