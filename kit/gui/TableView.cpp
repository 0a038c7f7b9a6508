#include "kit/gui/TableView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/base/MainQueue.h"
#include "kit/gui/Painter.h"
#include "kit/gui/Touch.h"

namespace kit {

namespace {

constexpr double kIndexWidth = 15;
constexpr double kIndexEntryHeight = 16;

// The section index: titles stacked in the middle of the strip; a touch
// (or a finger moving along it) picks the title under it.
class SectionIndexStrip : public View {
 public:
  explicit SectionIndexStrip(TableView& table) : table_(table) {
    setBackgroundColor(Color::clear());
    setName("sectionIndex");
  }

 protected:
  void draw(Painter& painter) override {
    const std::vector<std::string>& titles = table_.sectionIndexTitlesShown();
    const double entry = entryHeight();
    double y = top();
    for (const std::string& title : titles) {
      painter.drawText(title, Rect{0, y, bounds().width, entry}, Font::boldSystem(11), table_.sectionIndexColor(),
                       TextAlign::kCenter, 1, VerticalAlignment::kCenter);
      y += entry;
    }
  }
  void touchesBegan(const Touch& touch) override { choose(touch); }
  void touchesMoved(const Touch& touch) override { choose(touch); }
  void touchesEnded(const Touch& /*touch*/) override {}

 private:
  double entryHeight() const {
    const size_t count = table_.sectionIndexTitlesShown().size();
    return count ? std::min(kIndexEntryHeight, bounds().height / static_cast<double>(count)) : 0;
  }
  double top() const {
    return (bounds().height - entryHeight() * static_cast<double>(table_.sectionIndexTitlesShown().size())) / 2;
  }
  void choose(const Touch& touch) {
    const double entry = entryHeight();
    if (entry <= 0) return;
    const Point at = convertPointFromView(touch.windowLocation, nullptr);
    const int count = static_cast<int>(table_.sectionIndexTitlesShown().size());
    const int index = std::clamp(static_cast<int>((at.y - top()) / entry), 0, count - 1);
    table_.scrollToSectionIndex(index);
  }

  TableView& table_;
};

}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setFrame({0, 0, 320, 44});
  setBackgroundColor(Color::white());
  auto content = std::make_unique<View>(bounds());
  content->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
  contentView_ = addSubview(std::move(content));
}

TableViewCell::~TableViewCell() = default;

Label* TableViewCell::textLabel() {
  if (!textLabel_) {
    auto label = std::make_unique<Label>();
    label->setFont(Font::boldSystem(style_ == TableViewCellStyle::kDefault ? 20 : 17));
    textLabel_ = contentView_->addSubview(std::move(label));
    setNeedsLayout();
  }
  return textLabel_;
}

Label* TableViewCell::detailTextLabel() {
  if (style_ == TableViewCellStyle::kDefault) return nullptr;
  if (!detailLabel_) {
    auto label = std::make_unique<Label>();
    label->setFont(Font::system(style_ == TableViewCellStyle::kSubtitle ? 14 : 17));
    label->setTextColor(Color::fromRGB(0x8E8E93));
    if (style_ == TableViewCellStyle::kValue1) label->setTextAlignment(TextAlign::kRight);
    detailLabel_ = contentView_->addSubview(std::move(label));
    setNeedsLayout();
  }
  return detailLabel_;
}

void TableViewCell::setAccessoryView(std::unique_ptr<View> view) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = view ? addSubview(std::move(view)) : nullptr;
  setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool /*animated*/) { selected_ = selected; }
void TableViewCell::setHighlighted(bool highlighted, bool /*animated*/) { highlighted_ = highlighted; }

