#include "kit/gui/TableView.h"

#include <gtest/gtest.h>

#include "kit/gui/CollectionView.h"
#include "kit/gui/Window.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/TestEnvironment.h"

namespace kit {
namespace {

// 100 rows of 50 points in a 320 x 200 table: four rows on screen.
class TableViewTest : public ::testing::Test, public TableViewDataSource, public TableViewDelegate {
 protected:
  TableViewTest() {
    window_.makeKeyAndVisible();
    table_ = window_.addSubview(std::make_unique<TableView>(Rect{0, 100, 320, 200}));
    table_->setDataSource(this);
    table_->setTableDelegate(this);
    table_->setRowHeight(50);
    table_->layoutIfNeeded();
  }

  int numberOfRows(TableView&, int) override { return rows_; }
  std::unique_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override {
    std::unique_ptr<TableViewCell> cell = table.dequeueReusableCell("row");
    if (!cell) {
      cell = std::make_unique<TableViewCell>(TableViewCellStyle::kDefault, "row");
      ++made_;
    }
    cell->textLabel()->setText("row " + std::to_string(path.row));
    return cell;
  }
  bool canEditRow(TableView&, IndexPath path) override { return path.row % 2 == 0; }
  void commitEditingStyle(TableView& table, TableViewCellEditingStyle, IndexPath path) override {
    deleted_.push_back(path.row);
    --rows_;
    table.deleteRows({path});
  }
  void didSelectRow(TableView& table, IndexPath path) override {
    selected_.push_back(path.row);
    table.deselectRow(path, true);
  }
  std::string titleForDeleteConfirmationButton(TableView&, IndexPath) override { return "删除"; }

  testing::TestEnvironment env_;
  Window window_;
  TableView* table_ = nullptr;
  int rows_ = 100;
  int made_ = 0;
  std::vector<int> selected_;
  std::vector<int> deleted_;
};

TEST_F(TableViewTest, OnlyRowsOnScreenHaveCellsAndCellsAreReused) {
  EXPECT_EQ(table_->contentSize(), (Size{320, 5000}));
  EXPECT_EQ(table_->visibleCells().size(), 4u);
  EXPECT_EQ(made_, 4);
  table_->setContentOffset({0, 1000});
  ASSERT_NE(table_->cellForRow({0, 20}), nullptr);
  EXPECT_EQ(table_->cellForRow({0, 20})->textLabel()->text(), "row 20");
  EXPECT_EQ(table_->cellForRow({0, 0}), nullptr);
  EXPECT_EQ(made_, 4);  // the same four cells, reused
  table_->scrollToRow({0, 99}, TableViewScrollPosition::kBottom, false);
  EXPECT_EQ(table_->contentOffset().y, 4800);
  EXPECT_NE(table_->cellForRow({0, 99}), nullptr);
}

TEST_F(TableViewTest, TappingARowSelectsIt) {
  ASSERT_TRUE(testing::tap(table_->cellForRow({0, 2})));
  EXPECT_EQ(selected_, (std::vector<int>{2}));
  EXPECT_FALSE(table_->indexPathForSelectedRow());  // the delegate deselected it

  table_->selectRow(IndexPath{0, 1}, false, TableViewScrollPosition::kNone);
  EXPECT_TRUE(table_->cellForRow({0, 1})->isSelected());
  table_->selectRow(IndexPath{0, 3}, false, TableViewScrollPosition::kNone);
  EXPECT_FALSE(table_->cellForRow({0, 1})->isSelected());
  EXPECT_EQ(table_->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 3}}));
}

TEST_F(TableViewTest, SwipeToDeleteAsksTheDataSource) {
  testing::swipe(table_->cellForRow({0, 1}), testing::SwipeDirection::kLeft);
  EXPECT_EQ(table_->cellForRow({0, 1})->deleteConfirmationButton(), nullptr);  // row 1 is not editable

  testing::swipe(table_->cellForRow({0, 2}), testing::SwipeDirection::kLeft);
  Button* confirm = table_->cellForRow({0, 2})->deleteConfirmationButton();
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->currentTitle(), "删除");
  EXPECT_TRUE(testing::tap(confirm));
  env_.runUntilIdle();
  EXPECT_EQ(deleted_, (std::vector<int>{2}));
  EXPECT_EQ(table_->numberOfRows(0), 99);
}

// In a pager, a deletable row takes a leftward drag (its delete button) and
// leaves a rightward one to the pager, which turns back.
TEST_F(TableViewTest, ARightwardDragOnADeletableRowTurnsThePagerAroundIt) {
  auto* pager = window_.addSubview(std::make_unique<ScrollView>(Rect{0, 100, 320, 200}));
  pager->setPagingEnabled(true);
  pager->setContentSize({640, 200});
  std::unique_ptr<View> table = table_->removeFromSuperview();
  table->setFrame({320, 0, 320, 200});
  pager->addSubview(std::move(table));
  pager->setContentOffset({320, 0});
  window_.layoutIfNeeded();

  testing::swipe(table_->cellForRow({0, 2}), testing::SwipeDirection::kLeft);
  EXPECT_NE(table_->cellForRow({0, 2})->deleteConfirmationButton(), nullptr);
  EXPECT_EQ(pager->contentOffset().x, 320);
  testing::swipe(table_->cellForRow({0, 2}), testing::SwipeDirection::kRight);  // hides the button
  EXPECT_EQ(table_->cellForRow({0, 2})->deleteConfirmationButton(), nullptr);
  EXPECT_EQ(pager->contentOffset().x, 320);

  testing::drag(table_->cellForRow({0, 2}), {200, 0});
  env_.fastForwardBy(kit::seconds(ScrollView::kSettleDuration));
  EXPECT_EQ(pager->contentOffset().x, 0);
}

