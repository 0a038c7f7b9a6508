#include "reports/PXReportDetailViewController.h"

#include <algorithm>

#include "core/kit/KFExtension.h"
#include "core/kit/PXTextMeasure.h"
#include "core/kit/QKString.h"
#include "core/model/PXUser.h"
#include "core/net/PXRequestPath.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "reports/PXReportScreens.h"
#include "reports/PXReportSupportClueViewController.h"

namespace {

constexpr double kBarHeight = 50;
constexpr double kCardInset = 10;
constexpr double kCardTop = 15;
constexpr double kRowHeight = 25;
constexpr double kAvatarWidth = 110;
constexpr double kAvatarHeight = 137;
constexpr double kBadgeSize = 61;
// The description starts after its title on its first line.
constexpr char kDescriptionIndent[] = "                 ";
constexpr char kDescriptionTitle[] = "罪行描述：";
const kit::Color kTitleColor = kit::Color::fromARGB(0xFFA1A1A1);
const kit::Color kValueColor = kit::Color::fromARGB(0xFF5C5C5E);
const kit::Color kLineColor = kit::Color::fromARGB(0xFFE7D7C7);

double pixel() { return 1 / kit::Screen::main().scale(); }

// Writes `text` into `label` unless it is blank: an empty field keeps what the label shows.
void setIfPresent(kit::Label* label, const std::string& text) {
  if (!qk_isBlank(text)) label->setText(text);
}

// A label on the card: clear, one font and colour.
std::unique_ptr<kit::Label> makeLabel(const kit::Rect& frame, const kit::Font& font,
                                      kit::Color color,
                                      kit::TextAlign alignment = kit::TextAlign::kLeft) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  label->setBackgroundColor(kit::Color::clear());
  return label;
}

kit::AttributedString descriptionText(const std::string& text) {
  kit::AttributedString attributed(text, kit::Font::system(12), kValueColor);
  attributed.lineSpacing = 2;
  return attributed;
}

}  // namespace

PXReportDetailViewController::PXReportDetailViewController(std::shared_ptr<PXCriminalItem> data)
    : dataModel_(data ? std::move(data) : std::make_shared<PXCriminalItem>()) {}

PXReportDetailViewController::~PXReportDetailViewController() = default;

std::string PXReportDetailViewController::detailPath(const std::string& itemId) {
  // One path segment: an id holding "/", "?", "#", a blank or only dots must not name another path.
  return PXRequestPath::fill("warrant/%@", itemId);
}

std::string PXReportDetailViewController::levelImageName(std::optional<int64_t> rank) {
  switch (rank.value_or(0)) {
    case 1:
      return "report_pub_a";
    case 2:
      return "report_pub_b";
    case 3:
      return "report_pro_a";
    case 4:
      return "report_pro_b";
    default:
      return "";
  }
}

void PXReportDetailViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  buildPage();
  // First fill: what the given record holds.
  const PXCriminalItem& item = *dataModel_;
  showAvatar(item.avatar_url);
  setIfPresent(nameLabel_, item.item_name);
  if (item.award_number >= 1) showAward(item.award_number);
  if (!qk_isBlank(item.criminal_desc)) showDescription(item.criminal_desc);
  layoutCard(/*secondFill=*/false);
  getInfo();
}