void TableViewCell::layoutSubviews() {
  const Rect b = bounds();
  double right = b.width;
  if (accessoryView_) {
    const Size s = accessoryView_->frame().size();
    accessoryView_->setFrame({b.width - 15 - s.width, (b.height - s.height) / 2, s.width, s.height});
    right = accessoryView_->frame().x;
  }
  contentView_->setFrame({0, 0, right, b.height});
  const double inset = 15;
  if (textLabel_ && style_ != TableViewCellStyle::kSubtitle) {
    textLabel_->setFrame({inset, 0, right - 2 * inset, b.height});
  }
  if (detailLabel_) {
    if (style_ == TableViewCellStyle::kSubtitle) {
      if (textLabel_) textLabel_->setFrame({inset, 4, right - 2 * inset, b.height / 2 - 4});
      detailLabel_->setFrame({inset, b.height / 2, right - 2 * inset, b.height / 2 - 4});
    } else {
      detailLabel_->setFrame({inset, 0, right - 2 * inset, b.height});
    }
  }
  if (deleteButton_) deleteButton_->setFrame({b.width - 82, 0, 82, b.height});
}

void TableViewCell::touchesBegan(const Touch& /*touch*/) {
  if (selectionStyle_ != TableViewCellSelectionStyle::kNone) setHighlighted(true, false);
}

void TableViewCell::touchesEnded(const Touch& /*touch*/) {
  setHighlighted(false, false);
  if (table_) table_->didTapCell(this);
}

void TableViewCell::touchesCancelled(const Touch& /*touch*/) { setHighlighted(false, false); }

void TableViewCell::describe(std::vector<std::string>& fields) const {
  if (!reuseIdentifier_.empty()) fields.push_back("reuse=" + reuseIdentifier_);
  if (selected_) fields.push_back("selected");
}

TableView::TableView(const Rect& frame, Style style) : ScrollView(frame), style_(style) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == Style::kPlain ? Color::white() : Color::groupTableViewBackground());
}

TableView::~TableView() {
  // Cells go before the pool's and the table's other members.
  visible_.clear();
}

void TableView::setTableDelegate(TableViewDelegate* delegate) {
  tableDelegate_ = delegate;
  setDelegate(delegate);
}

void TableView::setTableHeaderView(std::unique_ptr<View> view) {
  if (headerView_) headerView_->removeFromSuperview();
  headerView_ = view ? addSubview(std::move(view)) : nullptr;
  if (loaded_) reloadData();
}

void TableView::setTableFooterView(std::unique_ptr<View> view) {
  if (footerView_) footerView_->removeFromSuperview();
  footerView_ = view ? addSubview(std::move(view)) : nullptr;
  if (loaded_) reloadData();
}

void TableView::registerCellFactory(const std::string& identifier, std::function<std::unique_ptr<TableViewCell>()> factory) {
  reusePool_.registerFactory(identifier, std::move(factory));
}

std::unique_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
  return reusePool_.dequeue(identifier);
}

void TableView::computeLayout() {
  sections_.clear();
  const double width = bounds().width;
  double y = 0;
  if (headerView_) {
    const Rect f = headerView_->frame();
    headerView_->setFrame({0, 0, width, f.height});
    y = f.height;
  }
  const int count = dataSource_ ? std::max(0, dataSource_->numberOfSections(*this)) : 0;
  for (int s = 0; s < count; ++s) {
    Section section;
    section.headerY = y;
    std::optional<double> header = tableDelegate_ ? tableDelegate_->heightForHeader(*this, s) : std::nullopt;
    section.headerHeight = header.value_or(sectionHeaderHeight_);
    y += section.headerHeight;
    const int rows = std::max(0, dataSource_->numberOfRows(*this, s));
    for (int r = 0; r < rows; ++r) {
      std::optional<double> h = tableDelegate_ ? tableDelegate_->heightForRow(*this, {s, r}) : std::nullopt;
      section.rowY.push_back(y);
      section.rowHeight.push_back(h.value_or(rowHeight_));
      y += section.rowHeight.back();
    }
    std::optional<double> footer = tableDelegate_ ? tableDelegate_->heightForFooter(*this, s) : std::nullopt;
    section.footerHeight = footer.value_or(sectionFooterHeight_);
    y += section.footerHeight;
    sections_.push_back(std::move(section));
  }
  if (footerView_) {
    const Rect f = footerView_->frame();
    footerView_->setFrame({0, y, width, f.height});
    y += f.height;
  }
  setContentSize({width, y});
}

