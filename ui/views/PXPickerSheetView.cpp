#include "ui/views/PXPickerSheetView.h"

#include "core/kit/PXColor.h"
#include "kit/gui/Screen.h"

PXPickerSheetView::PXPickerSheetView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
  setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  setName("pickerSheet");
  const double w = frame.width;
  const double h = frame.height;

  auto mask = std::make_unique<kit::Button>(bounds());
  mask->setBackgroundColor(PXColor::colorWithHex(kMaskColor));
  mask->setHidden(true);
  mask->setName("pickerMask");
  // Safe: the mask belongs to this view.
  mask->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { close(); });
  maskButton_ = addSubview(std::move(mask));

  auto bar = std::make_unique<kit::View>(kit::Rect{0, h, w, kToolBarHeight});
  bar->setBackgroundColor(kit::Color::white());
  bar->setName("pickerToolBar");
  toolBar_ = addSubview(std::move(bar));
  cancelButton_ = addToolButton("取消", {0, 4, 50, 40});
  confirmButton_ = addToolButton("确定", {w - 50, 4, 50, 40});
  // Safe: both buttons belong to this view.
  cancelButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { close(); });
  confirmButton_->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) {
    // The answer may remove the sheet; the closing needs it alive.
    kit::WeakPtr<PXPickerSheetView> weak = weakPtr();
    if (onConfirm) onConfirm(pickerView_->selectedRow());
    if (PXPickerSheetView* self = weak.get()) self->close();
  });
  auto title = std::make_unique<kit::Label>(kit::Rect{80, 0, w - 160, kToolBarHeight});
  title->setFont(kit::Font::named("STHeitiSC-Light", 14));
  title->setTextColor(PXColor::colorWithHex(0xFF666666));
  title->setTextAlignment(kit::TextAlign::kCenter);
  titleLabel_ = toolBar_->addSubview(std::move(title));
  const double hairline = 1 / kit::Screen::main().scale();
  auto line = std::make_unique<kit::View>(kit::Rect{0, kToolBarHeight - hairline, w, hairline});
  line->setBackgroundColor(PXColor::colorWithHex(0xFFDCDCDC));
  toolBar_->addSubview(std::move(line));

  auto picker = std::make_unique<kit::PickerView>(kit::Rect{0, h + kToolBarHeight, w, kPickerHeight});
  picker->setBackgroundColor(kit::Color::white());
  picker->setAutoresizingMask(kit::kFlexibleTopMargin);
  picker->setName("pickerView");
  pickerView_ = addSubview(std::move(picker));
}

PXPickerSheetView::~PXPickerSheetView() = default;

kit::Button* PXPickerSheetView::addToolButton(const char* title, const kit::Rect& frame) {
  auto button = std::make_unique<kit::Button>(frame);
  button->setTitle(title, kit::ControlState::kNormal);
  button->setTitleColor(PXColor::colorWithHex(0xFF5897D5), kit::ControlState::kNormal);
  button->titleLabel()->setFont(kit::Font::named("STHeitiSC-Light", 15));
  return toolBar_->addSubview(std::move(button));
}

void PXPickerSheetView::open() {
  if (open_) return;
  open_ = true;
  if (superview()) superview()->bringSubviewToFront(this);
  pickerView_->reloadAllComponents();
  maskButton_->setHidden(false);
  slide(-(kToolBarHeight + kPickerHeight));
}

void PXPickerSheetView::close() {
  if (!open_) return;
  open_ = false;
  maskButton_->setHidden(true);
  slide(kToolBarHeight + kPickerHeight);
}

void PXPickerSheetView::slide(double dy) {
  kit::View::animate(kSlideDuration, [this, dy] {
    toolBar_->setFrame(toolBar_->frame().offsetBy(0, dy));
    pickerView_->setFrame(pickerView_->frame().offsetBy(0, dy));
  });
}

kit::View* PXPickerSheetView::hitTest(kit::Point point) {
  kit::View* hit = kit::View::hitTest(point);
  return hit == this ? nullptr : hit;
}
