#include "core/kit/QKViewController.h"

#include <gtest/gtest.h>

#include "core/kit/QKTableView.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Application.h"
#include "kit/testing/TestEnvironment.h"

namespace {

class ListScreen : public kit::ViewController {};
class DetailScreen : public kit::ViewController {};
class SpecialDetailScreen : public DetailScreen {};

class QKViewControllerTest : public ::testing::Test {
 protected:
  QKViewControllerTest() {
    nav_ = window_.setRootViewController(
        kit::ViewController::create<kit::NavigationController>(kit::ViewController::create<ListScreen>()));
    window_.makeKeyAndVisible();
  }

  kit::testing::TestEnvironment env_;
  kit::Window window_;
  kit::NavigationController* nav_ = nullptr;
};

TEST_F(QKViewControllerTest, StackQueries) {
  kit::ViewController* root = nav_->rootViewController();
  auto* first = nav_->pushViewController(kit::ViewController::create<SpecialDetailScreen>(), false);
  auto* second = nav_->pushViewController(kit::ViewController::create<DetailScreen>(), false);
  ListScreen outsider;
  EXPECT_EQ(QKNavigationController::qk_previousViewControllerForViewController(*nav_, root), nullptr);
  EXPECT_EQ(QKNavigationController::qk_previousViewControllerForViewController(*nav_, &outsider), nullptr);
  EXPECT_EQ(QKNavigationController::qk_previousViewControllerForViewController(*nav_, second), first);
  const std::type_info* previousClass = QKNavigationController::qk_previousViewControllerClassForViewController(*nav_, second);
  ASSERT_NE(previousClass, nullptr);
  EXPECT_EQ(*previousClass, typeid(SpecialDetailScreen));
  EXPECT_EQ(QKNavigationController::qk_previousViewControllerClassForViewController(*nav_, root), nullptr);
  EXPECT_TRUE(QKNavigationController::qk_hasViewControllerWithClass<DetailScreen>(*nav_, second));
  EXPECT_FALSE(QKNavigationController::qk_hasViewControllerWithClass<DetailScreen>(*nav_, first));
  EXPECT_FALSE(QKNavigationController::qk_hasViewControllerWithClass<ListScreen>(*nav_, root));
  EXPECT_EQ(QKNavigationController::qk_viewControllersForClass<DetailScreen>(*nav_).size(), 2u);
  EXPECT_EQ(QKNavigationController::qk_viewControllerForClass<DetailScreen>(*nav_), first);

  nav_->pushViewController(kit::ViewController::create<ListScreen>(), false);
  auto popped = QKNavigationController::qk_popToViewControllerClass<DetailScreen>(*nav_, false);
  ASSERT_TRUE(popped);
  EXPECT_EQ(popped->size(), 2u);
  EXPECT_EQ(nav_->topViewController(), first);
  EXPECT_FALSE(QKNavigationController::qk_popToViewControllerClass<kit::NavigationController>(*nav_, false));

  kit::ViewController* gone =
      QKNavigationController::qk_popThenPushViewController(*nav_, kit::ViewController::create<ListScreen>(), false);
  EXPECT_EQ(gone, first);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
  env_.runUntilIdle();
}

TEST_F(QKViewControllerTest, DefaultFrameLeavesOutTheBars) {
  auto* screen = nav_->pushViewController(kit::ViewController::create<DetailScreen>(), false);
  EXPECT_EQ(QKViewController::qk_defaultViewFrame(*screen).height, 504);
  nav_->setNavigationBarHidden(true);
  EXPECT_EQ(QKViewController::qk_defaultViewFrame(*screen).height, 548);
  ListScreen alone;
  EXPECT_EQ(QKViewController::qk_defaultViewFrame(alone), (kit::Rect{0, 0, 320, 548}));
}

TEST_F(QKViewControllerTest, ChildrenAndPresentation) {
  auto* list = static_cast<ListScreen*>(nav_->rootViewController());
  auto* child = QKViewController::qk_addChildViewController(*list, kit::ViewController::create<DetailScreen>(), nullptr);
  EXPECT_EQ(child->view()->superview(), list->view());
  EXPECT_EQ(child->parentViewController(), list);
  EXPECT_EQ(QKResponder::qk_viewController(child->view()), child);
  std::unique_ptr<kit::ViewController> removed = QKViewController::qk_removeFromParentViewControllerAndView(*child);
  EXPECT_EQ(removed.get(), child);
  EXPECT_EQ(child->view()->superview(), nullptr);

  EXPECT_EQ(QKViewController::qk_rootViewControllerWhichCanPresentModalViewController(), nav_);
  auto* modal = nav_->presentViewController(kit::ViewController::create<DetailScreen>(), false);
  EXPECT_EQ(QKViewController::qk_rootViewControllerWhichCanPresentModalViewController(), modal);
}

TEST_F(QKViewControllerTest, MainWindowIsNeverTheAlertsAndAlertsSayOK) {
  QKAlertView::qk_showWithTitle("提示", "内容");
  ASSERT_EQ(kit::SystemSheet::visibleSheets().size(), 1u);
  kit::SystemSheet* alert = kit::SystemSheet::visibleSheets().front();
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
  alert->window()->makeKey();
  EXPECT_EQ(QKWindow::qk_mainWindow(), &window_);
  alert->dismissWithClickedButtonIndex(0, false);
  env_.runUntilIdle();
}

TEST_F(QKViewControllerTest, TableHelpers) {
  struct Rows : kit::TableViewDataSource, kit::TableViewDelegate {
    int numberOfSections(kit::TableView&) override { return 2; }
    int numberOfRows(kit::TableView&, int) override { return 10; }
    std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& table, kit::IndexPath) override {
      return QKTableView::qk_dequeueReusableCellWithDefaultIdentifier(table);
    }
    std::optional<double> heightForRow(kit::TableView&, kit::IndexPath path) override {
      return path.row == 1 ? std::optional<double>(80) : std::nullopt;
    }
  } rows;
  kit::TableView grouped({0, 0, 320, 400}, kit::TableView::Style::kGrouped);
  QKTableView::qk_registerClassForCellWithDefaultReuseIdentifier<kit::TableViewCell>(grouped);
  grouped.setDataSource(&rows);
  grouped.setTableDelegate(&rows);
  grouped.setAllowsMultipleSelection(true);
  grouped.layoutIfNeeded();
  EXPECT_EQ(QKTableView::qk_cellSize(grouped), (kit::Size{300, 44}));
  EXPECT_EQ(QKTableView::qk_cellSizeForIndexPath(grouped, kit::IndexPath{0, 1}), (kit::Size{300, 80}));
  EXPECT_EQ(grouped.cellForRow({0, 0})->reuseIdentifier(), "QKDefaultCellIdentifier");

  QKTableView::qk_selectAllRowsAnimated(grouped, false, kit::TableViewScrollPosition::kNone);
  EXPECT_EQ(grouped.indexPathsForSelectedRows().size(), 20u);
  QKTableView::qk_reloadDataKeepSelection(grouped);
  EXPECT_EQ(grouped.indexPathsForSelectedRows().size(), 20u);
  QKTableView::qk_deselectRows(grouped, false);
  EXPECT_TRUE(grouped.indexPathsForSelectedRows().empty());
  QKTableView::qk_scrollToBottom(grouped);
  EXPECT_EQ(grouped.contentOffset().y, grouped.contentSize().height - 400);
  QKTableView::qk_scrollToTop(grouped);
  EXPECT_EQ(grouped.contentOffset().y, 0);
}

}  // namespace