void PXReportDetailViewController::buildPage() {
  baseView()->setBackgroundColor(kit::Color::white());
  const kit::Rect bounds = baseView()->bounds();

  auto scroll =
      std::make_unique<kit::ScrollView>(kit::Rect{0, 0, bounds.width, bounds.height - kBarHeight});
  scroll->setAutoresizingMask(kit::kFlexibleHeight);
  scroll->setBackgroundColor(kit::Color::clear());
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setAlwaysBounceVertical(true);
  scroll->setName("scrollView");
  scrollView_ = baseView()->addSubview(std::move(scroll));

  auto bar = std::make_unique<kit::View>(
      kit::Rect{0, bounds.height - kBarHeight, bounds.width, kBarHeight});
  bar->setAutoresizingMask(kit::kFlexibleTopMargin);
  bar->setBackgroundColor(kit::Color::white());
  bar->setName("supportClueView");
  auto line = std::make_unique<kit::View>(kit::Rect{0, 0, bounds.width, pixel()});
  line->setBackgroundColor(kit::Color::fromARGB(0xFFBCBCBC));
  bar->addSubview(std::move(line));
  auto button = std::make_unique<kit::Button>(
      kit::Rect{(bounds.width - 205) / 2, (kBarHeight - 35) / 2, 205, 35});
  const kit::EdgeInsets caps{15, 20, 15, 20};
  button->setBackgroundImage(kit::Image::named("invite_btn_green_low").resizable(caps),
                             kit::ControlState::kNormal);
  button->setBackgroundImage(kit::Image::named("invite_btn_green_low_selected").resizable(caps),
                             kit::ControlState::kHighlighted);
  button->setBackgroundImage(kit::Image::named("invite_btn_lightgreen_low").resizable(caps),
                             kit::ControlState::kDisabled);
  button->setTitle(kSupportClueTitle, kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->setName("supportClueButton");
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside,
                    [this](kit::Control&) { supportClueButtonClicked(); });
  supportClueButton_ = bar->addSubview(std::move(button));
  supportClueView_ = baseView()->addSubview(std::move(bar));

  buildCard();
}

void PXReportDetailViewController::addSeparator(double y) {
  auto line =
      std::make_unique<kit::View>(kit::Rect{0, y, backgroundColorView_->bounds().width, pixel()});
  line->setBackgroundColor(kLineColor);
  backgroundColorView_->addSubview(std::move(line));
}

kit::Label* PXReportDetailViewController::addRow(const std::string& title, double x, double y,
                                                 double valueEnd) {
  const kit::Font font = kit::Font::system(12);
  const double titleWidth = sizeWithFontAlt(title, font, {200, 20}).width;
  auto titleLabel = makeLabel({x, y, titleWidth, kRowHeight}, font, kTitleColor);
  titleLabel->setText(title);
  backgroundColorView_->addSubview(std::move(titleLabel));
  const double valueX = x + titleWidth;
  auto value =
      makeLabel({valueX, y, std::max(0.0, valueEnd - valueX), kRowHeight}, font, kValueColor);
  value->setNumberOfLines(1);
  return backgroundColorView_->addSubview(std::move(value));
}

