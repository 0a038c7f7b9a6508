#include "reports/PXReportMyPhotoTableViewCell.h"

#include <algorithm>

#include "kit/gui/Screen.h"
#include "reports/PXReportMyPhotoGridViewCell.h"
#include "ui/alerts/PXMaskAlertView.h"

double PXReportMyPhotoTableViewCell::thumbnailSide(double width) {
  if (width <= 320) return 74;
  if (width <= 375) return 84;
  if (width <= 414) return 94;
  return 74;
}

void PXReportMyPhotoTableViewCell::showLimitAlert() { PXMaskAlertView::showWithTitle("", kLimitMessage, "好的"); }

PXReportMyPhotoTableViewCell::PXReportMyPhotoTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kReuseIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  const double width = kit::Screen::main().bounds().width;
  auto grid = std::make_unique<kit::CollectionView>(kit::Rect{0, 0, width, rowHeight(width)});
  grid->setItemSize({rowHeight(width), rowHeight(width)});
  grid->setMinimumLineSpacing(0);
  grid->setMinimumInteritemSpacing(0);
  grid->setScrollEnabled(false);
  grid->setBackgroundColor(kit::Color::clear());
  grid->setDataSource(this);
  grid->setCollectionDelegate(this);
  gridView_ = contentView()->addSubview(std::move(grid));
}

PXReportMyPhotoTableViewCell::~PXReportMyPhotoTableViewCell() = default;

void PXReportMyPhotoTableViewCell::setData(const std::vector<std::shared_ptr<const kit::PhotoAsset>>* assets,
                                           const std::vector<std::shared_ptr<PXPhotoItem>>* selectArray) {
  if (!assets) return;
  assets_ = *assets;
  selectArray_ = selectArray;
  gridView_->reloadData();
  setNeedsLayout();
}

void PXReportMyPhotoTableViewCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const double width = kit::Screen::main().bounds().width;
  gridView_->setFrame({0, 0, width, rowHeight(width)});
}

int PXReportMyPhotoTableViewCell::numberOfItems(kit::CollectionView& /*view*/, int /*section*/) {
  return static_cast<int>(assets_.size());
}

std::unique_ptr<kit::CollectionViewCell> PXReportMyPhotoTableViewCell::cellForItem(kit::CollectionView& view,
                                                                                    kit::IndexPath indexPath) {
  std::unique_ptr<kit::CollectionViewCell> reused = view.dequeueReusableCell(PXReportMyPhotoGridViewCell::kReuseIdentifier);
  std::unique_ptr<PXReportMyPhotoGridViewCell> cell(dynamic_cast<PXReportMyPhotoGridViewCell*>(reused.release()));
  const double width = kit::Screen::main().bounds().width;
  if (!cell) cell = std::make_unique<PXReportMyPhotoGridViewCell>(thumbnailSide(width), gap(width));
  const std::shared_ptr<const kit::PhotoAsset>& asset = assets_[static_cast<size_t>(indexPath.row)];
  cell->setData(asset);
  const bool selected = selectArray_ && std::any_of(selectArray_->begin(), selectArray_->end(),
                                                    [&](const auto& item) { return item->isAsset(*asset); });
  cell->setIsSelected(selected);
  return cell;
}

void PXReportMyPhotoTableViewCell::didSelectItem(kit::CollectionView& view, kit::IndexPath indexPath) {
  auto* cell = dynamic_cast<PXReportMyPhotoGridViewCell*>(view.cellForItem(indexPath));
  if (!cell || !cell->asset()) return;
  if (!cell->isSelected() && selectArray_ && selectArray_->size() >= kMaxSelection) {
    showLimitAlert();
    return;
  }
  if (!delegate) return;
  cell->setIsSelected(!cell->isSelected());
  delegate->photoViewCellSelectPhoto(*this, cell->asset(), cell->isSelected());
}
