#include "kit/gui/CollectionView.h"

#include <algorithm>
#include <cmath>

#include "kit/gui/GestureRecognizer.h"

namespace kit {

CollectionViewCell::CollectionViewCell(std::string reuseIdentifier) : reuseIdentifier_(std::move(reuseIdentifier)) {
  auto content = std::make_unique<View>();
  content->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
  contentView_ = addSubview(std::move(content));
}

CollectionViewCell::~CollectionViewCell() = default;

void CollectionViewCell::touchesEnded(const Touch& /*touch*/) {
  if (collection_) collection_->didTapCell(this);
}

CollectionView::CollectionView(const Rect& frame) : ScrollView(frame) {
  auto press = std::make_unique<LongPressGestureRecognizer>();
  // Safe: the recognizer belongs to this view.
  press->action = [this](GestureRecognizer& g) {
    if (g.state() != GestureRecognizer::State::kBegan || !collectionDelegate_) return;
    const Point p = g.locationInView(this);
    for (const auto& [path, cell] : visible_) {
      if (cell->frame().contains(p)) {
        collectionDelegate_->didLongPressItem(*this, path);
        return;
      }
    }
  };
  addGestureRecognizer(std::move(press));
}

CollectionView::~CollectionView() { visible_.clear(); }

void CollectionView::setCollectionDelegate(CollectionViewDelegate* delegate) {
  collectionDelegate_ = delegate;
  setDelegate(delegate);
}

void CollectionView::registerCellFactory(const std::string& identifier, std::function<std::unique_ptr<CollectionViewCell>()> factory) {
  reusePool_.registerFactory(identifier, std::move(factory));
}

std::unique_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier) {
  return reusePool_.dequeue(identifier);
}

void CollectionView::computeLayout() {
  frames_.clear();
  const Rect b = bounds();
  const bool vertical = direction_ == ScrollDirection::kVertical;
  double along = vertical ? sectionInset_.top : sectionInset_.left;  // the scrolling axis
  double extent = 0;
  const int sections = dataSource_ ? std::max(0, dataSource_->numberOfSections(*this)) : 0;
  for (int s = 0; s < sections; ++s) {
    std::vector<Rect> frames;
    const int items = std::max(0, dataSource_->numberOfItems(*this, s));
    const double crossStart = vertical ? sectionInset_.left : sectionInset_.top;
    const double crossEnd = vertical ? b.width - sectionInset_.right : b.height - sectionInset_.bottom;
    double cross = crossStart;
    double lineDepth = 0;
    for (int i = 0; i < items; ++i) {
      std::optional<Size> custom = collectionDelegate_ ? collectionDelegate_->sizeForItem(*this, {s, i}) : std::nullopt;
      const Size size = custom.value_or(itemSize_);
      const double crossSize = vertical ? size.width : size.height;
      const double depth = vertical ? size.height : size.width;
      if (cross > crossStart && cross + crossSize > crossEnd + 1e-9) {
        along += lineDepth + lineSpacing_;
        cross = crossStart;
        lineDepth = 0;
      }
      frames.push_back(vertical ? Rect{cross, along, size.width, size.height} : Rect{along, cross, size.width, size.height});
      cross += crossSize + itemSpacing_;
      lineDepth = std::max(lineDepth, depth);
    }
    along += lineDepth + (vertical ? sectionInset_.bottom : sectionInset_.right);
    extent = along;
    frames_.push_back(std::move(frames));
    if (s + 1 < sections) along += vertical ? sectionInset_.top : sectionInset_.left;
  }
  setContentSize(vertical ? Size{b.width, extent} : Size{extent, b.height});
}

void CollectionView::recycle(IndexPath indexPath) {
  auto it = visible_.find(indexPath);
  if (it == visible_.end()) return;
  CollectionViewCell* cell = it->second;
  visible_.erase(it);
  std::unique_ptr<View> owned = cell->removeFromSuperview();
  cell->collection_ = nullptr;
  cell->setSelected(false);
  reusePool_.put(std::unique_ptr<CollectionViewCell>(static_cast<CollectionViewCell*>(owned.release())));
}

