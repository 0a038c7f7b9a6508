#include "identity/PXIdentityResultViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/kit/KFExtension.h"
#include "core/kit/QKURL.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "identity/PXIdentityRecogViewController.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

constexpr uint32_t kTextColor = 0xFF5C5C5E;
constexpr double kBlockWidth = 255;
constexpr double kStampSize = 82;
constexpr double kStampClearMargin = 10;
constexpr double kNameGap = 2;
constexpr double kNameFontSize = 18;
constexpr double kNameFontSizeMin = 12;
constexpr int kNameLinesMax = 3;

std::string formatCounts(const char* format, int first, int second = 0) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, format, first, second);
  return buffer;
}

// A field of the lookup's answer as a line: numbers as their decimal text, texts trimmed.
std::string textOf(const kit::Value& value) {
  std::string text;
  if (!PXJSONType<std::string>::read(value, text)) return {};
  return trim(text);
}

kit::Label* addLabel(kit::View& parent, kit::Rect frame, kit::Font font, const std::string& text = "") {
  auto label = std::make_unique<kit::Label>(frame);
  label->setFont(std::move(font));
  label->setTextColor(kit::Color::fromARGB(kTextColor));
  label->setText(text);
  return parent.addSubview(std::move(label));
}

}  // namespace

PXIdentityResultViewController::PXIdentityResultViewController(std::optional<PXPushMessage> message)
    : messageData_(std::move(message)) {}

PXIdentityResultViewController::~PXIdentityResultViewController() = default;

void PXIdentityResultViewController::registerNotifications() {
  // Safe: observations end with the screen.
  observe(PXIdentityRecogViewController::kAuthSuccessNotification,
          [this](const kit::Notification&) { refreshView(); });
}

void PXIdentityResultViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  view()->setBackgroundColor(kit::Color::fromARGB(0xFFE8EDF2));
  baseView()->setBackgroundColor(kit::Color::fromARGB(0xFFE8EDF2));
  // After a memory warning the content comes back with the kept base view,
  // card and all: it is built once.
  if (!resultBGView_) buildView();
  setResultView();
  getInfo();
}

void PXIdentityResultViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXIdentityResultViewController::buildView() {
  kit::View& content = *baseView();
  const double W = content.frame().size().width;
  const double H = content.frame().size().height;
  const double cardHeight = std::ceil(W * 138 / 320);

  auto card = std::make_unique<kit::ImageView>(
      kit::Image::named("idReco_result_bg").resizable(kit::EdgeInsets{50, 50, 50, 50}));
  card->setFrame({15, 40, W - 30, cardHeight});
  kit::ImageView& resultView = *content.addSubview(std::move(card));
  auto avatar = std::make_unique<kit::ImageView>(kit::Image());
  avatar->setFrame({20, (cardHeight - 51) / 2, 59, 51});
  resultAvatarImageView_ = resultView.addSubview(std::move(avatar));
  const double textX = 95;
  const double textWidth = W - 30 - textX - 10;
  nameCaption_ =
      addLabel(resultView, {textX, cardHeight / 2 - 30, 50, 25}, kit::Font::named("STHeitiSC-Light", 14), "姓名");
  // The stamp hangs over the card's corner and the end of the name's line; the name stops at
  // the stamp's ring (its picture keeps a clear margin around the ring).
  const kit::Rect stampFrame{W - 12.5 - kStampSize, 30, kStampSize, kStampSize};
  const double ringLeftInCard = stampFrame.x + kStampClearMargin - 15;
  const double nameWidth = std::min(textWidth - 50, ringLeftInCard - kNameGap - (textX + 50));
  nameLabel_ = addLabel(resultView, {textX + 50, cardHeight / 2 - 30, nameWidth, 25},
                        kit::Font::named("STHeitiSC-Light", kNameFontSize));
  nameLabel_->setName("nameLabel");
  nameLineFrame_ = nameLabel_->frame();
  idNumberCaption_ =
      addLabel(resultView, {textX, cardHeight / 2 + 5, 50, 25}, kit::Font::named("STHeitiSC-Light", 14), "身份证");
  // In place of the two lines when the message names no check.
  noResultLabel_ = addLabel(resultView, {textX, 0, textWidth, cardHeight}, kit::Font::named("STHeitiSC-Light", 15),
                            kNoResult);
  noResultLabel_->setNumberOfLines(0);
  noResultLabel_->setName("noResultLabel");
  noResultLabel_->setHidden(true);
  idNumberLabel_ = addLabel(resultView, {textX + 50, cardHeight / 2 + 5, textWidth - 50, 25}, kit::Font::system(18));
  idNumberLabel_->setName("idNumberLabel");

  auto stamp = std::make_unique<kit::ImageView>(kit::Image());
  stamp->setFrame(stampFrame);
  resultImageView_ = content.addSubview(std::move(stamp));

  const double bgTop = 40 + cardHeight + 20;
  auto bg = std::make_unique<kit::View>(kit::Rect{0, bgTop, W, H - bgTop});
  bg->setBackgroundColor(kit::Color::white());
  resultBGView_ = content.addSubview(std::move(bg));
  auto line = std::make_unique<kit::View>(kit::Rect{0, 0, W, 1 / kit::Screen::main().scale()});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFDCDCDC));
  resultBGView_->addSubview(std::move(line));

  auto face = std::make_unique<kit::Button>(kit::Rect{(W - 71) / 2, 0, 71, 59});
  face->setUserInteractionEnabled(false);
  resultFaceImageView_ = resultBGView_->addSubview(std::move(face));
  auto text = std::make_unique<kit::Label>(kit::Rect{(W - kBlockWidth) / 2, 0, kBlockWidth, 0});
  text->setFont(kit::Font::system(14));
  text->setTextColor(kit::Color::fromARGB(0xFFA1A1A1));
  text->setTextAlignment(kit::TextAlign::kCenter);
  text->setNumberOfLines(0);
  text->setLineSpacing(4);
  text->setName("timeLeftLabel");
  timeLeftLabel_ = resultBGView_->addSubview(std::move(text));
  auto button = std::make_unique<kit::Button>(kit::Rect{(W - kBlockWidth) / 2, 0, kBlockWidth, 35});
  button->layer()->setCornerRadius(17.5);
  button->layer()->setBorderWidth(1);
  button->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 15));
  button->setName("verifyButton");
  button->setHidden(true);
  verifyButton_ = resultBGView_->addSubview(std::move(button));
  // Safe: the button belongs to this screen's view tree.
  verifyButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { verifyButtonClicked(); });
}

void PXIdentityResultViewController::setMessageData(const PXPushMessage& message) { messageData_ = message; }

void PXIdentityResultViewController::refreshView() {
  setResultView();
  getInfo();
}

void PXIdentityResultViewController::setResultView() {
  if (!messageData_) return;
  // A message that names no check has no result to show or to ask for: the
  // card says so rather than showing empty lines.
  const bool named = !PXLiteStorage::isEmptyText(messageData_->sid);
  if (noResultLabel_) {
    for (kit::View* line : {static_cast<kit::View*>(nameCaption_), static_cast<kit::View*>(nameLabel_),
                            static_cast<kit::View*>(idNumberCaption_), static_cast<kit::View*>(idNumberLabel_)}) {
      line->setHidden(!named);
    }
    noResultLabel_->setHidden(named);
  }
  // The lookup of an earlier message answers for that message only: whatever
  // this one shows, the old answer must not land on its card.
  request_.reset();
  if (!named) return;
  // Only a check the signed-in person applied for is read from the phone; a
  // result of anyone else's check is the server's to give them or refuse.
  std::optional<PXIdentityVerifyItem> record =
      PXMessageHandler::sharedInstance().queryVerifyRecordWithSid(messageData_->sid);
  if (record) {
    showResult(record->name, record->id_number, messageData_->status);
    return;
  }
  getSidCheckInfo();
}