void TableView::recycle(IndexPath indexPath) {
  auto it = visible_.find(indexPath);
  if (it == visible_.end()) return;
  TableViewCell* cell = it->second;
  visible_.erase(it);
  if (deleting_ && *deleting_ == indexPath) hideDeleteConfirmation();
  std::unique_ptr<View> owned = cell->removeFromSuperview();
  cell->table_ = nullptr;
  cell->setSelected(false, false);
  if (tableDelegate_) tableDelegate_->didEndDisplayingCell(*this, *cell, indexPath);
  reusePool_.put(std::unique_ptr<TableViewCell>(static_cast<TableViewCell*>(owned.release())));
}

void TableView::layoutVisibleRows() {
  if (!loaded_ || !dataSource_) return;
  const Rect visible = bounds();
  std::vector<IndexPath> wanted;
  for (int s = 0; s < numberOfSections(); ++s) {
    const Section& section = sections_[static_cast<size_t>(s)];
    for (size_t r = 0; r < section.rowY.size(); ++r) {
      const Rect row{0, section.rowY[r], visible.width, section.rowHeight[r]};
      if (row.maxY() > visible.y && row.y < visible.maxY() && row.height > 0) wanted.push_back({s, static_cast<int>(r)});
    }
  }
  std::vector<IndexPath> gone;
  for (const auto& [path, cell] : visible_) {
    if (!std::binary_search(wanted.begin(), wanted.end(), path)) gone.push_back(path);
  }
  for (const IndexPath& path : gone) recycle(path);
  for (const IndexPath& path : wanted) {
    if (visible_.count(path)) {
      visible_[path]->setFrame(rectForRow(path));
      continue;
    }
    std::unique_ptr<TableViewCell> made = dataSource_->cellForRow(*this, path);
    if (!made) made = std::make_unique<TableViewCell>();
    TableViewCell* cell = made.get();
    cell->table_ = this;
    cell->setFrame(rectForRow(path));
    insertSubviewAt(std::move(made), 0);
    visible_[path] = cell;
    const bool selected = std::find(selected_.begin(), selected_.end(), path) != selected_.end();
    cell->setSelected(selected, false);
    if (tableDelegate_) tableDelegate_->willDisplayCell(*this, *cell, path);
  }
  // Section headers on screen.
  for (int s = 0; s < numberOfSections(); ++s) {
    const Rect r = rectForHeader(s);
    const bool shown = r.height > 0 && r.maxY() > visible.y && r.y < visible.maxY();
    auto it = visibleHeaders_.find(s);
    if (!shown) {
      if (it != visibleHeaders_.end()) {
        it->second->removeFromSuperview();
        visibleHeaders_.erase(it);
      }
      continue;
    }
    if (it != visibleHeaders_.end()) continue;
    std::unique_ptr<View> header = tableDelegate_ ? tableDelegate_->viewForHeader(*this, s) : nullptr;
    if (!header) continue;
    header->setFrame(r);
    View* raw = addSubview(std::move(header));
    visibleHeaders_[s] = raw;
    if (tableDelegate_) tableDelegate_->willDisplayHeaderView(*this, *raw, s);
  }
  layoutSectionIndex();
}

void TableView::layoutSubviews() {
  if (!loaded_) {
    reloadData();
    return;
  }
  layoutVisibleRows();
}

void TableView::reloadData() {
  hideDeleteConfirmation();
  std::vector<IndexPath> shown;
  for (const auto& entry : visible_) shown.push_back(entry.first);
  for (const IndexPath& path : shown) recycle(path);
  for (auto& [s, header] : visibleHeaders_) header->removeFromSuperview();
  visibleHeaders_.clear();
  selected_.clear();
  loaded_ = true;
  computeLayout();
  indexTitles_ = dataSource_ ? dataSource_->sectionIndexTitles(*this) : std::vector<std::string>();
  if (indexTitles_.empty() && indexView_) {
    indexView_->removeFromSuperview();
    indexView_ = nullptr;
  } else if (!indexTitles_.empty() && !indexView_) {
    indexView_ = addSubview(std::make_unique<SectionIndexStrip>(*this));
  }
  layoutVisibleRows();
}

