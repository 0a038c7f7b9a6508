#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/gui/Button.h"
#include "kit/gui/Label.h"
#include "kit/gui/ReusePool.h"
#include "kit/gui/ScrollView.h"

namespace kit {

class TableView;

struct IndexPath {
  int section = 0;
  int row = 0;  // the item of a collection view
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

enum class TableViewCellStyle { kDefault, kValue1, kValue2, kSubtitle };
enum class TableViewCellSelectionStyle { kNone, kBlue, kGray, kDefault };
enum class TableViewScrollPosition { kNone, kTop, kMiddle, kBottom };
enum class TableViewCellEditingStyle { kNone, kDelete, kInsert };
enum class TableViewSeparatorStyle { kNone, kSingleLine };

// A row of a table: a content view for the row's own views, and for the
// standard styles a text label and a detail label.
class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::kDefault, std::string reuseIdentifier = "");
  ~TableViewCell() override;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  View* contentView() const { return contentView_; }
  Label* textLabel();
  Label* detailTextLabel();
  View* accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::unique_ptr<View> view);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated);
  // Called before the cell is handed out again by dequeueReusableCell.
  virtual void prepareForReuse() {}

  // The delete button shown after a swipe (null when not shown).
  Button* deleteConfirmationButton() const { return deleteButton_; }

  void touchesBegan(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  void describe(std::vector<std::string>& fields) const override;

 protected:
  void layoutSubviews() override;

 private:
  friend class TableView;
  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  View* contentView_ = nullptr;
  Label* textLabel_ = nullptr;
  Label* detailLabel_ = nullptr;
  View* accessoryView_ = nullptr;
  Button* deleteButton_ = nullptr;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::kDefault;
  bool selected_ = false;
  bool highlighted_ = false;
  TableView* table_ = nullptr;
};

// Where a table's rows come from. numberOfRows and cellForRow are required.
class TableViewDataSource {
 public:
  virtual int numberOfSections(TableView& /*tableView*/) { return 1; }
  virtual int numberOfRows(TableView& tableView, int section) = 0;
  // A new cell, or one from tableView.dequeueReusableCell(identifier).
  virtual std::unique_ptr<TableViewCell> cellForRow(TableView& tableView, IndexPath indexPath) = 0;
  virtual bool canEditRow(TableView& /*tableView*/, IndexPath /*indexPath*/) { return false; }
  virtual void commitEditingStyle(TableView& /*tableView*/, TableViewCellEditingStyle /*style*/,
                                  IndexPath /*indexPath*/) {}
  virtual std::vector<std::string> sectionIndexTitles(TableView& /*tableView*/) { return {}; }
  virtual int sectionForSectionIndexTitle(TableView& /*tableView*/, const std::string& /*title*/, int index) {
    return index;
  }

 protected:
  ~TableViewDataSource() = default;
};

// What a table tells (and asks) its delegate. Every method is optional;
// heights answer nullopt for the table's defaults.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> heightForRow(TableView& /*tableView*/, IndexPath /*indexPath*/) { return {}; }
  virtual std::optional<double> heightForHeader(TableView& /*tableView*/, int /*section*/) { return {}; }
  virtual std::optional<double> heightForFooter(TableView& /*tableView*/, int /*section*/) { return {}; }
  virtual std::unique_ptr<View> viewForHeader(TableView& /*tableView*/, int /*section*/) { return nullptr; }
  virtual std::unique_ptr<View> viewForFooter(TableView& /*tableView*/, int /*section*/) { return nullptr; }
  virtual void didSelectRow(TableView& /*tableView*/, IndexPath /*indexPath*/) {}
  virtual void didDeselectRow(TableView& /*tableView*/, IndexPath /*indexPath*/) {}
  virtual void willDisplayCell(TableView& /*tableView*/, TableViewCell& /*cell*/, IndexPath /*indexPath*/) {}
  virtual void didEndDisplayingCell(TableView& /*tableView*/, TableViewCell& /*cell*/, IndexPath /*indexPath*/) {}
  virtual void willDisplayHeaderView(TableView& /*tableView*/, View& /*view*/, int /*section*/) {}
  virtual void didHighlightRow(TableView& /*tableView*/, IndexPath /*indexPath*/) {}
  virtual void didUnhighlightRow(TableView& /*tableView*/, IndexPath /*indexPath*/) {}
  virtual std::string titleForDeleteConfirmationButton(TableView& /*tableView*/, IndexPath /*indexPath*/) {
    return "Delete";
  }

 protected:
  ~TableViewDelegate() = default;
};

