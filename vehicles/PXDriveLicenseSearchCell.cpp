#include "vehicles/PXDriveLicenseSearchCell.h"

#include <memory>
#include <utility>

#include "core/kit/PXColor.h"
#include "core/kit/QKDate.h"
#include "kit/gui/Screen.h"
#include "kit/gui/Text.h"

namespace {

constexpr char kReasonCaption[] = "记分原因：";
constexpr double kReasonY = 87;
constexpr double kReasonLineSpacing = 4;

kit::Font captionFont() { return kit::Font::named("STHeitiSC-Light", 14); }

double captionWidth(const char* caption) { return kit::TextMeasure::boundingSize(caption, captionFont(), {200, 20}).width; }

double screenWidth() { return kit::Screen::main().bounds().width; }

double reasonHeight(const std::string& reason, double width) {
  kit::AttributedString text(reason, kit::Font::system(14));
  text.lineSpacing = kReasonLineSpacing;
  return kit::TextMeasure::boundingSize(text, {width, 100000}).height;
}

std::string dateText(int32_t seconds) {
  return qk_stringWithFormat(kit::Time::fromSecondsSince1970(seconds), "yyyy年MM月dd日");
}

}  // namespace

PXDriveLicenseSearchCell::PXDriveLicenseSearchCell(std::string reuseIdentifier, unsigned licenseType)
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, std::move(reuseIdentifier)) {
  const bool light = licenseType == kLightType;
  const kit::Color background = PXColor::colorWithHex(light ? 0xFFFFFFFF : 0xFF6F6F6F);
  const kit::Color valueColor = PXColor::colorWithHex(light ? 0xFF5C5C5E : 0xFFFFFFFF);
  const kit::Color lineColor = PXColor::colorWithHex(light ? 0xFFDADADA : 0xFF5A5A5A);
  setBackgroundColor(background);
  contentView()->setBackgroundColor(background);
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  const double w = screenWidth();
  valueX_ = 15 + captionWidth(kReasonCaption);
  auto addPair = [&](double y, const char* caption) {
    const double width = captionWidth(caption);
    auto label = std::make_unique<kit::Label>(kit::Rect{15, y, width, 14});
    label->setText(caption);
    label->setFont(captionFont());
    label->setTextColor(PXColor::colorWithHex(0xFFA1A1A1));
    contentView()->addSubview(std::move(label));
    auto value = std::make_unique<kit::Label>(kit::Rect{15 + width, y, w - 30 - width, 14});
    value->setFont(kit::Font::system(14));
    value->setTextColor(valueColor);
    return contentView()->addSubview(std::move(value));
  };
  carNumberLabel_ = addPair(15, "车牌号码：");
  timeLabel_ = addPair(39, "记分时间：");
  violateTimeLabel_ = addPair(63, "违章时间：");
  reasonLabel_ = addPair(kReasonY, kReasonCaption);
  reasonLabel_->setNumberOfLines(0);
  reasonLabel_->setLineSpacing(kReasonLineSpacing);
  auto points = std::make_unique<kit::Label>(kit::Rect{w - 115, 15, 100, 14});
  points->setFont(kit::Font::system(14));
  points->setTextAlignment(kit::TextAlign::kRight);
  points->setTextColor(PXColor::colorWithHex(light ? 0xFFFF4848 : 0xFFFF6714));
  minusPointLabel_ = contentView()->addSubview(std::move(points));
  const double pixel = 1 / kit::Screen::main().scale();
  auto top = std::make_unique<kit::View>(kit::Rect{0, 0, w, pixel});
  top->setBackgroundColor(lineColor);
  top->setHidden(true);
  topLineView_ = contentView()->addSubview(std::move(top));
  auto bottom = std::make_unique<kit::View>(kit::Rect{0, 0, w, pixel});
  bottom->setBackgroundColor(lineColor);
  lineView_ = contentView()->addSubview(std::move(bottom));
}

void PXDriveLicenseSearchCell::setData(const PXDriveLicenseListItem* item, bool isFirstCell) {
  if (!item) return;
  carNumberLabel_->setText(item->hphm);
  timeLabel_->setText(dateText(item->deduct_time));
  violateTimeLabel_->setText(dateText(item->violate_time));
  reasonLabel_->setText(item->deduct_reason);
  minusPointLabel_->setText("-" + std::to_string(item->deduct_score) + "分");
  topLineView_->setHidden(!isFirstCell);
  setNeedsLayout();
}

double PXDriveLicenseSearchCell::getCellHeight(const PXDriveLicenseListItem* item) {
  if (!item) return 0;
  const double width = screenWidth() - captionWidth(kReasonCaption) - 30;
  return reasonHeight(item->deduct_reason, width) + kReasonY + 15;
}

void PXDriveLicenseSearchCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double width = screenWidth() - valueX_ - 15;
  const double height = reasonHeight(reasonLabel_->text(), width);
  reasonLabel_->setFrame({valueX_, kReasonY, width, height});
  const double pixel = 1 / kit::Screen::main().scale();
  lineView_->setFrame({0, kReasonY + height + 15 - pixel, screenWidth(), pixel});
}