void PXIdentityResultViewController::getSidCheckInfo() {
  request_.reset();
  // Without a sid there is nothing to ask for.
  if (!messageData_ || PXLiteStorage::isEmptyText(messageData_->sid)) return;
  // The sid is a query value: escaped, so that "&", "#" or a blank cannot change the request.
  request_ = PXGenericRequest::create("idcard/check/info?sid=" + qk_URLEncodedString(messageData_->sid));
  request_->onComplete = [weak = weakFactory_.weakPtr()](const PXResult& result, int errNo, const std::string&) {
    PXIdentityResultViewController* self = weak.get();
    if (!self || errNo != 0 || !result.value().isDictionary()) return;
    const kit::Value& data = result.value();
    self->showResult(textOf(data["name"]), textOf(data["idcard"]), PXJSONReadInteger(data["status"]).value_or(0));
  };
  request_->doGet();
}

void PXIdentityResultViewController::showResult(const std::string& name, const std::string& idNumber,
                                                int64_t status) {
  if (!nameLabel_) return;
  nameLabel_->setText(name);
  fitName();
  idNumberLabel_->setText(idNumber);
  // The whole number must show: on narrow screens its font steps down until it fits.
  const double width = idNumberLabel_->frame().width;
  for (double size = 18; size >= 12; size -= 1) {
    idNumberLabel_->setFont(kit::Font::system(size));
    if (idNumberLabel_->sizeThatFits({10000, idNumberLabel_->frame().height}).width <= width) break;
  }
  const bool match = status == 1;
  resultAvatarImageView_->setImage(
      kit::Image::named(match ? "idReco_result_avatar_correct" : "idReco_result_avatar_error"));
  resultStampName_ = match ? "idReco_result_correct" : "idReco_result_error";
  resultImageView_->setImage(kit::Image::named(resultStampName_));
}

void PXIdentityResultViewController::fitName() {
  // The whole name must show before the stamp's ring: its font steps down until it fits, and a
  // name too long even then wraps onto up to three lines, growing upwards from the line's bottom.
  nameLabel_->setNumberOfLines(1);
  nameLabel_->setLineBreakMode(kit::LineBreakMode::kTruncateTail);
  nameLabel_->setFrame(nameLineFrame_);
  const double width = nameLineFrame_.width;
  for (double size = kNameFontSize; size >= kNameFontSizeMin; size -= 1) {
    nameLabel_->setFont(kit::Font::named("STHeitiSC-Light", size));
    if (nameLabel_->sizeThatFits({10000, nameLineFrame_.height}).width <= width) return;
  }
  nameLabel_->setNumberOfLines(kNameLinesMax);
  nameLabel_->setLineBreakMode(kit::LineBreakMode::kWordWrap);
  const double height = std::max(nameLineFrame_.height, nameLabel_->sizeThatFits({width, 0}).height);
  nameLabel_->setFrame({nameLineFrame_.x, nameLineFrame_.maxY() - height, width, height});
}

void PXIdentityResultViewController::getInfo() {
  leftTimeRequest_.reset();
  leftTimeRequest_ =
      PXGenericRequest::create(PXIdentityItem::kStatusPath, PXRecordClass::of<PXIdentityItem>("PXIdentityItem"));
  // Safe: leftTimeRequest_ is a member; destroying it cancels the request.
  leftTimeRequest_->onSuccess = [this](const PXResult& result) {
    hideProgressHud(-1);
    if (const auto* item = result.recordAs<PXIdentityItem>()) {
      itemDataModel_ = *item;
      setTimeLeftView();
    }
  };
  leftTimeRequest_->onError = [this](int, const std::string& msg) { stateFailed(msg); };
  showProgressHud();
  leftTimeRequest_->doGet();
}

void PXIdentityResultViewController::stateFailed(const std::string& msg) {
  hideProgressHud(0);
  if (resultFaceImageView_) {
    resultFaceImageView_->setHidden(true);
    timeLeftLabel_->setHidden(true);
    verifyButton_->setHidden(true);
  }
  PXFastServiceAlertView::show(msg);
}

