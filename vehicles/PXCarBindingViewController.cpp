#include "vehicles/PXCarBindingViewController.h"

#include <utility>

#include "core/kit/PXColor.h"
#include "core/move/PXMoveContext.h"
#include "core/net/PXRequestKeeper.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "kit/gui/TextInput.h"
#include "kit/gui/Window.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "core/kit/PXDictionaryText.h"
#include "ui/base/PXNavigationController.h"
#include "ui/province/PXSelectProvinceViewController.h"
#include "vehicles/PXCarBindingEmbed.h"
#include "vehicles/PXCarBindingListViewController.h"
#include "vehicles/PXGreenButton.h"
#include "vehicles/PXLatinCase.h"
#include "vehicles/PXMyCarPaths.h"

namespace {

constexpr uint32_t kCaptionColor = 0xFF5C5C5E;
constexpr uint32_t kDisabledColor = 0xFFA1A1A1;
constexpr double kBoxHeight = 50;
constexpr char kStatePath[] = "v2/car/myattest";
constexpr int kRefusedStatus = 2;

kit::Font light(double size) { return kit::Font::named("STHeitiSC-Light", size); }

size_t firstCharacterLength(const std::string& text) {
  if (text.empty()) return 0;
  return std::min(text.size(), kit::utf8CharacterLength(static_cast<unsigned char>(text[0])));
}

}  // namespace

PXCarBindingViewController::PXCarBindingViewController() = default;

PXCarBindingViewController::~PXCarBindingViewController() {
  // The base tears the view down after this class is gone: the fields must not call back then.
  for (kit::TextField* field : {carNumberTextField_, engineNumberTextField_}) {
    if (field) field->clearCallbacks();
  }
  removeOverlays();
  // Leaving does not take back a binding or an owner change; their answers
  // reach this form only through its weak delegate.
  PXRequestKeeper::keep(std::move(bindingRequest_));
  PXRequestKeeper::keep(std::move(modifyOwnerRequest_));
}

void PXCarBindingViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setBackgroundColor(PXColor::colorWithHex(0xFFFAFAFA));
  if (keptForm_) {
    // Back after a memory warning: the same form, with what was typed into it.
    baseView()->setHidden(true);
    keptForm_->setFrame(baseView()->frame());
    view()->addSubview(std::move(keptForm_));
    return;
  }
  initUI();
}

void PXCarBindingViewController::handleMemoryWarning() {
  // The view goes with everything in it; the form is small and holds what
  // the user typed, so it is kept aside for the next load (its fields and
  // buttons stay the ones this screen points to).
  if (form_ && form_->superview()) keptForm_ = form_->removeFromSuperview();
}

kit::TextField* PXCarBindingViewController::addField(kit::View* box, const char* caption,
                                                     const char* placeholder) {
  auto label = std::make_unique<kit::Label>(kit::Rect{15, 0, 90, kBoxHeight});
  label->setText(caption);
  label->setFont(light(16));
  label->setTextColor(PXColor::colorWithHex(kCaptionColor));
  box->addSubview(std::move(label));
  // Small screens give the fields more room.
  const double h = kit::Screen::main().bounds().height;
  const double x = (h == 480 || h == 568) ? 110 : 125;
  auto field =
      std::make_unique<kit::TextField>(kit::Rect{x, 0, box->bounds().width - x - 40, kBoxHeight});
  field->setFont(kit::Font::system(16));
  field->setTextColor(PXColor::colorWithHex(kCaptionColor));
  field->setPlaceholder(placeholder);
  field->setKeyboardType(kit::KeyboardType::kASCIICapable);
  field->setAutocapitalizationType(kit::AutocapitalizationType::kAllCharacters);
  // Safe: the field belongs to this screen's view tree.
  field->shouldChangeCharacters = [this](kit::TextField& f, kit::TextRange range,
                                         const std::string& text) {
    return shouldChangeCharacters(f, range, text);
  };
  return box->addSubview(std::move(field));
}

kit::Button* PXCarBindingViewController::addTipButton(kit::View* box) {
  auto button =
      std::make_unique<kit::Button>(kit::Rect{box->bounds().width - 40, 0, 40, kBoxHeight});
  button->setImage(kit::Image::named("idReco_add_image_tips"), kit::ControlState::kNormal);
  return box->addSubview(std::move(button));
}

