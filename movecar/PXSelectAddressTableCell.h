#pragma once

#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/gui/Label.h"
#include "kit/gui/TableView.h"

// A row of the address picker: the place's name over its address, with a
// hairline at the bottom.
class PXSelectAddressTableCell : public kit::TableViewCell {
 public:
  static constexpr char kIdentifier[] = "addressIdentifier";
  static constexpr double kHeight = 53;

  PXSelectAddressTableCell();
  ~PXSelectAddressTableCell() override;

  // Shows the place's name and address, a blank one as the empty text; no
  // place changes nothing.
  void setData(const PXUserBaiduLocInfo* address);

  kit::Label* addressLabel() const { return addressLabel_; }
  kit::Label* addressDetailLable() const { return addressDetailLable_; }

 private:
  kit::Label* addressLabel_ = nullptr;
  kit::Label* addressDetailLable_ = nullptr;
};