TEST_F(TableViewTest, DraggingPastTheTopPullsAndSettlesBack) {
  struct Recorder : ScrollViewDelegate {
    std::vector<std::string> events;
    double lowest = 0;
    void scrollViewDidScroll(ScrollView& s) override { lowest = std::min(lowest, s.contentOffset().y); }
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("begin"); }
    void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override {
      events.push_back(std::string("end ") + (decelerate ? "decelerate" : "still") + " " +
                       std::to_string(static_cast<int>(s.contentOffset().y)));
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("settled"); }
  } recorder;
  table_->setDelegate(&recorder);
  testing::drag(table_, {0, 80});
  EXPECT_EQ(recorder.lowest, -80);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"begin", "end decelerate -80"}));
  EXPECT_EQ(table_->contentOffset().y, 0);
  env_.fastForwardBy(kit::seconds(0.3));
  EXPECT_EQ(recorder.events.back(), "settled");
  table_->setDelegate(this);
}

TEST_F(TableViewTest, ReloadAsksAgainAndClearsSelection) {
  table_->selectRow(IndexPath{0, 1}, false, TableViewScrollPosition::kNone);
  rows_ = 2;
  table_->reloadData();
  EXPECT_EQ(table_->visibleCells().size(), 2u);
  EXPECT_FALSE(table_->indexPathForSelectedRow());
  EXPECT_EQ(table_->contentSize().height, 100);
}

TEST(CollectionViewTest, FlowsItemsIntoRowsAndReportsTaps) {
  testing::TestEnvironment env;
  struct Grid : CollectionViewDataSource, CollectionViewDelegate {
    int numberOfItems(CollectionView&, int) override { return 7; }
    std::unique_ptr<CollectionViewCell> cellForItem(CollectionView& view, IndexPath) override {
      auto cell = view.dequeueReusableCell("reportGridCell");
      return cell ? std::move(cell) : std::make_unique<CollectionViewCell>("reportGridCell");
    }
    void didSelectItem(CollectionView&, IndexPath path) override { tapped.push_back(path.row); }
    std::vector<int> tapped;
  } grid;
  Window window;
  window.makeKeyAndVisible();
  auto* view = window.addSubview(std::make_unique<CollectionView>(Rect{0, 0, 320, 400}));
  view->setItemSize({100, 100});
  view->setMinimumInteritemSpacing(10);
  view->setMinimumLineSpacing(10);
  view->setDataSource(&grid);
  view->setCollectionDelegate(&grid);
  view->layoutIfNeeded();
  EXPECT_EQ(view->frameForItem({0, 3}), (Rect{0, 110, 100, 100}));
  EXPECT_EQ(view->contentSize().height, 320);
  EXPECT_TRUE(testing::tap(view->cellForItem({0, 4})));
  EXPECT_EQ(grid.tapped, (std::vector<int>{4}));
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// Ten sections of five 44-point rows in a 320 x 300 table, indexed "A".."J".
class TableViewSectionIndexTest : public ::testing::Test, public TableViewDataSource {
 protected:
  TableViewSectionIndexTest() {
    window_.makeKeyAndVisible();
    table_ = window_.addSubview(std::make_unique<TableView>(Rect{0, 0, 320, 300}));
    table_->setDataSource(this);
    table_->layoutIfNeeded();
  }
  int numberOfSections(TableView&) override { return 10; }
  int numberOfRows(TableView&, int) override { return 5; }
  std::unique_ptr<TableViewCell> cellForRow(TableView&, IndexPath) override { return std::make_unique<TableViewCell>(); }
  std::vector<std::string> sectionIndexTitles(TableView&) override { return titles_; }

  testing::TestEnvironment env_;
  Window window_;
  TableView* table_ = nullptr;
  std::vector<std::string> titles_{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
};

TEST_F(TableViewSectionIndexTest, TouchingATitleBringsItsSectionToTheTop) {
  ASSERT_NE(table_->sectionIndexView(), nullptr);
  EXPECT_EQ(table_->sectionIndexTitlesShown(), titles_);
  // Ten 16-point titles centred in 300 points: "C" spans 102 to 118.
  testing::tapAt(table_->convertPointToView({312, 110}, nullptr));
  EXPECT_EQ(table_->contentOffset().y, 2 * 5 * 44);
  // The strip stays at the right edge of what shows, and the last sections stop at the end.
  EXPECT_EQ(table_->sectionIndexView()->frame().y, 440);
  testing::tapAt(table_->convertPointToView({312, 440 + 296}, nullptr));
  EXPECT_EQ(table_->contentOffset().y, table_->maximumContentOffset().y);

  titles_.clear();
  table_->reloadData();
  EXPECT_EQ(table_->sectionIndexView(), nullptr);
}

}  // namespace
}  // namespace kit