void PXCarBindingViewController::initUI() {
  baseView()->setHidden(true);
  kit::View* content = view();
  // The form lies in the view itself; the base view only carries the overlay.
  auto form = std::make_unique<kit::View>(baseView()->frame());
  form->setName("form");
  kit::View* formView = content->addSubview(std::move(form));
  form_ = formView;

  auto boxOn = [&](double y) {
    auto box =
        std::make_unique<kit::View>(kit::Rect{15, y, formView->bounds().width - 30, kBoxHeight});
    box->setBackgroundColor(kit::Color::white());
    box->layer()->setBorderWidth(0.5);
    box->layer()->setBorderColor(PXColor::colorWithHex(0xFFD4D4D4));
    return formView->addSubview(std::move(box));
  };
  kit::View* plateBox = boxOn(15);
  kit::TextField* plate = addField(plateBox, "车牌号码", "输入车牌号");
  // The prefix stands clear of the caption, with a chevron that says it opens
  // a choice; the plate field follows it.
  constexpr double kProvinceX = 84;
  constexpr double kProvinceWidth = 36;
  auto province = std::make_unique<kit::Button>(kit::Rect{kProvinceX, 0, kProvinceWidth, kBoxHeight});
  province->setTitle(kDefaultProvince, kit::ControlState::kNormal);
  province->setTitleColor(PXColor::colorWithHex(0xFF5897D5), kit::ControlState::kNormal);
  province->setTitleEdgeInsets({0, 0, 0, 12});
  province->setName("provinceSelectButton");
  auto chevron = std::make_unique<kit::ImageView>(kit::Image::named("report_filter_arrow_down"));
  chevron->setFrame({kProvinceWidth - 11, (kBoxHeight - 4) / 2, 7, 4});
  chevron->setName("provinceChevron");
  province->addSubview(std::move(chevron));
  provinceSelectButton_ = plateBox->addSubview(std::move(province));
  const double plateX = kProvinceX + kProvinceWidth + 6;
  plate->setFrame({plateX, 0, plateBox->bounds().width - plateX - 10, kBoxHeight});
  carNumberTextField_ = plate;
  carNumberTextField_->setName("carNumberTextField");

  kit::View* engineBox = boxOn(15 + kBoxHeight + 15);
  engineNumberTextField_ = addField(engineBox, "发动机号", "输入发动机号");
  engineNumberTextField_->setName("engineNumberTextField");
  engineTipButton_ = addTipButton(engineBox);
  engineTipButton_->setName("engineTipButton");

  kit::View* ownerBox = boxOn(15 + 2 * (kBoxHeight + 15));
  auto ownerLabel = std::make_unique<kit::Label>(kit::Rect{15, 0, 90, kBoxHeight});
  ownerLabel->setText("我是车主");
  ownerLabel->setFont(light(16));
  ownerLabel->setTextColor(PXColor::colorWithHex(kCaptionColor));
  ownerBox->addSubview(std::move(ownerLabel));
  auto owner = std::make_unique<kit::Switch>();
  owner->setFrame({ownerBox->bounds().width - 100, 10, 51, 31});
  owner->setName("myCarSwitch");
  myCarSwitch_ = ownerBox->addSubview(std::move(owner));
  ownerTipButton_ = addTipButton(ownerBox);
  ownerTipButton_->setName("ownerTipButton");

  std::unique_ptr<kit::Button> bind = PXMakeGreenButton(
      {15, 15 + 3 * (kBoxHeight + 15) + 10, formView->bounds().width - 30, 40}, "绑定");
  bind->setTitleColor(PXColor::colorWithHex(0x66FFFFFF), kit::ControlState::kHighlighted);
  // Pressed, only the title dims: the green stays.
  bind->setBackgroundImage(bind->backgroundImageForState(kit::ControlState::kNormal),
                           kit::ControlState::kHighlighted);
  bind->setName("bindButton");
  bindButton_ = formView->addSubview(std::move(bind));

  // Safe: the buttons belong to this screen's view tree.
  provinceSelectButton_->addAction(kit::ControlEvent::kTouchUpInside,
                                   [this](kit::Control&) { provinceSelectButtonClicked(); });
  engineTipButton_->addAction(kit::ControlEvent::kTouchUpInside,
                              [this](kit::Control&) { engineTipButtonClicked(); });
  ownerTipButton_->addAction(kit::ControlEvent::kTouchUpInside,
                             [this](kit::Control&) { myCarTipButtonClicked(); });
  bindButton_->addAction(kit::ControlEvent::kTouchUpInside,
                         [this](kit::Control&) { bottomButtonClicked(); });
}

void PXCarBindingViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (!modifyMode_) return;
  const kit::Color grey = PXColor::colorWithHex(kDisabledColor);
  provinceSelectButton_->setEnabled(false);
  provinceSelectButton_->setTitleColor(grey, kit::ControlState::kNormal);
  provinceSelectButton_->setTitleColor(grey, kit::ControlState::kDisabled);
  for (kit::TextField* field : {carNumberTextField_, engineNumberTextField_}) {
    field->setEnabled(false);
    field->setTextColor(grey);
  }
  bindButton_->setTitle("修改", kit::ControlState::kNormal);
  std::shared_ptr<kit::Value> car = carInfo_.lock();
  if (!car) return;
  myCarSwitch_->setOn(PXDictionaryInteger(*car, "is_owner").value_or(0) != 0);
  const std::string plate = (*car)["car_no"].stringValue();
  const size_t prefix = firstCharacterLength(plate);
  // The prefix button shows the car's own prefix, so the form shows the car's whole plate.
  if (prefix > 0)
    provinceSelectButton_->setTitle(plate.substr(0, prefix), kit::ControlState::kNormal);
  carNumberTextField_->setText(plate.substr(prefix));
  engineNumberTextField_->setText((*car)["engine_no"].stringValue());
}

