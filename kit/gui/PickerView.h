#pragma once

#include <memory>
#include <vector>

#include "kit/gui/ScrollView.h"

namespace kit {

class PickerView;

// Where a wheel's rows come from. The row views are asked for when the data
// is loaded and kept until the next load.
class PickerViewDataSource {
 public:
  virtual int numberOfRowsInPickerView(PickerView& picker) = 0;
  // The view of one row; the wheel sizes it to the row's band.
  virtual std::unique_ptr<View> viewForRow(PickerView& picker, int row) = 0;
  virtual double rowHeightForPickerView(PickerView& /*picker*/) { return 40; }
  // The user turned the wheel to `row` (a drag that came to rest, or a tap on a row).
  virtual void didSelectRow(PickerView& /*picker*/, int /*row*/) {}

 protected:
  ~PickerViewDataSource() = default;
};

// A wheel of one column: the rows stacked top to bottom, the selected row
// resting in the middle of the wheel. A drag turns it and it comes to rest on
// the nearest row; a tap on a row turns it to that row. Rows away from the
// middle are drawn fainter. The data source is a plain pointer: the screen
// that owns the wheel is usually its source. Main thread only.
//
//   picker_ = host->addSubview(std::make_unique<kit::PickerView>(kit::Rect{0, y, width, 166}));
//   picker_->setDataSource(this);
//   picker_->reloadAllComponents();
//   picker_->selectRow(1, /*animated=*/false);
class PickerView : public View, private ScrollViewDelegate {
 public:
  // The alpha of rows a whole row or more away from the middle.
  static constexpr float kFarRowAlpha = 0.35f;

  explicit PickerView(const Rect& frame = {});
  ~PickerView() override;

  PickerViewDataSource* dataSource() const { return dataSource_; }
  void setDataSource(PickerViewDataSource* dataSource) { dataSource_ = dataSource; }

  // Asks the data source again for the rows; the selection stays where it
  // was, moved onto the last row when fewer rows are left.
  void reloadAllComponents();
  int numberOfRows() const { return static_cast<int>(rows_.size()); }
  double rowHeight() const { return rowHeight_; }
  // -1 while there are no rows.
  int selectedRow() const { return rows_.empty() ? -1 : selected_; }
  // Turns the wheel to `row` (clamped to the rows); tells nobody.
  void selectRow(int row, bool animated);
  // The loaded view of `row`, or null.
  View* viewForRow(int row) const;

  void describe(std::vector<std::string>& fields) const override;

 protected:
  void layoutSubviews() override;

 private:
  // ScrollViewDelegate:
  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point* targetOffset) override;
  void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(ScrollView& scrollView) override;

  double insetTop() const;
  double offsetForRow(int row) const;
  int rowAtOffset(double offsetY) const;
  void tapped(Point contentPoint);
  void cameToRest();
  void updateRowAlphas();

  PickerViewDataSource* dataSource_ = nullptr;
  ScrollView* wheel_ = nullptr;
  std::vector<View*> rows_;
  double rowHeight_ = 40;
  int selected_ = 0;
};

}  // namespace kit