// A vertical list of rows in sections (plain or grouped style). Only the rows
// on screen have cells; a cell that scrolls away goes to a reuse pool by its
// identifier. Selection by tap (the delegate hears didSelectRow), and, for
// rows the data source lets edit, swipe-to-delete with a confirmation button.
// The data source and delegate are plain pointers: the screen that owns the
// table is usually both.
class TableView : public ScrollView {
 public:
  enum class Style { kPlain, kGrouped };

  explicit TableView(const Rect& frame = {}, Style style = Style::kPlain);
  ~TableView() override;

  Style style() const { return style_; }
  TableViewDataSource* dataSource() const { return dataSource_; }
  void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
  TableViewDelegate* tableDelegate() const { return tableDelegate_; }
  // Also the scroll view's delegate.
  void setTableDelegate(TableViewDelegate* delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
  TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewSeparatorStyle style) { separatorStyle_ = style; }
  Color sectionIndexColor() const { return sectionIndexColor_; }
  void setSectionIndexColor(Color color) { sectionIndexColor_ = color; }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

  View* tableHeaderView() const { return headerView_; }
  void setTableHeaderView(std::unique_ptr<View> view);
  View* tableFooterView() const { return footerView_; }
  void setTableFooterView(std::unique_ptr<View> view);

  // Asks the data source again for everything.
  void reloadData();
  void reloadSections(const std::vector<int>& sections);
  void reloadRows(const std::vector<IndexPath>& indexPaths);
  void insertRows(const std::vector<IndexPath>& indexPaths);
  void deleteRows(const std::vector<IndexPath>& indexPaths);
  void beginUpdates() {}
  void endUpdates() { reloadData(); }

  // Reuse: a cell of that identifier from the pool, or null; with a registered
  // factory for the identifier, never null.
  std::unique_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
  void registerCellFactory(const std::string& identifier, std::function<std::unique_ptr<TableViewCell>()> factory);
  // Cells of that identifier waiting in the pool.
  size_t reusableCellCountForTesting(const std::string& identifier) const {
    return reusePool_.waitingCount(identifier);
  }

  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfRows(int section) const;
  TableViewCell* cellForRow(IndexPath indexPath) const;  // visible rows only
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::vector<TableViewCell*> visibleCells() const;
  Rect rectForRow(IndexPath indexPath) const;
  Rect rectForHeader(int section) const;
  void scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated);

  void selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
  void deselectRow(IndexPath indexPath, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const;

  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated = false);
  // Shows the delete button on a row (what a swipe to the left does).
  bool showDeleteConfirmation(IndexPath indexPath);

  // The data source's section index titles, as the strip along the right
  // edge shows them (drawn in sectionIndexColor); empty when it gives none.
  const std::vector<std::string>& sectionIndexTitlesShown() const { return indexTitles_; }
  View* sectionIndexView() const { return indexView_; }
  // What touching title `index` of the strip does: its section moves to the top.
  void scrollToSectionIndex(int index);

  // A tap on a row's cell (from the cell's touches).
  void didTapCell(TableViewCell* cell);
  void describe(std::vector<std::string>& fields) const override;

 protected:
  void layoutSubviews() override;
  void contentOffsetDidChange() override { layoutVisibleRows(); }
  void horizontalSwipe(Point start, double dx) override;
  // A sideways drag on a row that can be deleted (or while a delete button
  // shows) is this table's, even where it cannot scroll sideways.
  bool canUseDrag(Point start, Point translation) override;

 private:
  struct Section {
    double headerY = 0;
    double headerHeight = 0;
    double footerHeight = 0;
    std::vector<double> rowY;
    std::vector<double> rowHeight;
  };
  void computeLayout();
  void layoutVisibleRows();
  void recycle(IndexPath indexPath);
  void hideDeleteConfirmation();
  void layoutSectionIndex();

  Style style_;
  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* tableDelegate_ = nullptr;
  double rowHeight_ = 44;
  double sectionHeaderHeight_ = 0;
  double sectionFooterHeight_ = 0;
  TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::kSingleLine;
  Color sectionIndexColor_ = Color::fromRGB(0x007AFF);
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool editing_ = false;
  bool loaded_ = false;
  View* headerView_ = nullptr;
  View* footerView_ = nullptr;
  std::vector<Section> sections_;
  std::map<IndexPath, TableViewCell*> visible_;
  std::map<int, View*> visibleHeaders_;
  std::vector<std::string> indexTitles_;
  View* indexView_ = nullptr;
  ReusePool<TableViewCell> reusePool_;
  std::vector<IndexPath> selected_;
  std::optional<IndexPath> deleting_;
};

}  // namespace kit