void TableView::layoutSectionIndex() {
  if (!indexView_) return;
  const Rect b = bounds();
  indexView_->setFrame({b.maxX() - kIndexWidth, b.y, kIndexWidth, b.height});
  indexView_->setNeedsDisplay();
  bringSubviewToFront(indexView_);
}

void TableView::scrollToSectionIndex(int index) {
  if (!dataSource_ || index < 0 || static_cast<size_t>(index) >= indexTitles_.size()) return;
  const int section = dataSource_->sectionForSectionIndexTitle(*this, indexTitles_[static_cast<size_t>(index)], index);
  if (section < 0 || section >= numberOfSections()) return;
  const double y = std::clamp(rectForHeader(section).y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({bounds().x, y}, false);
}

void TableView::reloadSections(const std::vector<int>& /*sections*/) { reloadData(); }

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths) {
  const std::vector<IndexPath> keep = selected_;
  for (const IndexPath& path : indexPaths) recycle(path);
  computeLayout();
  layoutVisibleRows();
  selected_ = keep;
}

void TableView::insertRows(const std::vector<IndexPath>& /*indexPaths*/) { reloadData(); }
void TableView::deleteRows(const std::vector<IndexPath>& /*indexPaths*/) { reloadData(); }

int TableView::numberOfRows(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return static_cast<int>(sections_[static_cast<size_t>(section)].rowY.size());
}

TableViewCell* TableView::cellForRow(IndexPath indexPath) const {
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (const auto& [path, c] : visible_) {
    if (c == cell) return path;
  }
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const {
  for (int s = 0; s < numberOfSections(); ++s) {
    const Section& section = sections_[static_cast<size_t>(s)];
    for (size_t r = 0; r < section.rowY.size(); ++r) {
      if (point.y >= section.rowY[r] && point.y < section.rowY[r] + section.rowHeight[r]) {
        return IndexPath{s, static_cast<int>(r)};
      }
    }
  }
  return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> paths;
  for (const auto& entry : visible_) paths.push_back(entry.first);
  return paths;
}

std::vector<TableViewCell*> TableView::visibleCells() const {
  std::vector<TableViewCell*> cells;
  for (const auto& entry : visible_) cells.push_back(entry.second);
  return cells;
}

Rect TableView::rectForRow(IndexPath p) const {
  if (p.section < 0 || p.section >= numberOfSections()) return {};
  const Section& s = sections_[static_cast<size_t>(p.section)];
  if (p.row < 0 || p.row >= static_cast<int>(s.rowY.size())) return {};
  return {0, s.rowY[static_cast<size_t>(p.row)], bounds().width, s.rowHeight[static_cast<size_t>(p.row)]};
}

Rect TableView::rectForHeader(int section) const {
  if (section < 0 || section >= numberOfSections()) return {};
  const Section& s = sections_[static_cast<size_t>(section)];
  return {0, s.headerY, bounds().width, s.headerHeight};
}

void TableView::scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated) {
  const Rect row = rectForRow(indexPath);
  const Rect b = bounds();
  double y = b.y;
  switch (position) {
    case TableViewScrollPosition::kTop: y = row.y; break;
    case TableViewScrollPosition::kMiddle: y = row.midY() - b.height / 2; break;
    case TableViewScrollPosition::kBottom: y = row.maxY() - b.height; break;
    case TableViewScrollPosition::kNone: scrollRectToVisible(row, animated); return;
  }
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({b.x, y}, animated);
}

void TableView::selectRow(std::optional<IndexPath> indexPath, bool /*animated*/, TableViewScrollPosition position) {
  if (!indexPath) {
    for (const IndexPath& p : std::vector<IndexPath>(selected_)) deselectRow(p, false);
    return;
  }
  if (!allowsMultipleSelection_) {
    for (const IndexPath& p : std::vector<IndexPath>(selected_)) {
      if (p != *indexPath) deselectRow(p, false);
    }
  }
  if (std::find(selected_.begin(), selected_.end(), *indexPath) == selected_.end()) selected_.push_back(*indexPath);
  if (TableViewCell* cell = cellForRow(*indexPath)) cell->setSelected(true, false);
  if (position != TableViewScrollPosition::kNone) scrollToRow(*indexPath, position, false);
}