void CollectionView::layoutVisibleItems() {
  if (!loaded_ || !dataSource_) return;
  const Rect visible = bounds();
  std::vector<IndexPath> wanted;
  for (int s = 0; s < numberOfSections(); ++s) {
    const auto& frames = frames_[static_cast<size_t>(s)];
    for (size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].intersects(visible)) wanted.push_back({s, static_cast<int>(i)});
    }
  }
  std::vector<IndexPath> gone;
  for (const auto& [path, cell] : visible_) {
    if (!std::binary_search(wanted.begin(), wanted.end(), path)) gone.push_back(path);
  }
  for (const IndexPath& path : gone) recycle(path);
  for (const IndexPath& path : wanted) {
    if (visible_.count(path)) continue;
    std::unique_ptr<CollectionViewCell> made = dataSource_->cellForItem(*this, path);
    if (!made) made = std::make_unique<CollectionViewCell>();
    CollectionViewCell* cell = made.get();
    cell->collection_ = this;
    cell->setFrame(frameForItem(path));
    cell->contentView()->setFrame(cell->bounds());
    addSubview(std::move(made));
    visible_[path] = cell;
    cell->setSelected(std::find(selected_.begin(), selected_.end(), path) != selected_.end());
    if (collectionDelegate_) collectionDelegate_->willDisplayCell(*this, *cell, path);
  }
}

void CollectionView::layoutSubviews() {
  if (!loaded_) {
    reloadData();
    return;
  }
  layoutVisibleItems();
}

void CollectionView::reloadData() {
  std::vector<IndexPath> shown;
  for (const auto& entry : visible_) shown.push_back(entry.first);
  for (const IndexPath& path : shown) recycle(path);
  loaded_ = true;
  computeLayout();
  std::erase_if(selected_, [this](const IndexPath& p) { return p.row >= numberOfItems(p.section); });
  layoutVisibleItems();
}

int CollectionView::numberOfItems(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return static_cast<int>(frames_[static_cast<size_t>(section)].size());
}

CollectionViewCell* CollectionView::cellForItem(IndexPath indexPath) const {
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
  for (const auto& [path, c] : visible_) {
    if (c == cell) return path;
  }
  return std::nullopt;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
  std::vector<IndexPath> paths;
  for (const auto& entry : visible_) paths.push_back(entry.first);
  return paths;
}

Rect CollectionView::frameForItem(IndexPath p) const {
  if (p.row < 0 || p.row >= numberOfItems(p.section)) return {};
  return frames_[static_cast<size_t>(p.section)][static_cast<size_t>(p.row)];
}

void CollectionView::scrollToItem(IndexPath indexPath, bool animated) {
  scrollRectToVisible(frameForItem(indexPath), animated);
}

void CollectionView::selectItem(IndexPath indexPath, bool /*animated*/) {
  if (!allowsMultipleSelection_) {
    for (const IndexPath& p : std::vector<IndexPath>(selected_)) deselectItem(p, false);
  }
  if (std::find(selected_.begin(), selected_.end(), indexPath) == selected_.end()) selected_.push_back(indexPath);
  if (CollectionViewCell* cell = cellForItem(indexPath)) cell->setSelected(true);
}

void CollectionView::deselectItem(IndexPath indexPath, bool /*animated*/) {
  std::erase(selected_, indexPath);
  if (CollectionViewCell* cell = cellForItem(indexPath)) cell->setSelected(false);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
  std::vector<IndexPath> sorted = selected_;
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

void CollectionView::didTapCell(CollectionViewCell* cell) {
  std::optional<IndexPath> path = indexPathForCell(cell);
  if (!path) return;
  const bool wasSelected = std::find(selected_.begin(), selected_.end(), *path) != selected_.end();
  if (allowsMultipleSelection_ && wasSelected) {
    deselectItem(*path, false);
    if (collectionDelegate_) collectionDelegate_->didDeselectItem(*this, *path);
    return;
  }
  selectItem(*path, false);
  if (collectionDelegate_) collectionDelegate_->didSelectItem(*this, *path);
}

void CollectionView::describe(std::vector<std::string>& fields) const {
  ScrollView::describe(fields);
  fields.push_back("items=" + std::to_string(numberOfItems(0)));
}

}  // namespace kit
