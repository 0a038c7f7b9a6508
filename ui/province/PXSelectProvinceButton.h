#pragma once

#include <optional>
#include <string>

#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "ui/province/PXPlateProvinceList.h"

// One cell of the prefix grid: the prefix over the province's name, with a
// right, a bottom and a top border one device pixel thick. The selected
// prefix's cell is drawn dark with light text.
class PXSelectProvinceButton : public kit::Button {
 public:
  explicit PXSelectProvinceButton(const kit::Rect& frame);
  ~PXSelectProvinceButton() override;

  // Fills the cell from a table entry, its index in the table and the current
  // choice; nothing happens without an entry.
  void setData(const PXPlateProvince* entry, int index, const std::optional<std::string>& selectString);

  kit::Label* simpleLabel() const { return simpleLabel_; }
  kit::Label* provinceLabel() const { return provinceLabel_; }
  kit::View* verticalLineView() const { return verticalLineView_; }
  kit::View* horizonLineView() const { return horizonLineView_; }
  kit::View* topLineView() const { return topLineView_; }

 private:
  kit::Label* simpleLabel_ = nullptr;
  kit::Label* provinceLabel_ = nullptr;
  kit::View* verticalLineView_ = nullptr;
  kit::View* horizonLineView_ = nullptr;
  kit::View* topLineView_ = nullptr;
};