bool PXCarBindingViewController::shouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                                        const std::string& replacement) {
  // The limits look at the length before the change: a paste into a shorter field goes in whole.
  const size_t limit = &field == carNumberTextField_ ? kPlateLength : kEngineLength;
  if (kit::utf16Length(field.text()) >= limit && !replacement.empty()) return false;
  if (replacement == " ") return false;
  if (PXHasLowerCaseLatin(replacement)) {
    field.setText(PXReplacingUpperCasedLatin(field.text(), range, replacement));
    return false;
  }
  return true;
}

void PXCarBindingViewController::endEditing() {
  for (kit::TextField* field : {carNumberTextField_, engineNumberTextField_}) {
    if (field) field->resignFirstResponder();
  }
}

void PXCarBindingViewController::touchesBegan(const kit::Touch& /*touch*/) { endEditing(); }

void PXCarBindingViewController::provinceSelectButtonClicked() {
  endEditing();
  auto picker = kit::ViewController::create<PXSelectProvinceViewController>();
  picker->setSelectProvince(
      provinceSelectButton_->titleForState(kit::ControlState::kNormal).value_or(""));
  picker->delegate = weakFactory_.weakPtr();
  picker->setIsFromDissMiss(true);
  kit::ViewController* presenter =
      navigationController() ? static_cast<kit::ViewController*>(navigationController()) : this;
  presenter->presentViewController(
      kit::ViewController::create<PXNavigationController>(std::move(picker)), true);
}

void PXCarBindingViewController::didSelectSimpleProvince(const std::string& simple) {
  if (provinceSelectButton_) provinceSelectButton_->setTitle(simple, kit::ControlState::kNormal);
}

void PXCarBindingViewController::showTips(kit::WeakPtr<PXTipsCardView>& card, kit::Button* button,
                                          const char* title, kit::Size size,
                                          PXTipsCardView::GenieEdge edge) {
  kit::View* host = navigationController() ? navigationController()->view() : view();
  if (!card) {
    card =
        host->addSubview(std::make_unique<PXTipsCardView>(host->bounds(), title, size))->weakPtr();
    card->setGenieEdge(edge);
  }
  card->showFromRect(button->convertRectToView(button->bounds(), card.get()));
}

void PXCarBindingViewController::engineTipButtonClicked() {
  const bool made = !engineTips_;
  showTips(engineTips_, engineTipButton_, "证件示意图", {272, 228},
           PXTipsCardView::GenieEdge::kLeft);
  if (made) engineTips_->setPicture("move_car_engineNumber_tips", {21, 44, 230, 162});
}

void PXCarBindingViewController::myCarTipButtonClicked() {
  const bool made = !ownerTips_;
  showTips(ownerTips_, ownerTipButton_, "开启我是车主的作用是？", {272, 160},
           PXTipsCardView::GenieEdge::kRight);
  if (!made) return;
  kit::Label* title = ownerTips_->titleLabel();
  title->setFrame({0, 35, 272, 25});
  title->setFont(light(18));
  title->setTextColor(PXColor::colorWithHex(0xFF222222));
  auto text = std::make_unique<kit::Label>(kit::Rect{11, 40, 250, 120});
  text->setText(
      "开启后将确认您是车主本人，挪车时系统将优先呼叫您登录的手机号，信息不会泄漏给任何第三方。");
  text->setFont(kit::Font::system(15));
  text->setTextColor(PXColor::colorWithHex(0xFF5C5C5E));
  text->setTextAlignment(kit::TextAlign::kCenter);
  text->setNumberOfLines(0);
  ownerTips_->cardView()->addSubview(std::move(text));
}

void PXCarBindingViewController::removeOverlays() {
  if (PXTipsCardView* card = engineTips_.get()) card->removeFromSuperview();
  if (PXTipsCardView* card = ownerTips_.get()) card->removeFromSuperview();
}

void PXCarBindingViewController::bottomButtonClicked() {
  if (modifyMode_) {
    requestModifyOwner();
    return;
  }
  if (carNumberTextField_->text().empty() || engineNumberTextField_->text().empty()) {
    PXFastServiceAlertView::show(kIncompleteText);
    return;
  }
  endEditing();
  requestBinding();
}

