#include "vehicles/PXDriveLicenseExpandCell.h"

#include <memory>
#include <string>
#include <utility>

#include "core/kit/PXColor.h"
#include "kit/gui/Animation.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Screen.h"

namespace {

kit::Label* addLabel(kit::View* parent, const kit::Rect& frame, const char* text, double size, uint32_t color,
                     kit::TextAlign align) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setText(text);
  label->setFont(kit::Font::named("STHeitiSC-Light", size));
  label->setTextColor(PXColor::colorWithHex(color));
  label->setTextAlignment(align);
  return parent->addSubview(std::move(label));
}

kit::View* addImage(kit::View* parent, const char* name, const kit::Rect& frame) {
  auto image = std::make_unique<kit::ImageView>(kit::Image::named(name));
  image->setFrame(frame);
  return parent->addSubview(std::move(image));
}

}  // namespace

PXDriveLicenseExpandCell::PXDriveLicenseExpandCell(std::string reuseIdentifier, unsigned licenseType)
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, std::move(reuseIdentifier)), type_(licenseType) {
  const bool light = licenseType == 2;
  const uint32_t noteColor = light ? 0xFFA1A1A1 : 0xFFBBBBBB;
  setBackgroundColor(kit::Color::clear());
  contentView()->setBackgroundColor(kit::Color::clear());
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  const double w = kit::Screen::main().bounds().width;

  auto folded = std::make_unique<kit::View>(kit::Rect{0, 0, w, 83});
  folded->setHidden(true);
  expandView_ = contentView()->addSubview(std::move(folded));
  auto pill = std::make_unique<kit::View>(kit::Rect{(w - 155) / 2, 18, 155, 45});
  pill->setBackgroundColor(PXColor::colorWithHex(light ? 0xFFFFFFFF : 0xFF929292));
  pill->layer()->setCornerRadius(22.5);
  pill->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  pill->layer()->setBorderColor(light ? PXColor::colorWithHex(0xFFD4D4D4) : kit::Color::clear());
  kit::View* pillView = expandView_->addSubview(std::move(pill));
  addLabel(pillView, {0, 7, 155, 16}, "查看记分明细", 16, light ? 0xFF5C5C5E : 0xFFFFFFFF, kit::TextAlign::kCenter);
  addLabel(pillView, {0, 27, 155, 12}, "目前仅支持本省", 12, noteColor, kit::TextAlign::kCenter);
  downImage1View_ = addImage(expandView_, "drive_license_cell_arrow_down", {(w - 14) / 2, 68, 14, 8});
  downImage2View_ = addImage(expandView_, "drive_license_cell_arrow_down", {(w - 14) / 2, 75, 14, 8});
  downImage1View_->setAlpha(light ? 0.5 : 1);
  downImage2View_->setAlpha(light ? 1 : 0.5);

  auto unfolded = std::make_unique<kit::View>(kit::Rect{0, 0, w, 50});
  unfolded->setHidden(true);
  packupView_ = contentView()->addSubview(std::move(unfolded));
  addLabel(packupView_, {w - 47.5, 0, 30, 50}, "收起", 12, noteColor, kit::TextAlign::kRight);
  addImage(packupView_, light ? "drive_license_search_arrow_up" : "drive_license_my_arrow_up",
           {w - 61.5, 17.5, 14, 15});
}

void PXDriveLicenseExpandCell::setDataWithStatus(bool expanded) {
  expandView_->setHidden(expanded);
  packupView_->setHidden(!expanded);
  if (expanded) {
    downImage1View_->layer()->removeAllAnimations();
    downImage2View_->layer()->removeAllAnimations();
  } else {
    downArrowImageAnimation();
  }
}

void PXDriveLicenseExpandCell::downArrowImageAnimation() { animateArrow(downImage2View_, false); }

void PXDriveLicenseExpandCell::animateArrow(kit::View* arrow, bool lowerNext) {
  const bool light = type_ == 2;
  auto animation = std::make_unique<kit::BasicAnimation>("opacity");
  animation->fromValue = light ? 1.0 : 0.5;
  animation->toValue = light ? 0.5 : 1.0;
  animation->duration = 0.3;
  animation->timingFunction = kit::TimingFunction::kLinear;
  // A removed animation stops unfinished and ends the loop; the arrows belong to this cell.
  animation->onStop = [this, lowerNext](kit::Animation&, bool finished) {
    if (finished) animateArrow(lowerNext ? downImage2View_ : downImage1View_, !lowerNext);
  };
  arrow->layer()->addAnimation(std::move(animation), kArrowAnimation);
}
