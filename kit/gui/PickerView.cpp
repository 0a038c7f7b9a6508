#include "kit/gui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "kit/gui/GestureRecognizer.h"

namespace kit {

PickerView::PickerView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
  wheel_ = addSubview(std::make_unique<ScrollView>(bounds()));
  wheel_->setDelegate(this);
  wheel_->setAlwaysBounceVertical(true);
  wheel_->setShowsVerticalScrollIndicator(false);
  wheel_->setShowsHorizontalScrollIndicator(false);
  wheel_->setScrollsToTop(false);
  // Safe: the recognizer belongs to this view's wheel.
  wheel_->addGestureRecognizer(std::make_unique<TapGestureRecognizer>(
      [this](GestureRecognizer& tap) { tapped(tap.locationInView(wheel_)); }));
}

PickerView::~PickerView() { wheel_->setDelegate(nullptr); }

void PickerView::reloadAllComponents() {
  for (View* row : rows_) row->removeFromSuperview();
  rows_.clear();
  if (!dataSource_) return;
  rowHeight_ = std::max(1.0, dataSource_->rowHeightForPickerView(*this));
  const int count = std::max(0, dataSource_->numberOfRowsInPickerView(*this));
  for (int row = 0; row < count; ++row) {
    std::unique_ptr<View> view = dataSource_->viewForRow(*this, row);
    if (!view) view = std::make_unique<View>();
    rows_.push_back(wheel_->addSubview(std::move(view)));
  }
  selected_ = std::clamp(selected_, 0, std::max(0, count - 1));
  setNeedsLayout();
  layoutIfNeeded();
}

void PickerView::selectRow(int row, bool animated) {
  if (rows_.empty()) return;
  selected_ = std::clamp(row, 0, numberOfRows() - 1);
  layoutIfNeeded();
  wheel_->setContentOffset({0, offsetForRow(selected_)}, animated);
  updateRowAlphas();
}

View* PickerView::viewForRow(int row) const {
  return row >= 0 && row < numberOfRows() ? rows_[static_cast<size_t>(row)] : nullptr;
}

double PickerView::insetTop() const { return (bounds().height - rowHeight_) / 2; }

double PickerView::offsetForRow(int row) const { return row * rowHeight_ - insetTop(); }

int PickerView::rowAtOffset(double offsetY) const {
  const int row = static_cast<int>(std::lround((offsetY + insetTop()) / rowHeight_));
  return std::clamp(row, 0, std::max(0, numberOfRows() - 1));
}

void PickerView::layoutSubviews() {
  const Rect b = bounds();
  wheel_->setFrame(b);
  wheel_->setContentSize({b.width, rowHeight_ * numberOfRows()});
  // The insets let the first and the last row rest in the middle.
  wheel_->setContentInset({insetTop(), 0, insetTop(), 0});
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->setFrame({0, rowHeight_ * static_cast<double>(i), b.width, rowHeight_});
  if (!wheel_->isDragging() && !wheel_->isDecelerating() && !rows_.empty()) {
    wheel_->setContentOffset({0, offsetForRow(selected_)});
  }
  updateRowAlphas();
}

void PickerView::scrollViewDidScroll(ScrollView& /*scrollView*/) { updateRowAlphas(); }

void PickerView::scrollViewWillEndDragging(ScrollView& /*scrollView*/, Point /*velocity*/, Point* targetOffset) {
  if (rows_.empty()) return;
  targetOffset->y = offsetForRow(rowAtOffset(targetOffset->y));
}

void PickerView::scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool willDecelerate) {
  if (!willDecelerate) cameToRest();
}

void PickerView::scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) { cameToRest(); }

void PickerView::cameToRest() {
  if (rows_.empty()) return;
  selected_ = rowAtOffset(wheel_->contentOffset().y);
  if (dataSource_) dataSource_->didSelectRow(*this, selected_);
}

void PickerView::tapped(Point contentPoint) {
  if (rows_.empty() || contentPoint.y < 0) return;
  const int row = static_cast<int>(contentPoint.y / rowHeight_);
  if (row >= numberOfRows() || row == selected_) return;
  selectRow(row, /*animated=*/true);
  if (dataSource_) dataSource_->didSelectRow(*this, selected_);
}

void PickerView::updateRowAlphas() {
  const double middle = wheel_->contentOffset().y + bounds().height / 2;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const double rowMiddle = rowHeight_ * (static_cast<double>(i) + 0.5);
    const double distance = std::min(1.0, std::abs(rowMiddle - middle) / rowHeight_);
    rows_[i]->setAlpha(static_cast<float>(1 - (1 - kFarRowAlpha) * distance));
  }
}

void PickerView::describe(std::vector<std::string>& fields) const {
  fields.push_back("selectedRow=" + std::to_string(selectedRow()));
}

}  // namespace kit
