#include "vehicles/PXVehicleListTableViewCell.h"

#include <memory>
#include <string>

#include "core/kit/PXColor.h"
#include "core/kit/QKDate.h"
#include "kit/gui/Screen.h"
#include "vehicles/PXFigureRow.h"

namespace {

constexpr uint32_t kLineColor = 0xFFDCDCDC;

kit::View* addLine(kit::View* parent) {
  auto line = std::make_unique<kit::View>();
  line->setBackgroundColor(PXColor::colorWithHex(kLineColor));
  return parent->addSubview(std::move(line));
}

}  // namespace

PXVehicleListTableViewCell::PXVehicleListTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  setBackgroundColor(kit::Color::white());
  kit::View* content = contentView();
  topLine_ = addLine(content);
  bottomLine_ = addLine(content);
  carView_ = content->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("vehicle_list_car")));
  plateLabel_ = PXFigureRow::addLabel(content, kit::Font::system(22), PXColor::colorWithHex(0xFF5C5C5E));
  const kit::Font word = kit::Font::named("STHeitiSC-Light", 14);
  const kit::Font figure = kit::Font::named("Helvetica", 14);
  const kit::Color wordColor = PXColor::colorWithHex(0xFF666666);
  const kit::Color figureColor = PXColor::colorWithHex(0xFFF17062);
  countTitleLabel_ = PXFigureRow::addLabel(content, word, wordColor);
  countTitleLabel_->setText("违章");
  countLabel_ = PXFigureRow::addLabel(content, figure, figureColor);
  moneyTitleLabel_ = PXFigureRow::addLabel(content, word, wordColor);
  moneyTitleLabel_->setText("罚款");
  moneyLabel_ = PXFigureRow::addLabel(content, figure, figureColor);
  pointTitleLabel_ = PXFigureRow::addLabel(content, word, wordColor);
  pointTitleLabel_->setText("扣分");
  pointLabel_ = PXFigureRow::addLabel(content, figure, figureColor);
  updateLabel_ = PXFigureRow::addLabel(content, kit::Font::system(12), PXColor::colorWithHex(0xFFA1A1A1));
  arrowView_ = content->addSubview(std::make_unique<kit::ImageView>(kit::Image::named("message_box_arrow")));
}

PXVehicleListTableViewCell::~PXVehicleListTableViewCell() = default;

void PXVehicleListTableViewCell::setData(const PXViolationListItem& car, bool isFirstRow) {
  topLine_->setHidden(!isFirstRow);
  plateLabel_->setText(car.hphm);
  countLabel_->setText(std::to_string(car.punish_count));
  moneyLabel_->setText(car.punish_money);
  pointLabel_->setText(std::to_string(car.punish_point));
  updateLabel_->setText("上次更新：" +
                        qk_stringWithFormat(kit::Time::fromSecondsSince1970(car.update_time), "yyyy年MM月dd日"));
  setNeedsLayout();
}

void PXVehicleListTableViewCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double w = bounds().width;
  const double hairline = 1 / kit::Screen::main().scale();
  topLine_->setFrame({0, 0, w, hairline});
  bottomLine_->setFrame({0, bounds().height - hairline, w, hairline});
  carView_->setFrame({30, 29, 46, 28});
  plateLabel_->setFrame({110, 10, w - 130, 22});
  const double figuresEnd = PXFigureRow::layout(
      {countTitleLabel_, countLabel_, moneyTitleLabel_, moneyLabel_, pointTitleLabel_, pointLabel_}, 110, 41, 14);
  updateLabel_->setFrame({110, 62, w - 150, 12});
  // A long fine pushes the arrow right, 10 after the points.
  const double arrowX = w - 53;
  arrowView_->setFrame({figuresEnd + 10 > arrowX ? figuresEnd + 10 : arrowX, 35, 8, 14});
}
