#include "vehicles/PXVehicleDetailTableViewCell.h"

#include <memory>
#include <string>

#include "core/kit/PXColor.h"
#include "core/kit/PXTextMeasure.h"
#include "core/kit/Utility.h"
#include "kit/gui/Screen.h"
#include "vehicles/PXFigureRow.h"

namespace {

constexpr double kLineSpacing = 5;
constexpr uint32_t kGrey = 0xFFA1A1A1;
constexpr uint32_t kRed = 0xFFF17062;
constexpr uint32_t kBorder = 0xFFD4D4D4;

kit::Font addressFont() { return kit::Font::system(16); }
kit::Font ruleFont() { return kit::Font::system(14); }

// The height of a text wrapped at `width`, as the place and rule labels lay it out.
double fittedHeight(const std::string& text, const kit::Font& font, double width) {
  kit::AttributedString attributed(text, font);
  attributed.lineSpacing = kLineSpacing;
  return sizeWithConstrainedToSize(attributed, {width, 0}).height;
}

kit::Label* addWrappingLabel(kit::View* parent, const kit::Font& font, uint32_t color) {
  auto label = std::make_unique<kit::Label>();
  label->setFont(font);
  label->setTextColor(PXColor::colorWithHex(color));
  label->setNumberOfLines(0);
  label->setLineBreakMode(kit::LineBreakMode::kWordWrap);
  label->setLineSpacing(kLineSpacing);
  label->setVerticalAlignment(kit::VerticalAlignment::kTop);
  return parent->addSubview(std::move(label));
}

kit::View* addLine(kit::View* parent) {
  auto line = std::make_unique<kit::View>();
  line->setBackgroundColor(PXColor::colorWithHex(kBorder));
  return parent->addSubview(std::move(line));
}

}  // namespace

PXVehicleDetailTableViewCell::PXVehicleDetailTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  setBackgroundColor(kit::Color::white());
  auto card = std::make_unique<kit::View>();
  card->setBackgroundColor(kit::Color::white());
  card->layer()->setCornerRadius(2);
  card->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  card->layer()->setBorderColor(PXColor::colorWithHex(kBorder));
  cardView_ = contentView()->addSubview(std::move(card));

  timeLabel_ = PXFigureRow::addLabel(cardView_, kit::Font::system(14), PXColor::colorWithHex(kGrey));
  statusLabel_ = PXFigureRow::addLabel(cardView_, kit::Font::named("STHeitiSC-Light", 14), kit::Color::white());
  statusLabel_->setTextAlignment(kit::TextAlign::kCenter);
  statusLabel_->layer()->setCornerRadius(10);
  statusLabel_->setClipsToBounds(true);
  topLine_ = addLine(cardView_);
  addressLabel_ = addWrappingLabel(cardView_, addressFont(), 0xFF5C5C5E);
  ruleLabel_ = addWrappingLabel(cardView_, ruleFont(), kRed);
  bottomLine_ = addLine(cardView_);
  const kit::Font light = kit::Font::named("STHeitiSC-Light", 14);
  const kit::Font figures = kit::Font::named("Helvetica", 14);
  moneyTitleLabel_ = PXFigureRow::addLabel(cardView_, light, PXColor::colorWithHex(kGrey));
  moneyTitleLabel_->setText("罚款");
  moneyLabel_ = PXFigureRow::addLabel(cardView_, figures, PXColor::colorWithHex(kRed));
  pointTitleLabel_ = PXFigureRow::addLabel(cardView_, light, PXColor::colorWithHex(kGrey));
  pointTitleLabel_->setText("扣分");
  pointLabel_ = PXFigureRow::addLabel(cardView_, figures, PXColor::colorWithHex(kRed));
}

PXVehicleDetailTableViewCell::~PXVehicleDetailTableViewCell() = default;

void PXVehicleDetailTableViewCell::setData(const PXViolationDetailItem& item) {
  timeLabel_->setText(Utility::violationDateStringWithDate(kit::Time::fromSecondsSince1970(item.time)).value_or(""));
  const bool handled = item.isHandled();
  statusLabel_->setText(handled ? kHandledText : kNotHandledText);
  statusLabel_->setBackgroundColor(PXColor::colorWithHex(handled ? 0xFFE6E6E6 : 0xFFFBE4C7));
  statusLabel_->setTextColor(PXColor::colorWithHex(handled ? 0xFFACACAC : 0xFFF28960));
  addressLabel_->setText(item.address);
  ruleLabel_->setText(item.rule_str);
  moneyLabel_->setText(item.money);
  pointLabel_->setText(std::to_string(item.point));
  setNeedsLayout();
}

double PXVehicleDetailTableViewCell::rowHeightForItem(const PXViolationDetailItem& item, double screenWidth) {
  const double width = screenWidth - 50;
  return fittedHeight(item.address, addressFont(), width) + fittedHeight(item.rule_str, ruleFont(), width) + 125;
}

double PXVehicleDetailTableViewCell::RowHeights::rowHeightForItem(const PXViolationDetailItem& item,
                                                                  double screenWidth) {
  // Texts without end (a hostile list) would keep every height: start over.
  constexpr size_t kMostTexts = 50'000;
  if (screenWidth != width_ || addressHeights_.size() + ruleHeights_.size() > kMostTexts) {
    width_ = screenWidth;
    addressHeights_.clear();
    ruleHeights_.clear();
  }
  const double width = screenWidth - 50;
  auto measured = [width](std::unordered_map<std::string, double>& heights, const std::string& text,
                          const kit::Font& font) {
    auto [it, added] = heights.try_emplace(text, 0.0);
    if (added) it->second = fittedHeight(text, font, width);
    return it->second;
  };
  return measured(addressHeights_, item.address, addressFont()) + measured(ruleHeights_, item.rule_str, ruleFont()) +
         125;
}

void PXVehicleDetailTableViewCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double w = bounds().width;
  const double textWidth = w - 50;
  const double hairline = 1 / kit::Screen::main().scale();
  const double addressHeight = fittedHeight(addressLabel_->text(), addressFont(), textWidth);
  const double ruleHeight = fittedHeight(ruleLabel_->text(), ruleFont(), textWidth);
  const double cardWidth = w - 30;
  cardView_->setFrame({15, 15, cardWidth, addressHeight + ruleHeight + 110});
  timeLabel_->setFrame({10, 0, textWidth, 30});
  statusLabel_->setFrame({cardWidth - 10 - 60, 4, 60, 20});
  topLine_->setFrame({0, 30, cardWidth, hairline});
  addressLabel_->setFrame({10, 45, textWidth, addressHeight});
  ruleLabel_->setFrame({10, addressLabel_->frame().maxY() + 20, textWidth, ruleHeight});
  const double separator = ruleLabel_->frame().maxY() + 15;
  bottomLine_->setFrame({0, separator, cardWidth, hairline});
  PXFigureRow::layout({moneyTitleLabel_, moneyLabel_, pointTitleLabel_, pointLabel_}, 10, separator, 30);
}
