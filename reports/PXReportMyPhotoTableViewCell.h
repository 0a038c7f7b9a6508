#pragma once

#include <memory>
#include <vector>

#include "kit/gui/CollectionView.h"
#include "kit/gui/TableView.h"
#include "kit/services/PhotoLibrary.h"
#include "reports/PXPhotoItem.h"

class PXReportMyPhotoTableViewCell;

// What a row of the album photo picker tells the screen.
class PXReportMyPhotoTableViewCellDelegate {
 public:
  virtual void photoViewCellSelectPhoto(PXReportMyPhotoTableViewCell& /*cell*/,
                                        const std::shared_ptr<const kit::PhotoAsset>& /*asset*/, bool /*selected*/) {}

 protected:
  ~PXReportMyPhotoTableViewCellDelegate() = default;
};

// One row of up to four thumbnails in a grid. A tap marks or unmarks a
// thumbnail; a fifth mark is refused with the limit alert.
class PXReportMyPhotoTableViewCell : public kit::TableViewCell,
                                     public kit::CollectionViewDataSource,
                                     public kit::CollectionViewDelegate {
 public:
  static constexpr char kReuseIdentifier[] = "ReportMyphotosCell";
  static constexpr int kMaxSelection = 4;
  static constexpr char kLimitMessage[] = "最多只能选择4张照片";

  // The thumbnail side b and the gap g for a screen `width` points wide.
  static double thumbnailSide(double width);
  static double gap(double width) { return (width - 4 * thumbnailSide(width)) / 5; }
  static double rowHeight(double width) { return thumbnailSide(width) + gap(width); }
  // The limit alert: no title, the message and "好的".
  static void showLimitAlert();

  PXReportMyPhotoTableViewCell();
  ~PXReportMyPhotoTableViewCell() override;

  // The row's assets and the selection list (which must outlive the cell's
  // use of it). Null assets change nothing.
  void setData(const std::vector<std::shared_ptr<const kit::PhotoAsset>>* assets,
               const std::vector<std::shared_ptr<PXPhotoItem>>* selectArray);
  PXReportMyPhotoTableViewCellDelegate* delegate = nullptr;

  kit::CollectionView* gridView() const { return gridView_; }

  // kit::CollectionViewDataSource:
  int numberOfItems(kit::CollectionView& view, int section) override;
  std::unique_ptr<kit::CollectionViewCell> cellForItem(kit::CollectionView& view, kit::IndexPath indexPath) override;
  // kit::CollectionViewDelegate:
  void didSelectItem(kit::CollectionView& view, kit::IndexPath indexPath) override;

 protected:
  void layoutSubviews() override;

 private:
  std::vector<std::shared_ptr<const kit::PhotoAsset>> assets_;
  const std::vector<std::shared_ptr<PXPhotoItem>>* selectArray_ = nullptr;
  kit::CollectionView* gridView_ = nullptr;
};