void PXIdentityResultViewController::setTimeLeftView() {
  if (!itemDataModel_ || !timeLeftLabel_) return;
  const PXIdentityItem& item = *itemDataModel_;
  std::string picture;
  std::string text;
  bool showButton = true;
  if (item.times != 0) {
    picture = "idReco_result_times_left";
    text = formatCounts("你还有%d次验证机会哦~", item.times);
    verifyButton_->setTitle(kContinue, kit::ControlState::kNormal);
    verifyButton_->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
    verifyButton_->setImage(kit::Image(), kit::ControlState::kNormal);
    verifyButton_->setImage(kit::Image(), kit::ControlState::kHighlighted);
    verifyButton_->setBackgroundColor(kit::Color::fromARGB(0xFF35C284));
    verifyButton_->layer()->setBorderColor(kit::Color::fromARGB(0xFF2BA871));
  } else if (item.status == -1 || item.status == 2) {
    picture = "idReco_result_need_auth";
    text = formatCounts("%d次试用机会用完了，\n实名认证后每天有%d次机会哦~", item.trialAllowance(),
                        item.dailyAllowance());
    verifyButton_->setTitle(kVerifySelf, kit::ControlState::kNormal);
    verifyButton_->setTitleColor(kit::Color::fromARGB(0xFF5897D5), kit::ControlState::kNormal);
    verifyButton_->setImage(kit::Image::named("idReco_result_medal"), kit::ControlState::kNormal);
    verifyButton_->setImage(kit::Image::named("idReco_result_medal"), kit::ControlState::kHighlighted);
    verifyButton_->setBackgroundColor(kit::Color::white());
    verifyButton_->layer()->setBorderColor(kit::Color::fromARGB(0xFFC6C6C6));
  } else {
    picture = "idReco_result_times_used";
    text = formatCounts("今天的%d次机会用完了，\n您只能明天再来了哦~", item.dailyAllowance());
    showButton = false;
  }
  resultFaceImageView_->setImage(kit::Image::named(picture), kit::ControlState::kNormal);
  resultFaceImageView_->setImage(kit::Image::named(picture), kit::ControlState::kHighlighted);
  timeLeftLabel_->setText(text);
  resultFaceImageView_->setHidden(false);
  timeLeftLabel_->setHidden(false);
  verifyButton_->setHidden(!showButton);

  // Picture, text and button as one block, centred 25 points above the middle of the white area.
  const double textHeight = std::ceil(timeLeftLabel_->sizeThatFits({kBlockWidth, 1e6}).height);
  const double blockHeight = 59 + 12 + textHeight + (showButton ? 15 + 35 : 0);
  const double areaHeight = resultBGView_->frame().size().height;
  double y = (areaHeight - blockHeight) / 2 - 25;
  kit::Rect face = resultFaceImageView_->frame();
  resultFaceImageView_->setFrame({face.origin().x, y, 71, 59});
  y += 59 + 12;
  kit::Rect textFrame = timeLeftLabel_->frame();
  timeLeftLabel_->setFrame({textFrame.origin().x, y, kBlockWidth, textHeight});
  y += textHeight + 15;
  kit::Rect buttonFrame = verifyButton_->frame();
  verifyButton_->setFrame({buttonFrame.origin().x, y, kBlockWidth, 35});
}

void PXIdentityResultViewController::verifyButtonClicked() {
  if (!itemDataModel_) return;
  const PXIdentityItem& item = *itemDataModel_;
  kit::NavigationController* navigation = navigationController();
  if (!navigation) return;
  if (item.times == 0 && (item.status == -1 || item.status == 2)) {
    kit::Dictionary options;
    options.set("dataModel", item.toDictionary());
    options.set("isFromResultView", true);
    std::unique_ptr<kit::ViewController> screen = PXViewControllerScreen::controllerOf(
        PXScreenRegistry::sharedInstance().create(PXMessageScreen::kMyIdentityRecognize, kit::Value(std::move(options))));
    if (screen) navigation->pushViewController(std::move(screen), /*animated=*/true);
  } else if (item.times > 0) {
    // The navigation controller is taken first: once popped, this screen has none.
    navigation->popViewController(/*animated=*/false);
    navigation->pushViewController(kit::ViewController::create<PXIdentityRecogViewController>(), /*animated=*/true);
  }
}
