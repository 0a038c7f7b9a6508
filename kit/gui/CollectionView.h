#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/gui/ReusePool.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/TableView.h"

namespace kit {

class CollectionView;

// An item of a grid; its content view holds the item's own views.
class CollectionViewCell : public View {
 public:
  explicit CollectionViewCell(std::string reuseIdentifier = "");
  ~CollectionViewCell() override;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  View* contentView() const { return contentView_; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  virtual void prepareForReuse() {}

  void touchesEnded(const Touch& touch) override;

 private:
  friend class CollectionView;
  std::string reuseIdentifier_;
  View* contentView_ = nullptr;
  bool selected_ = false;
  CollectionView* collection_ = nullptr;
};

class CollectionViewDataSource {
 public:
  virtual int numberOfSections(CollectionView& /*view*/) { return 1; }
  virtual int numberOfItems(CollectionView& view, int section) = 0;
  virtual std::unique_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath indexPath) = 0;

 protected:
  ~CollectionViewDataSource() = default;
};

class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<Size> sizeForItem(CollectionView& /*view*/, IndexPath /*indexPath*/) { return {}; }
  virtual void didSelectItem(CollectionView& /*view*/, IndexPath /*indexPath*/) {}
  virtual void didDeselectItem(CollectionView& /*view*/, IndexPath /*indexPath*/) {}
  virtual void willDisplayCell(CollectionView& /*view*/, CollectionViewCell& /*cell*/, IndexPath /*indexPath*/) {}
  virtual void didLongPressItem(CollectionView& /*view*/, IndexPath /*indexPath*/) {}

 protected:
  ~CollectionViewDelegate() = default;
};

// Items in a flow: rows of equal-sized items (vertical), or columns
// (horizontal), wrapping at the edge; cells of the items on screen only,
// reused by identifier like a table's.
class CollectionView : public ScrollView {
 public:
  enum class ScrollDirection { kVertical, kHorizontal };

  explicit CollectionView(const Rect& frame = {});
  ~CollectionView() override;

  CollectionViewDataSource* dataSource() const { return dataSource_; }
  void setDataSource(CollectionViewDataSource* dataSource) { dataSource_ = dataSource; }
  CollectionViewDelegate* collectionDelegate() const { return collectionDelegate_; }
  void setCollectionDelegate(CollectionViewDelegate* delegate);

  // The flow layout.
  Size itemSize() const { return itemSize_; }
  void setItemSize(Size size) { itemSize_ = size; }
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing) { lineSpacing_ = spacing; }
  double minimumInteritemSpacing() const { return itemSpacing_; }
  void setMinimumInteritemSpacing(double spacing) { itemSpacing_ = spacing; }
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(EdgeInsets inset) { sectionInset_ = inset; }
  ScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(ScrollDirection direction) { direction_ = direction; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

  void reloadData();
  std::unique_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier);
  void registerCellFactory(const std::string& identifier,
                           std::function<std::unique_ptr<CollectionViewCell>()> factory);

  int numberOfSections() const { return static_cast<int>(frames_.size()); }
  int numberOfItems(int section) const;
  CollectionViewCell* cellForItem(IndexPath indexPath) const;
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
  std::vector<IndexPath> indexPathsForVisibleItems() const;
  Rect frameForItem(IndexPath indexPath) const;
  void scrollToItem(IndexPath indexPath, bool animated);

  void selectItem(IndexPath indexPath, bool animated);
  void deselectItem(IndexPath indexPath, bool animated);
  std::vector<IndexPath> indexPathsForSelectedItems() const;

  void didTapCell(CollectionViewCell* cell);
  void describe(std::vector<std::string>& fields) const override;

 protected:
  void layoutSubviews() override;
  void contentOffsetDidChange() override { layoutVisibleItems(); }

 private:
  void computeLayout();
  void layoutVisibleItems();
  void recycle(IndexPath indexPath);

  CollectionViewDataSource* dataSource_ = nullptr;
  CollectionViewDelegate* collectionDelegate_ = nullptr;
  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double itemSpacing_ = 10;
  EdgeInsets sectionInset_;
  ScrollDirection direction_ = ScrollDirection::kVertical;
  bool allowsMultipleSelection_ = false;
  bool loaded_ = false;
  std::vector<std::vector<Rect>> frames_;
  std::map<IndexPath, CollectionViewCell*> visible_;
  ReusePool<CollectionViewCell> reusePool_;
  std::vector<IndexPath> selected_;
};

}  // namespace kit