void PXReportDetailViewController::buildCard() {
  const double W = baseView()->bounds().width;
  const double cardWidth = W - 2 * kCardInset;
  const double px = pixel();
  auto card = std::make_unique<kit::View>(kit::Rect{kCardInset, kCardTop, cardWidth, 0});
  card->setBackgroundColor(kit::Color::fromARGB(0xFFFFFEFB));
  card->layer()->setBorderWidth(px);
  card->layer()->setBorderColor(kLineColor);
  card->layer()->setCornerRadius(1);
  card->setClipsToBounds(true);
  card->setName("backgroundColorView");
  backgroundColorView_ = scrollView_->addSubview(std::move(card));
  kit::View* cardView = backgroundColorView_;

  auto paper = std::make_unique<kit::ImageView>(kit::Image::named("report_detail_paper"));
  paper->setFrame({px, px, cardWidth - 2 * px, 280});
  cardView->addSubview(std::move(paper));

  auto caseNumber = makeLabel({0, 0, cardWidth, kRowHeight}, kit::Font::system(12), kTitleColor,
                              kit::TextAlign::kCenter);
  caseNumber->setName("criminalIDLabel");
  criminalIDLabel_ = cardView->addSubview(std::move(caseNumber));
  double y = kRowHeight;
  addSeparator(y);
  y += px + 15;

  auto heading = std::make_unique<kit::ImageView>(kit::Image::named("report_detail_word"));
  heading->setFrame({(cardWidth - 88) / 2, y, 88, 29});
  cardView->addSubview(std::move(heading));
  y += 29 + 20;

  auto avatar = std::make_unique<kit::ImageView>(kit::Image::named(kAvatarPlaceholder));
  avatar->setFrame({(cardWidth - kAvatarWidth) / 2, y, kAvatarWidth, kAvatarHeight});
  avatar->setContentMode(kit::ContentMode::kScaleAspectFill);
  avatar->setClipsToBounds(true);
  avatar->layer()->setBorderWidth(px);
  avatar->layer()->setBorderColor(kit::Color::fromARGB(0xFFD9D9D9));
  avatar->setName("avatarImageView");
  avatarImageView_ = cardView->addSubview(std::move(avatar));
  const kit::Rect avatarFrame = avatarImageView_->frame();

  auto badge = std::make_unique<kit::ImageView>();
  badge->setFrame({avatarFrame.maxX() - 20, avatarFrame.maxY() - 52, kBadgeSize, kBadgeSize});
  badge->setTransform(kit::AffineTransform::rotation(kBadgeAngle));
  badge->setName("levelImageView");
  levelImageView_ = cardView->addSubview(std::move(badge));
  y = avatarFrame.maxY() + 10;

  auto name =
      makeLabel({0, y, cardWidth, 19}, kit::Font::system(19), kValueColor, kit::TextAlign::kCenter);
  name->setName("nameLabel");
  nameLabel_ = cardView->addSubview(std::move(name));
  y += 19 + 10;

  // Zero wide until a bounty is shown; its slot stays.
  auto award = makeLabel({cardWidth / 2, y, 0, kRowHeight}, kit::Font::system(18),
                         kit::Color::fromARGB(0xFFFE434C), kit::TextAlign::kCenter);
  award->layer()->setBorderWidth(1.5);
  award->layer()->setBorderColor(kit::Color::fromARGB(0xFFFFCCCE));
  award->setClipsToBounds(true);
  award->setName("awardLabel");
  awardLabel_ = cardView->addSubview(std::move(award));
  y += kRowHeight + 20;
  addSeparator(y);
  y += px;

  const double middle = cardWidth / 2;
  const double right = cardWidth - 10;
  // Five labelled rows, the first two with a second title in the card's right half.
  const struct {
    const char* title;
    kit::Label** value;
    const char* rightTitle;
    kit::Label** rightValue;
    double rightEnd;
  } kRows[] = {
      {"性别：", &genderLabel_, "出生日期：", &birthdayLabel_, cardWidth - 5},
      {"身高：", &heightLabel_, "出生地：", &birthPlaceLabel_, right},
      {"通缉日期：", &criminalDateLabel_, nullptr, nullptr, 0},
      {"体貌特征：", &bodyCharacterLabel_, nullptr, nullptr, 0},
      {"特殊标记：", &specialSymbolsLabel_, nullptr, nullptr, 0},
  };
  for (const auto& row : kRows) {
    *row.value = addRow(row.title, 10, y, row.rightTitle ? middle - 15 : right);
    if (row.rightTitle) *row.rightValue = addRow(row.rightTitle, middle - 10, y, row.rightEnd);
    y += kRowHeight;
    addSeparator(y);
    y += px;
  }
  y += 7;

  const kit::Font font = kit::Font::system(12);
  auto descTitle = makeLabel({10, y, sizeWithFontAlt(kDescriptionTitle, font, {200, 20}).width, 12},
                             font, kTitleColor);
  descTitle->setText(kDescriptionTitle);
  cardView->addSubview(std::move(descTitle));
  auto desc = makeLabel({10, y, W - 40, 12}, font, kValueColor);
  desc->setLineSpacing(2);
  desc->setNumberOfLines(0);
  desc->setVerticalAlignment(kit::VerticalAlignment::kTop);
  desc->setName("criminalDescLabel");
  criminalDescLabel_ = cardView->addSubview(std::move(desc));
}

void PXReportDetailViewController::showAvatar(const std::string& url) {
  const kit::Image placeholder = kit::Image::named(kAvatarPlaceholder);
  if (qk_isBlank(url)) {
    avatarImageView_->setImage(placeholder);
  } else {
    avatarImageView_->setImageWithURL(url, placeholder);
  }
}

