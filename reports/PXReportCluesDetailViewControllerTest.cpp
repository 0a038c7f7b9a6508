#include "reports/PXReportCluesDetailViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "core/PXNotification.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Log.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Application.h"
#include "kit/gui/Touch.h"
#include "kit/gui/Screen.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "reports/PXReportDetailViewController.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXPlaceholderViewController.h"

namespace {

using namespace std::chrono_literals;
using Reply = PXFakeAppServer::Reply;
using Cell = PXReportMyClueTableViewCell;

PXCluesItem clue(const std::string& text, std::vector<std::string> imgs, int32_t time = 0) {
  PXCluesItem item;
  item.text = text;
  item.imgs = std::move(imgs);
  if (time) {
    item.pos.emplace();
    item.pos->time = time;
  }
  return item;
}

std::shared_ptr<PXCriminalItem> person(const std::string& id, const std::string& level = "A级") {
  auto item = std::make_shared<PXCriminalItem>();
  item->item_id = id;
  item->item_name = "张某";
  item->level = level;
  item->criminal_desc = "涉嫌盗窃";
  return item;
}

// {"clues":[...]} with one clue per list of picture ids.
Reply cluesReply(const std::vector<std::vector<std::string>>& clues) {
  kit::Value list = kit::Value::array();
  for (const auto& imgs : clues) {
    kit::Value ids = kit::Value::array();
    for (const std::string& id : imgs) ids.append(kit::Value(id));
    list.append(kit::Value{{"text", "在车站附近见过此人"}, {"imgs", ids}, {"pos", kit::Value{{"time", 1700000000}}}});
  }
  return Reply::envelope(0, "", {{"clues", list}});
}

class PXReportCluesDetailViewControllerTest : public PXScreenTest {
 protected:
  PXReportCluesDetailViewController* open(const std::string& id, Reply reply) {
    server().reply("warrant/" + id + "/grouped", std::move(reply));
    push(kit::ViewController::create<PXPlaceholderViewController>("list"));
    auto* screen = push(kit::ViewController::create<PXReportCluesDetailViewController>(person(id)));
    EXPECT_TRUE(env().runUntil([&] { return screen->dataModel().has_value(); }));
    env().fastForwardBy(1s);
    return screen;
  }
  Cell* row(PXReportCluesDetailViewController* screen, int index) {
    return dynamic_cast<Cell*>(screen->tableView()->cellForRow({0, index}));
  }
};

TEST_F(PXReportCluesDetailViewControllerTest, RowsLayTheirPicturesInTwoColumns) {
  struct Case {
    kit::Size screen;
    double scale;
    double m;
    double s;
  };
  for (const Case& c : {Case{{320, 568}, 2, 10, 116}, Case{{414, 736}, 3, 15, 147.6}}) {
    SCOPED_TRACE(c.scale);
    kit::Screen::main().configure(c.screen, c.scale);
    EXPECT_DOUBLE_EQ(Cell::pictureMargin(), c.m);
    EXPECT_DOUBLE_EQ(Cell::pictureSide(), c.s);
    Cell cell;
    const double bare = Cell::getHeight(clue("一段线索", {}), "7");
    for (size_t n : {1u, 3u, 0u}) {
      SCOPED_TRACE(n);
      std::vector<std::string> imgs;
      for (size_t i = 0; i < n; ++i) imgs.push_back("p" + std::to_string(i));
      cell.setData(clue("一段线索", imgs), "7");
      const kit::Rect text = cell.descLabel()->frame();
      EXPECT_EQ(text.y, 52);
      EXPECT_DOUBLE_EQ(bare, text.height + 62);
      ASSERT_EQ(cell.imageViewArray().size(), n);
      for (size_t i = 0; i < n; ++i) {
        const kit::Rect frame = cell.imageViewArray()[i]->frame();
        EXPECT_DOUBLE_EQ(frame.x, c.m + (c.m + c.s) * static_cast<double>(i % 2));
        EXPECT_DOUBLE_EQ(frame.y, text.maxY() + 10 + (c.m + c.s) * static_cast<double>(i / 2));
        EXPECT_DOUBLE_EQ(frame.width, c.s);
        EXPECT_EQ(cell.imageViewArray()[i]->tag(), 200 + static_cast<int>(i));
      }
      EXPECT_DOUBLE_EQ(Cell::getHeight(clue("一段线索", imgs), "7"), bare + (c.m + c.s) * std::ceil(n / 2.0));
      // The reused row shows no picture views beyond its own.
      EXPECT_EQ(kit::testing::findViews(&cell, [](kit::View& v) { return dynamic_cast<PXTapImageView*>(&v); }).size(),
                n);
    }
    // Without the wanted person's id there are no pictures.
    EXPECT_DOUBLE_EQ(Cell::getHeight(clue("一段线索", {"a", "b"}), ""), bare);
  }
  kit::Screen::main().configure({320, 568}, 2);
}

TEST_F(PXReportCluesDetailViewControllerTest, TimeAndHeaderTexts) {
  EXPECT_EQ(Cell::timeText(clue("", {}, 1700000000)), "11/15 06:13 参与了举报");
  EXPECT_EQ(Cell::timeText(clue("", {})), "");
  PXCluesItem noPosition = clue("", {});
  noPosition.pos.reset();
  EXPECT_EQ(Cell::timeText(noPosition), "");
  EXPECT_EQ(PXReportCluesDetailViewController::headerTitle(*person("1", "")), "通缉任务：张某");
  EXPECT_EQ(PXReportCluesDetailViewController::headerTitle(*person("1", "省A级")), "通缉省A级人物：张某");
}

TEST_F(PXReportCluesDetailViewControllerTest, PicturesComeFromTheServerInUseWithEncodedValues) {
  PXLiteStorage::sharedInstance().setUser_id("u 1&2");
  PXLiteStorage::sharedInstance().setToken("t&k n+#");
  std::vector<std::string> logged;
  std::mutex loggedMutex;
  const int sink = kit::Log::addSink([&](kit::LogLevel, const std::string& line) {
    std::lock_guard<std::mutex> lock(loggedMutex);
    logged.push_back(line);
  });
  replyPicture("warrant/7/file/a1", 60, 30);
  server().reply("warrant/7/file/gone", Reply::envelope(404, "", {}));
  PXReportCluesDetailViewController* screen = open("7", cluesReply({{"a1", "gone"}}));
  EXPECT_EQ(server().lastRequest("warrant/7/grouped").method, "GET");
  Cell* cell = row(screen, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->imageViewArray().size(), 2u);
  EXPECT_EQ(cell->timeLabel()->text(), "11/15 06:13 参与了举报");
  PXTapImageView* loaded = cell->imageViewArray()[0];
  PXTapImageView* failed = cell->imageViewArray()[1];
  ASSERT_TRUE(env().runUntil([&] { return loaded->image().pixelWidth() == 232 && failed->image().isNull(); }));
  EXPECT_EQ(loaded->image().pixelHeight(), 232);

  const auto request = server().lastRequest("warrant/7/file/a1");
  EXPECT_EQ(request.queryValue("uid"), "u 1&2");
  EXPECT_EQ(request.queryValue("token"), "t&k n+#");
  EXPECT_EQ(request.queryValue("version"), "2.1.4");
  EXPECT_EQ(server().requestCount("warrant/7/file/gone"), 1u);
  kit::Log::removeSink(sink);
  std::lock_guard<std::mutex> lock(loggedMutex);
  bool mentioned = false;
  for (const std::string& line : logged) {
    mentioned = mentioned || line.find("warrant/7/file/gone") != std::string::npos;
    EXPECT_EQ(line.find("token"), std::string::npos) << line;
    EXPECT_EQ(line.find("?uid"), std::string::npos) << line;
  }
  EXPECT_TRUE(mentioned);
}

TEST_F(PXReportCluesDetailViewControllerTest, TheViewerGrowsOutOfTheTappedPictureAndShrinksBack) {
  const uint32_t colours[] = {0xFFE53935, 0xFF43A047, 0xFF1E88E5, 0xFFFDD835};
  // Not square, so that the cropped picture is a new one of the square's size.
  for (int i = 0; i < 4; ++i) replyPicture("warrant/9/file/p" + std::to_string(i), 40, 30, colours[i]);
  PXReportCluesDetailViewController* screen = open("9", cluesReply({{"p0", "p1", "p2", "p3"}}));
  Cell* cell = row(screen, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(env().runUntil([&] { return cell->imageViewArray()[3]->image().pixelWidth() == 232; }));
  kit::View* panel = screen->scrollPanel();
  ASSERT_EQ(panel->superview(), navigation().view());
  EXPECT_EQ(panel->alpha(), 0);

  ASSERT_TRUE(tap(cell->imageViewArray()[2]));
  EXPECT_EQ(panel->alpha(), 1);
  EXPECT_EQ(screen->currentIndex(), 2);
  EXPECT_EQ(screen->imageScrollView()->contentOffset().x, 2 * 320);
  EXPECT_EQ(screen->imageScrollView()->contentSize().width, 4 * 320);
  ASSERT_EQ(screen->pages().size(), 4u);
  EXPECT_EQ(screen->pages()[2]->frame().x, 2 * 320);
  EXPECT_EQ(screen->markView()->alpha(), 0);
  env().fastForwardBy(99ms);
  EXPECT_EQ(screen->markView()->alpha(), 0);
  env().fastForwardBy(1ms);
  EXPECT_EQ(screen->markView()->alpha(), 1);
  env().fastForwardBy(400ms);

  // A picture that zooms closes once no second tap can follow.
  ASSERT_TRUE(tap(screen->pages()[2]));
  EXPECT_EQ(screen->markView()->alpha(), 1);
  env().fastForwardBy(kit::seconds(kit::kDoubleTapInterval));
  EXPECT_EQ(screen->markView()->alpha(), 0);
  env().fastForwardBy(499ms);
  EXPECT_EQ(panel->alpha(), 1);
  env().fastForwardBy(1ms);
  EXPECT_EQ(panel->alpha(), 0);

  // Paged to the first picture, a tap shrinks it into the first square.
  ASSERT_TRUE(tap(cell->imageViewArray()[1]));
  env().fastForwardBy(600ms);
  screen->imageScrollView()->setContentOffset({0, 0});
  PXImageScrollView* first = screen->pages()[0];
  const kit::Rect square = cell->imageViewArray()[0]->convertRectToView(cell->imageViewArray()[0]->bounds(),
                                                                        navigation().view());
  EXPECT_EQ(first->initRect(), square);
  ASSERT_TRUE(tap(first));
  env().fastForwardBy(kit::seconds(kit::kDoubleTapInterval) + 500ms);
  EXPECT_EQ(first->imgView()->frame(), square);
  EXPECT_EQ(panel->alpha(), 0);

  // Another screen on top takes the panel away; coming back puts it back.
  ASSERT_TRUE(tap(screen->headerButton()));
  env().fastForwardBy(1s);
  EXPECT_NE(topScreenAs<PXReportDetailViewController>(), nullptr);
  EXPECT_EQ(panel->superview(), nullptr);
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  EXPECT_EQ(panel->superview(), navigation().view());
}

TEST_F(PXReportCluesDetailViewControllerTest, ThePhotoZoomsByCtrlWheelAndDoubleTapCentredInTheViewer) {
  replyPicture("warrant/4/file/p0", 40, 30);
  PXReportCluesDetailViewController* screen = open("4", cluesReply({{"p0"}}));
  Cell* cell = row(screen, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(env().runUntil([&] { return cell->imageViewArray()[0]->image().pixelWidth() == 232; }));
  ASSERT_TRUE(tap(cell->imageViewArray()[0]));
  env().fastForwardBy(600ms);
  PXImageScrollView* page = screen->pages()[0];
  kit::ImageView* picture = page->imgView();
  const kit::Rect fitted = picture->frame();
  const kit::Point middle = kit::testing::screenCenterOf(*page);
  // The square photo fills the width; it zooms until it fills the height.
  ASSERT_EQ(fitted.width, 320);
  ASSERT_NEAR(page->maximumZoomScale(), page->bounds().height / 320, 1e-6);
  // Where the photo's own middle shows on the screen.
  const auto photoMiddle = [&] {
    const kit::Rect b = picture->bounds();
    return picture->convertPointToView({b.width / 2, b.height / 2}, nullptr);
  };
  kit::Application& input = kit::Application::shared();

  // Ctrl with the wheel, one notch in, at the middle: larger, and still centred.
  ASSERT_TRUE(input.sendZoom(middle, 1.25));
  EXPECT_DOUBLE_EQ(page->zoomScale(), 1.25);
  // (The fitted height comes from a single-precision ratio: 320 within a float's step.)
  EXPECT_DOUBLE_EQ(picture->frame().width, 400);
  EXPECT_NEAR(picture->frame().height, 400, 1e-3);
  EXPECT_NEAR(page->contentSize().height, 400, 1e-3);
  EXPECT_NEAR(photoMiddle().x, middle.x, 1e-3);
  EXPECT_NEAR(photoMiddle().y, middle.y, 1e-3);
  // Out past the whole photo: the fitted photo, as it opened.
  ASSERT_TRUE(input.sendZoom(middle, 0.25));
  EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
  EXPECT_EQ(picture->frame(), fitted);

  // A double tap left of the middle zooms all the way in around it; the photo
  // fills the viewer's height, so it is as high as the viewer and scrolled
  // to the tapped side.
  kit::testing::doubleTapAt({middle.x - 80, middle.y});
  EXPECT_DOUBLE_EQ(page->zoomScale(), page->maximumZoomScale());
  EXPECT_NEAR(picture->frame().height, page->bounds().height, 1e-3);
  EXPECT_NEAR(photoMiddle().y, middle.y, 1e-3);
  EXPECT_GT(photoMiddle().x, middle.x);
  // The first of the two taps did not close the viewer.
  env().fastForwardBy(1s);
  EXPECT_EQ(screen->markView()->alpha(), 1);
  EXPECT_EQ(screen->scrollPanel()->alpha(), 1);
  // Another double tap shows the whole photo again.
  kit::testing::doubleTapAt(middle);
  EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
  EXPECT_EQ(picture->frame(), fitted);

  // Zoomed in, one tap closes the viewer: the photo shrinks back into its square.
  ASSERT_TRUE(input.sendZoom(middle, 1.5));
  ASSERT_TRUE(tap(page));
  env().fastForwardBy(kit::seconds(kit::kDoubleTapInterval) + 500ms);
  EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
  EXPECT_EQ(page->contentOffset(), (kit::Point{0, 0}));
  EXPECT_EQ(picture->frame(), page->initRect());
  EXPECT_EQ(screen->scrollPanel()->alpha(), 0);
}

// A finger on a picture turns the pages; zoomed in, it moves the picture
// until the picture's edge, and past the edge turns the page.
TEST_F(PXReportCluesDetailViewControllerTest, AFingerSwipesThroughTheCluesPictures) {
  for (int i = 0; i < 3; ++i) replyPicture("warrant/5/file/p" + std::to_string(i), 40, 30);
  PXReportCluesDetailViewController* screen = open("5", cluesReply({{"p0", "p1", "p2"}}));
  Cell* cell = row(screen, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(env().runUntil([&] { return cell->imageViewArray()[2]->image().pixelWidth() == 232; }));
  ASSERT_TRUE(tap(cell->imageViewArray()[0]));
  env().fastForwardBy(600ms);
  kit::ScrollView* pager = screen->imageScrollView();
  ASSERT_EQ(screen->pages().size(), 3u);
  const auto swipe = [&](kit::View* page, double dx) {
    kit::testing::drag(page, {dx, 0});
    env().fastForwardBy(kit::seconds(kit::ScrollView::kSettleDuration));
  };

  swipe(screen->pages()[0], -200);
  EXPECT_EQ(pager->contentOffset().x, 320);
  swipe(screen->pages()[1], -200);
  EXPECT_EQ(pager->contentOffset().x, 640);
  // Past the last picture nothing turns.
  swipe(screen->pages()[2], -200);
  EXPECT_EQ(pager->contentOffset().x, 640);
  swipe(screen->pages()[2], 200);
  EXPECT_EQ(pager->contentOffset().x, 320);
  // The viewer is still open.
  EXPECT_EQ(screen->scrollPanel()->alpha(), 1);

  // Zoomed in on the second picture, a drag moves the picture...
  PXImageScrollView* page = screen->pages()[1];
  kit::testing::doubleTapAt(kit::testing::screenCenterOf(*page));
  ASSERT_DOUBLE_EQ(page->zoomScale(), page->maximumZoomScale());
  const double middle = page->contentOffset().x;
  ASSERT_GT(page->maximumContentOffset().x - middle, 60);
  swipe(page, -60);
  EXPECT_DOUBLE_EQ(page->contentOffset().x, middle + 60);
  EXPECT_EQ(pager->contentOffset().x, 320);
  // ...and at its right edge the next one turns the page.
  page->setContentOffset(page->maximumContentOffset());
  swipe(page, -200);
  EXPECT_EQ(pager->contentOffset().x, 640);
}

// A vertical drag that starts at the screen's left edge stays with the
// picture viewer: neither the viewer nor the clue screen goes.
TEST_F(PXReportCluesDetailViewControllerTest, AVerticalDragAtTheLeftEdgeKeepsTheViewer) {
  for (int i = 0; i < 2; ++i) replyPicture("warrant/5/file/p" + std::to_string(i), 40, 30);
  PXReportCluesDetailViewController* screen = open("5", cluesReply({{"p0", "p1"}}));
  Cell* cell = row(screen, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(env().runUntil([&] { return cell->imageViewArray()[1]->image().pixelWidth() > 0; }));
  ASSERT_TRUE(tap(cell->imageViewArray()[0]));
  env().fastForwardBy(600ms);
  ASSERT_EQ(screen->scrollPanel()->alpha(), 1);

  for (double dy : {150.0, -150.0}) {
    SCOPED_TRACE(dy);
    kit::testing::dragFrom({10, 280}, {0, dy});
    env().fastForwardBy(1s);
    EXPECT_EQ(topScreenAs<PXReportCluesDetailViewController>(), screen);
    EXPECT_EQ(screen->scrollPanel()->alpha(), 1);
  }
}

// Two clicks 330 ms apart are a double click to the desktop: the picture
// zooms and the viewer stays, though the second is let go after the wait for
// it has run out.
TEST_F(PXReportCluesDetailViewControllerTest, ASlowDoubleClickZoomsWithoutClosing) {
  replyPicture("warrant/4/file/p0", 40, 30);
  PXReportCluesDetailViewController* screen = open("4", cluesReply({{"p0"}}));
  Cell* cell = row(screen, 0);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(env().runUntil([&] { return cell->imageViewArray()[0]->image().pixelWidth() == 232; }));
  ASSERT_TRUE(tap(cell->imageViewArray()[0]));
  env().fastForwardBy(600ms);
  PXImageScrollView* page = screen->pages()[0];
  const kit::Point middle = kit::testing::screenCenterOf(*page);
  kit::Application& input = kit::Application::shared();

  kit::testing::tapAt(middle);
  env().fastForwardBy(330ms);
  input.sendTouch(kit::TouchPhase::kBegan, middle, 2);
  env().fastForwardBy(100ms);
  input.sendTouch(kit::TouchPhase::kEnded, middle);
  EXPECT_DOUBLE_EQ(page->zoomScale(), page->maximumZoomScale());
  env().fastForwardBy(1s);
  EXPECT_EQ(screen->markView()->alpha(), 1);
  EXPECT_EQ(screen->scrollPanel()->alpha(), 1);
}

TEST_F(PXReportCluesDetailViewControllerTest, AClueOnThisPersonReloadsIt) {
  open("7", cluesReply({{}}));
  EXPECT_EQ(server().requestCount("warrant/7/grouped"), 1u);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kSubmitCluesSuccess, kit::Value{{"item_id", "8"}});
  env().runUntilIdle();
  ASSERT_TRUE(waitForReplies());
  EXPECT_EQ(server().requestCount("warrant/7/grouped"), 1u);
  kit::NotificationCenter::defaultCenter().post(PXNotification::kSubmitCluesSuccess, kit::Value{{"item_id", "7"}});
  EXPECT_TRUE(env().runUntil([&] { return server().requestCount("warrant/7/grouped") == 2; }));
}

TEST_F(PXReportCluesDetailViewControllerTest, AnIdIsOnePathSegment) {
  EXPECT_EQ(PXReportCluesDetailViewController::cluesPath("7"), "warrant/7/grouped");
  EXPECT_EQ(PXReportCluesDetailViewController::cluesPath("a/b?c"), "warrant/a%2Fb%3Fc/grouped");
  EXPECT_EQ(PXReportCluesDetailViewController::cluesPath(".."), "warrant/%2E%2E/grouped");
}

TEST_F(PXReportCluesDetailViewControllerTest, AClueWithThreePicturesLooksLikeTheGolden) {
  const uint32_t colours[] = {0xFFE53935, 0xFF43A047, 0xFF1E88E5};
  for (int i = 0; i < 3; ++i) replyPicture("warrant/5/file/p" + std::to_string(i), 40, 30, colours[i]);
  PXReportCluesDetailViewController* screen = open("5", cluesReply({{"p0", "p1", "p2"}}));
  Cell* cell = row(screen, 0);
  ASSERT_NE(cell, nullptr);
  // The pictures arrive in any order: each one is waited for.
  ASSERT_TRUE(env().runUntil([&] {
    return cell->imageViewArray().size() == 3 &&
           std::all_of(cell->imageViewArray().begin(), cell->imageViewArray().end(),
                       [](const auto* view) { return view->image().pixelWidth() == 232; });
  }));
  env().fastForwardBy(1s);
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "reports/clue_row_three_pictures");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
