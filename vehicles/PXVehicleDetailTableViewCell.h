#pragma once

#include <string>
#include <unordered_map>

#include "core/model/PXViolationDetailItem.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// One violation on the violations screen: a white card with the date and a
// handled or not-handled badge, the place, the rule, and the fine and points.
// The row is as high as its texts need (rowHeightForItem). Main thread only.
class PXVehicleDetailTableViewCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "PXVehicleDetailTableViewCell";
  static constexpr char kHandledText[] = "已处理";
  static constexpr char kNotHandledText[] = "未处理";

  PXVehicleDetailTableViewCell();
  ~PXVehicleDetailTableViewCell() override;

  void setData(const PXViolationDetailItem& item);

  // 15 above the card, 45 to the place, the place, 20, the rule, 15 to the
  // line, 30 for the fine line: the place and rule wrap at the screen width - 50.
  static double rowHeightForItem(const PXViolationDetailItem& item, double screenWidth);

  // rowHeightForItem with every distinct text measured once: a long list
  // repeats its places and rules, and the table asks for every row's height
  // at each reload.
  class RowHeights {
   public:
    double rowHeightForItem(const PXViolationDetailItem& item, double screenWidth);

   private:
    double width_ = -1;
    std::unordered_map<std::string, double> addressHeights_;
    std::unordered_map<std::string, double> ruleHeights_;
  };

  kit::View* cardView() const { return cardView_; }
  kit::Label* timeLabel() const { return timeLabel_; }
  kit::Label* statusLabel() const { return statusLabel_; }
  kit::Label* addressLabel() const { return addressLabel_; }
  kit::Label* ruleLabel() const { return ruleLabel_; }
  kit::Label* moneyLabel() const { return moneyLabel_; }
  kit::Label* pointLabel() const { return pointLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  kit::View* cardView_ = nullptr;
  kit::Label* timeLabel_ = nullptr;
  kit::Label* statusLabel_ = nullptr;
  kit::View* topLine_ = nullptr;
  kit::Label* addressLabel_ = nullptr;
  kit::Label* ruleLabel_ = nullptr;
  kit::View* bottomLine_ = nullptr;
  kit::Label* moneyTitleLabel_ = nullptr;
  kit::Label* moneyLabel_ = nullptr;
  kit::Label* pointTitleLabel_ = nullptr;
  kit::Label* pointLabel_ = nullptr;
};