void PXCarBindingViewController::requestBinding() {
  bindButton_->setEnabled(false);
  showProgressHudOverContent(kBindingText);
  PXParams params{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()}};
  params.set("carno",
             provinceSelectButton_->titleForState(kit::ControlState::kNormal).value_or("") +
                 PXUpperCasedLatin(carNumberTextField_->text()));
  params.set("engine_no", engineNumberTextField_->text());
  params.set("is_owner", myCarSwitch_->isOn() ? 1 : 0);
  // Replacing the request destroys the old one, which cancels it.
  bindingRequest_ = PXGenericRequest::create("v2/car/attest/apply", std::move(params),
                                             weakFactory_.weakPtr(), std::nullopt);
  bindingRequest_->doPost();
}

void PXCarBindingViewController::endWait() {
  hideProgressHudOverContent();
  if (bindButton_) bindButton_->setEnabled(true);
}

void PXCarBindingViewController::requestOnSuccess(PXGenericRequest& request,
                                                  const PXResult& result) {
  if (&request == bindingRequest_.get()) {
    const kit::Value& answer = result.value();
    sid_ = answer.isDictionary() ? answer["sid"].stringValue() : std::string();
    requestBindingState();
  } else if (&request == modifyOwnerRequest_.get()) {
    hideProgressHudOverContent();
    PXFastServiceAlertView::show(kModifiedText);
    if (std::shared_ptr<kit::Value> car = carInfo_.lock())
      car->set("is_owner", myCarSwitch_->isOn() ? 1 : 0);
    leaveTimer_.start(kit::seconds(kLeaveDelaySeconds), [this] { leaveAfterSuccess(); });
  }
}

void PXCarBindingViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                const std::string& msg) {
  if (&request != bindingRequest_.get() && &request != modifyOwnerRequest_.get()) return;
  endWait();
  PXFastServiceAlertView::show(msg);
}

void PXCarBindingViewController::requestBindingState() {
  if (PXBindResultCheck* old = stateCheck_.get()) old->cancel();
  // Without the binding's id there is no outcome to wait for.
  if (sid_.empty() || !bindingRequest_ || !bindingRequest_->identity()) {
    endWait();
    return;
  }
  stateCheck_ = PXBindResultCheck::start(
      kStatePath, PXParams{{"sid", sid_}}, std::nullopt, *bindingRequest_->identity(),
      [weak = weakFactory_.weakPtr()](const PXResult& result) {
        const kit::Value& answer = result.value();
        if (!answer.isDictionary()) {
          if (PXCarBindingViewController* self = weak.get()) self->endWait();
          return;
        }
        const int64_t status = PXDictionaryInteger(answer, "status").value_or(0);
        if (status < kRefusedStatus) {
          PXFastServiceAlertView::show(kBoundText);
          if (PXCarBindingViewController* self = weak.get()) self->bindingAccepted();
        } else {
          PXFastServiceAlertView::show(answer["remark"].stringValue());
          if (PXCarBindingViewController* self = weak.get()) self->endWait();
        }
      },
      [weak = weakFactory_.weakPtr()](int /*err_no*/, const std::string& msg) {
        if (PXCarBindingViewController* self = weak.get()) self->endWait();
        PXFastServiceAlertView::show(msg);
      });
  // Nor when the person who sent it is no longer the one signed in.
  if (!stateCheck_) endWait();
}

void PXCarBindingViewController::bindingAccepted() {
  hideProgressHudOverContent();
  // Safe: the timer is a member and stops with the form.
  leaveTimer_.start(kit::seconds(kLeaveDelaySeconds), [this] { leaveAfterSuccess(); });
}

void PXCarBindingViewController::leaveAfterSuccess() {
  // A form no longer shown (left, or covered by another screen) stays as it is.
  if (!isVisible()) return;
  if (!modifyMode_ && ifAddListView_) {
    if (addedList_) return;
    addedList_ =
        PXEmbedChildScreen(*this, kit::ViewController::create<PXCarBindingListViewController>());
    return;
  }
  kit::NavigationController* navigation = navigationController();
  // Only a form still on top leaves; another screen is never popped.
  if (navigation && navigation->topViewController() == this)
    navigation->popViewController(/*animated=*/true);
}

void PXCarBindingViewController::requestModifyOwner() {
  std::shared_ptr<kit::Value> car = carInfo_.lock();
  if (!car) return;
  bindButton_->setEnabled(false);
  showProgressHudOverContent(kModifyingText);
  const std::string path = PXMyCarPaths::owner((*car)["car_id"].stringValue(), myCarSwitch_->isOn());
  modifyOwnerRequest_ =
      PXGenericRequest::create(path, std::nullopt, weakFactory_.weakPtr(), std::nullopt);
  modifyOwnerRequest_->doPost();
}