void TableView::deselectRow(IndexPath indexPath, bool animated) {
  std::erase(selected_, indexPath);
  if (TableViewCell* cell = cellForRow(indexPath)) cell->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *std::min_element(selected_.begin(), selected_.end());
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  std::vector<IndexPath> sorted = selected_;
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

void TableView::setEditing(bool editing, bool /*animated*/) {
  editing_ = editing;
  if (!editing) hideDeleteConfirmation();
}

bool TableView::showDeleteConfirmation(IndexPath indexPath) {
  if (!dataSource_ || !dataSource_->canEditRow(*this, indexPath)) return false;
  TableViewCell* cell = cellForRow(indexPath);
  if (!cell) return false;
  hideDeleteConfirmation();
  const std::string title =
      tableDelegate_ ? tableDelegate_->titleForDeleteConfirmationButton(*this, indexPath) : std::string("Delete");
  auto button = std::make_unique<Button>();
  button->setTitle(title, ControlState::kNormal);
  button->setBackgroundColor(Color::fromRGB(0xFF3B30));
  button->setName("deleteConfirmation");
  // Safe: the button belongs to a cell of this table.
  button->addAction(ControlEvent::kTouchUpInside, [this, indexPath](Control&) {
    hideDeleteConfirmation();
    editing_ = false;
    if (dataSource_) dataSource_->commitEditingStyle(*this, TableViewCellEditingStyle::kDelete, indexPath);
  });
  cell->deleteButton_ = cell->addSubview(std::move(button));
  cell->setNeedsLayout();
  cell->layoutIfNeeded();
  deleting_ = indexPath;
  editing_ = true;
  return true;
}

void TableView::hideDeleteConfirmation() {
  if (!deleting_) return;
  if (TableViewCell* cell = cellForRow(*deleting_); cell && cell->deleteButton_) {
    // The button may be running the handler that hid it.
    Button* button = cell->deleteButton_;
    cell->deleteButton_ = nullptr;
    button->setHidden(true);
    MainQueue::deleteSoon(button->removeFromSuperview());
  }
  deleting_.reset();
  editing_ = false;
}

bool TableView::canUseDrag(Point start, Point translation) {
  if (std::abs(translation.x) > std::abs(translation.y)) {
    if (deleting_) return true;
    // Only a leftward drag shows a row's delete button: a rightward one is
    // left to what is around the table (a pager turns back).
    const std::optional<IndexPath> path = translation.x < 0 ? indexPathForRowAtPoint(start) : std::nullopt;
    if (path && dataSource_ && dataSource_->canEditRow(*this, *path)) return true;
  }
  return ScrollView::canUseDrag(start, translation);
}

void TableView::horizontalSwipe(Point start, double dx) {
  if (dx > -30) {
    hideDeleteConfirmation();
    return;
  }
  if (std::optional<IndexPath> path = indexPathForRowAtPoint(start)) showDeleteConfirmation(*path);
}

void TableView::didTapCell(TableViewCell* cell) {
  if (deleting_) {
    hideDeleteConfirmation();
    return;
  }
  if (!allowsSelection_) return;
  std::optional<IndexPath> path = indexPathForCell(cell);
  if (!path) return;
  const bool wasSelected = std::find(selected_.begin(), selected_.end(), *path) != selected_.end();
  if (allowsMultipleSelection_ && wasSelected) {
    deselectRow(*path, false);
    if (tableDelegate_) tableDelegate_->didDeselectRow(*this, *path);
    return;
  }
  selectRow(*path, false, TableViewScrollPosition::kNone);
  if (tableDelegate_) tableDelegate_->didSelectRow(*this, *path);
}

void TableView::describe(std::vector<std::string>& fields) const {
  ScrollView::describe(fields);
  fields.push_back("sections=" + std::to_string(sections_.size()));
}

}  // namespace kit