void PXReportDetailViewController::showAward(int32_t award) {
  awardLabel_->setText("奖金 " + PXUser::formatNumber(award));
  const double width =
      sizeWithFontAlt(awardLabel_->text(), awardLabel_->font(), {200, 20}).width + 26;
  kit::Rect frame = awardLabel_->frame();
  frame.width = width;
  frame.x = (backgroundColorView_->bounds().width - width) / 2;
  awardLabel_->setFrame(frame);
}

void PXReportDetailViewController::showDescription(const std::string& description) {
  const std::string text = kDescriptionIndent + description;
  criminalDescLabel_->setText(text);
  const double width = baseView()->bounds().width - 40;
  kit::Rect frame = criminalDescLabel_->frame();
  frame.height = sizeWithConstrainedToSize(descriptionText(text), {width, 0}).height;
  criminalDescLabel_->setFrame(frame);
}

void PXReportDetailViewController::layoutCard(bool secondFill) {
  kit::Rect card = backgroundColorView_->frame();
  card.height = criminalDescLabel_->frame().maxY() + 10;
  backgroundColorView_->setFrame(card);
  const double W = baseView()->bounds().width;
  const double contentHeight = card.height + 25;
  if (secondFill || contentHeight > scrollView_->frame().height) {
    scrollView_->setContentSize({W, contentHeight});
  } else {
    scrollView_->setContentSize(baseView()->bounds().size());
  }
}

void PXReportDetailViewController::getInfo() {
  // Replacing the request destroys the old one, which cancels it silently.
  request_.reset();
  showProgressHud();
  request_ = PXGenericRequest::create(detailPath(dataModel_->item_id), std::nullopt,
                                      weakFactory_.weakPtr(), std::nullopt);
  request_->doGet();
}

void PXReportDetailViewController::requestOnSuccess(PXGenericRequest& request,
                                                    const PXResult& result) {
  if (&request != request_.get()) return;
  hideProgressHud(-1);
  const kit::Value& warrant = dictionaryValueForKey(result.value(), "warrant", kit::Value::null());
  if (!warrant.isDictionary()) return;
  std::optional<PXCriminalItem> item = PXJSONModel::fromValue<PXCriminalItem>(warrant);
  if (!item) return;
  dataModel_ = std::make_shared<PXCriminalItem>(std::move(*item));
  setViewWithData();
}

void PXReportDetailViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                                  const std::string& /*msg*/) {
  if (&request != request_.get()) return;
  // Silent: the page keeps its first fill.
  hideProgressHud(-1);
}

void PXReportDetailViewController::setViewWithData() {
  if (!dataModel_ || !isViewLoaded()) return;
  const PXCriminalItem& item = *dataModel_;
  if (!qk_isBlank(item.case_no)) criminalIDLabel_->setText("案件编号：" + item.case_no);
  if (!qk_isBlank(item.avatar_url)) showAvatar(item.avatar_url);
  setIfPresent(nameLabel_, item.item_name);
  if (item.award_number >= 1) showAward(item.award_number);
  setIfPresent(genderLabel_, item.gender);
  setIfPresent(birthdayLabel_, item.birthday);
  setIfPresent(heightLabel_, item.height);
  setIfPresent(birthPlaceLabel_, item.birth_place);
  setIfPresent(criminalDateLabel_, item.criminal_date);
  setIfPresent(bodyCharacterLabel_, item.body_character);
  setIfPresent(specialSymbolsLabel_, item.special_symbols);
  const std::string badge = levelImageName(item.rank);
  levelImageView_->setImage(badge.empty() ? kit::Image() : kit::Image::named(badge));
  levelImageView_->setHidden(badge.empty());
  if (!qk_isBlank(item.criminal_desc)) showDescription(item.criminal_desc);
  layoutCard(/*secondFill=*/true);
}

void PXReportDetailViewController::supportClueButtonClicked() {
  kit::NavigationController* navigation = navigationController();
  if (!navigation) return;
  navigation->pushViewController(kit::ViewController::create<PXReportSupportClueViewController>(*dataModel_),
                                 /*animated=*/true);
}
