#include "vehicles/PXDriveLicenseHistoryCell.h"

#include <memory>

#include "core/kit/PXColor.h"
#include "kit/gui/Screen.h"

namespace {

constexpr uint32_t kBorderColor = 0xFFD4D4D4;

void addCardBorder(kit::View* view) {
  view->layer()->setBorderWidth(0.5);
  view->layer()->setBorderColor(PXColor::colorWithHex(kBorderColor));
}

}  // namespace

PXDriveLicenseHistoryCell::PXDriveLicenseHistoryCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, "PXDriveLicenseHistoryCell") {
  const double w = kit::Screen::main().bounds().width;
  setFrame({0, 0, w, kHeight});
  setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  const double cardWidth = w - 30;

  auto card = std::make_unique<kit::View>(kit::Rect{15, 0, cardWidth, kHeight});
  card->setBackgroundColor(kit::Color::white());
  card->layer()->setCornerRadius(3);
  card->setClipsToBounds(true);
  addCardBorder(card.get());
  card->setName("cellRectView");
  cellRectView_ = contentView()->addSubview(std::move(card));

  auto bar = std::make_unique<kit::View>(kit::Rect{0, 0, cardWidth, 40});
  bar->setBackgroundColor(kit::Color::clear());
  addCardBorder(bar.get());
  titleRectView_ = cellRectView_->addSubview(std::move(bar));
  auto title = std::make_unique<kit::Label>(kit::Rect{15, 0, cardWidth - 30, 40});
  title->setFont(kit::Font::named("STHeitiSC-Light", 16));
  title->setTextColor(PXColor::colorWithHex(0xFF5C5C5E));
  titleLabel_ = titleRectView_->addSubview(std::move(title));

  const kit::Rect chart{(cardWidth - kChartSide) / 2, 52, kChartSide, kChartSide};
  chartImageView_ = cellRectView_->addSubview(std::make_unique<kit::ImageView>());
  chartImageView_->setFrame(chart);
  auto score = std::make_unique<kit::Label>(chart);
  score->setFont(kit::Font::system(34));
  score->setTextColor(PXColor::colorWithHex(0xFF7C7C7C));
  score->setTextAlignment(kit::TextAlign::kCenter);
  scoreLabel_ = cellRectView_->addSubview(std::move(score));

  auto time = std::make_unique<kit::Label>(kit::Rect{0, 176, cardWidth, 20});
  time->setFont(kit::Font::system(12));
  time->setTextColor(PXColor::colorWithHex(0xFFA1A1A1));
  time->setTextAlignment(kit::TextAlign::kCenter);
  timeLabel_ = cellRectView_->addSubview(std::move(time));
}

void PXDriveLicenseHistoryCell::setHighlighted(bool highlighted, bool animated) {
  kit::TableViewCell::setHighlighted(highlighted, animated);
  cellRectView_->setBackgroundColor(highlighted ? kit::Color::groupTableViewBackground() : kit::Color::white());
}
