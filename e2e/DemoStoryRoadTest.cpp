// The demo's story, clicked through on the demo's own replies: the identity
// message's detail, a friend's card and track, and the wanted persons
// narrowed by a filter and by a search. (The new number's registration and
// the move-car request ride the account and move-car roads.)
#include "e2e/TollanEndToEndFixture.h"

#include <filesystem>
#include <optional>
#include <string>

#include "core/model/PXUser.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/base/UserDefaults.h"
#include "kit/base/Value.h"
#include "kit/testing/TestEnvironment.h"
#include "reports/PXAlarmMessage.h"

#include "identity/PXIdentityResultViewController.h"
#include "kit/services/QRCodeScanner.h"
#include "reports/PXReportCluesDetailViewController.h"
#include "reports/PXReportDetailViewController.h"
#include "reports/PXReportListTableViewCell.h"
#include "kit/testing/EventInjector.h"
#include "reports/PXReportLevelFilterViewController.h"
#include "reports/PXReportListViewController.h"
#include "reports/PXReportSearchViewController.h"
#include "travel/PXCirclePopAlertView.h"
#include "travel/PXCircleViewController.h"
#include "travel/PXMoveHomeViewController.h"
#include "ui/news/PXNewsListCell.h"
#include "ui/news/PXNewsListController.h"

namespace tollan_e2e {
namespace {

class DemoStoryRoadTest : public TollanEndToEndTest {
 protected:
  DemoStoryRoadTest() : TollanEndToEndTest(Platform{.fakeMap = false, .cityMap = true}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
    seedSignedInUser();
    kit::UserDefaults::standard().setBool(PXAlarmViewController::kFirstHintKey, true);
    launch();
  }
  // The names of the wanted persons `list` holds.
  template <typename List>
  static std::vector<std::string> names(const List& list) {
    std::vector<std::string> out;
    for (const auto& item : list.paging().items()) out.push_back(item->item_name);
    return out;
  }
  // The wanted persons, through the alarm's banner, once their first page
  // has come.
  // The wanted list from home, once its first page is in.
  void openLoadedWantedList(PXReportListViewController*& list) {
    list = openWantedList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(env_.runUntil([&] { return !list->isLoading() && !list->paging().items().empty(); }));
  }
  // The picture `url` as the image loader delivers it.
  kit::Image load(const std::string& url) {
    kit::ImageView probe;
    kit::Image loaded;
    bool done = false;
    probe.setImageWithURL(url, {}, [&](const kit::Image& image, kit::ImageCacheType) {
      loaded = image;
      done = true;
    });
    EXPECT_TRUE(env_.runUntil([&] { return done; })) << url;
    return loaded;
  }
  // How far a picture's proportion is from its frame's, as a fraction: what
  // filling the frame cuts off (or a fitted picture leaves bare).
  static double proportionMismatch(const kit::Image& image, kit::Size frame) {
    const double picture = double(image.pixelWidth()) / image.pixelHeight();
    return std::abs(picture / (frame.width / frame.height) - 1);
  }
  // The spread of a picture's brightness (standard deviation, 0 to 255): a
  // near-empty picture, a plain backdrop, has next to none.
  static double brightnessSpread(const kit::Image& image) {
    double sum = 0, squares = 0;
    const int n = image.pixelWidth() * image.pixelHeight();
    for (int y = 0; y < image.pixelHeight(); ++y) {
      for (int x = 0; x < image.pixelWidth(); ++x) {
        const uint32_t p = image.bitmap()->straightPixel(x, y);
        const double luma = 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
        sum += luma;
        squares += luma * luma;
      }
    }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
  }
};

TEST_F(DemoStoryRoadTest, TheIdentityMessageOpensItsResult) {
  ASSERT_TRUE(env_.runUntil([&] { return storedMessages() == 5; }));
  PXHomeViewController* home = homeScreen();
  ASSERT_NE(home, nullptr);
  home->rightBarButtonItemPressed(*home->hotButton());
  pass();
  auto* box = topOfHomeAs<PXMessageBoxViewController>();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return box->isEverLoaded() && !box->messageList().empty(); }));
  const auto& categories = box->messageList();
  const auto identity = std::find_if(categories.begin(), categories.end(),
                                     [](const PXPushMessage& m) { return m.msg_type == 2015; });
  ASSERT_NE(identity, categories.end());
  box->didSelectRow(*box->tableView(), {0, static_cast<int>(identity - categories.begin())});
  pass();
  auto* list = topOfHomeAs<PXMessageCategoryViewController>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->messageList().size(), 1u);
  EXPECT_EQ(list->messageList()[0].sid, "demo-check-1");
  list->didSelectRow(*list->tableView(), {0, 0});
  pass();

  auto* result = topOfHomeAs<PXIdentityResultViewController>();
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return result->nameLabel()->text() == "张三" && result->itemDataModel().has_value();
  }));
  EXPECT_EQ(result->idNumberLabel()->text(), "110**************7");
  EXPECT_EQ(result->resultStampName(), "idReco_result_correct");
  EXPECT_TRUE(result->noResultLabel()->isHidden());
  EXPECT_FALSE(result->timeLeftLabel()->text().empty());
}

TEST_F(DemoStoryRoadTest, AFriendsCardLeadsToTheTripTheTripsListShows) {
  PXMoveHomeViewController* travelHome = nullptr;
  ASSERT_TRUE(tapAndSettle(homeButton("安全出行")));
  travelHome = topOfHomeAs<PXMoveHomeViewController>();
  ASSERT_NE(travelHome, nullptr);

  // The friends' trips list names the walking friend as the circle does.
  ASSERT_TRUE(tapAndSettle(travelHome->trackButton()));
  auto* trips = topOfHomeAs<PXTrackListViewController>();
  ASSERT_NE(trips, nullptr);
  ASSERT_TRUE(runUntilWithTime([&] { return trips->trackInfos() && trips->trackInfos()->size() == 2; }));
  std::vector<std::string> travellers;
  for (const auto& trip : *trips->trackInfos()) travellers.push_back(trip->move_info.target_user->user_name);
  EXPECT_EQ(travellers, (std::vector<std::string>{"王小明", "李阿姨"}));
  homeNavigation()->popViewController(false);
  settle();

  ASSERT_TRUE(tapAndSettle(travelHome->addFriendsButton()));
  auto* circle = topOfHomeAs<PXCircleViewController>();
  ASSERT_NE(circle, nullptr);
  ASSERT_TRUE(runUntilWithTime([&] { return !circle->isLoading() && circle->userList().size() == 2; }));
  int wang = -1;
  for (size_t i = 0; i < circle->userList().size(); ++i) {
    if (circle->userList()[i].user_info->user_name == "王小明") wang = static_cast<int>(i);
  }
  ASSERT_GE(wang, 0);
  circle->didSelectItem(*circle->gridView(), {0, wang});
  pass();
  PXCirclePopAlertView* card = circle->popAlertView();
  ASSERT_TRUE(card && card->isShown());
  EXPECT_EQ(card->targetUserNameLabel()->text(), "王小明");
  ASSERT_TRUE(tapAndSettle(card->trackButton()));

  // His card's trips: the walk the trips list showed, not "no trip to follow".
  auto* his = topOfHomeAs<PXTrackListViewController>();
  ASSERT_NE(his, nullptr);
  EXPECT_EQ(his->userId(), "10003");
  PXTrackViewController* track = openFirstListedTrack();
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(his->emptyView() == nullptr || his->emptyView()->isHidden());
  EXPECT_EQ(track->moveId(), "201");
  ASSERT_TRUE(runUntilWithTime([&] { return track->trackInfo() && !track->isRequesting(); }));
  ASSERT_TRUE(track->trackInfo()->move_info.target_user.has_value());
  EXPECT_EQ(track->trackInfo()->move_info.target_user->user_name, "王小明");
  EXPECT_EQ(track->currentLocationLbl()->text(), "环城公园");

  // The demo camera shows the invitation of user 10005, whose card the demo
  // server answers.
  const std::vector<std::string> codes =
      kit::QRCodeScanner::scan(kit::Image::fromFile(TOLLAN_DEMO_REPLIES "/../demo-camera/friend-invitation.png"));
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_NE(codes[0].find("uid=10005"), std::string::npos) << codes[0];
}

TEST_F(DemoStoryRoadTest, TheWantedListIsNarrowedByItsFilterAndItsSearch) {
  PXReportListViewController* list = nullptr;
  ASSERT_NO_FATAL_FAILURE(openLoadedWantedList(list));
  EXPECT_EQ(names(*list), (std::vector<std::string>{"王某某", "李某", "赵某", "孙某某"}));
  env_.fastForwardBy(1s);

  // "省A级" from the level picker.
  ASSERT_TRUE(tapAndSettle(list->filterButton(PXReportListViewController::kLevelTag)));
  auto* pickerStack = dynamic_cast<kit::NavigationController*>(list->presentedViewController());
  ASSERT_NE(pickerStack, nullptr);
  auto* levels = dynamic_cast<PXReportLevelFilterViewController*>(pickerStack->topViewController());
  ASSERT_NE(levels, nullptr);
  const auto& rows = levels->dataArray();
  const auto provinceA = std::find(rows.begin(), rows.end(), "省A级");
  ASSERT_NE(provinceA, rows.end());
  const size_t pages = server_.requestCount("warrants");
  levels->didSelectRow(*levels->tableView(), {0, static_cast<int>(provinceA - rows.begin())});
  pass();
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("warrants") == pages + 1 && !list->isLoading(); }));
  settle();
  EXPECT_EQ(server_.lastRequest("warrants").queryValue("rank"), "3");
  EXPECT_EQ(names(*list), (std::vector<std::string>{"李某"}));
  env_.fastForwardBy(1s);

  // The magnifier's search by pinyin.
  ASSERT_TRUE(tapAndSettle(list->searchButton()));
  auto* search = topOfHomeAs<PXReportSearchViewController>();
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(kit::testing::typeText(search->searchTextField(), "zhao"));
  kit::testing::pressReturn();
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return server_.lastRequest("warrants").queryValue("q") == "zhao" && !search->paging().items().empty();
  }));
  EXPECT_EQ(names(*search), (std::vector<std::string>{"赵某"}));
}

// The demo's pictures are photos of the proportion their frames show them
// at: a thumbnail that fills its frame then loses nothing to the cut, a
// portrait shows a whole face, and a clue's pictures show something.
TEST_F(DemoStoryRoadTest, TheDemosPicturesFitTheFramesThatShowThem) {
  // The news strip takes taps once its news has come.
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return !homeScreen()->latestNewsTitleLabel()->text().empty();
  }));
  ASSERT_TRUE(tapAndSettle(homeScreen()->newsListButton()));
  auto* news = topOfHomeAs<PXNewsListController>();
  ASSERT_NE(news, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return news->newsList().size() == 3; }));
  for (int section = 0; section < 3; ++section) {
    SCOPED_TRACE(section);
    // The list may make its rows anew while their pictures arrive: the row
    // is looked up again, laid out as for drawing, until it shows its
    // picture, not the placeholder (which has the frame's proportion).
    PXNewsListCell* cell = nullptr;
    ASSERT_TRUE(env_.runUntil([&] {
      settle();
      news->view()->layoutIfNeeded();
      cell = dynamic_cast<PXNewsListCell*>(news->tableView()->cellForRow({section, 0}));
      if (!cell || cell->newsImageView()->isLoadingImage()) return false;
      const kit::Image& shown = cell->newsImageView()->image();
      return shown.pixelWidth() > 0 && shown.pixelWidth() != kit::Image::named("pic_placeholder").pixelWidth();
    }));
    const kit::Rect thumbnail = cell->newsImageView()->convertRectToView(cell->newsImageView()->bounds(), nullptr);
    EXPECT_LT(proportionMismatch(cell->newsImageView()->image(), thumbnail.size()), 0.02);
  }
  homeNavigation()->popViewController(false);
  settle();

  PXReportListViewController* list = nullptr;
  ASSERT_NO_FATAL_FAILURE(openLoadedWantedList(list));
  // The rows cut a portrait of 85:106 about its middle.
  for (const auto& item : list->paging().items()) {
    SCOPED_TRACE(item->item_name);
    if (item->avatar_url.empty()) continue;
    EXPECT_LT(proportionMismatch(load(item->avatar_url), {85, 106}), 0.01);
  }
  env_.fastForwardBy(1s);

  // 王某某, who has no clue of this user: his detail shows the whole photo.
  ASSERT_TRUE(tapAndSettle(list->tableView()->cellForRow({0, 0})));
  auto* detail = topOfHomeAs<PXReportDetailViewController>();
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return !detail->avatarImageView()->isLoadingImage() && detail->dataModel()->case_no == "A3205002014061801";
  }));
  const kit::Rect photo = detail->avatarImageView()->convertRectToView(detail->avatarImageView()->bounds(), nullptr);
  EXPECT_LT(proportionMismatch(detail->avatarImageView()->image(), photo.size()), 0.01);
  homeNavigation()->popViewController(false);
  settle();

  // 李某, whom this user gave a clue for: the clue's three pictures show
  // something, not an empty backdrop.
  ASSERT_TRUE(tapAndSettle(list->tableView()->cellForRow({0, 1})));
  auto* clues = topOfHomeAs<PXReportCluesDetailViewController>();
  ASSERT_NE(clues, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return clues->dataModel().has_value(); }));
  settle();
  auto* row = dynamic_cast<PXReportMyClueTableViewCell*>(clues->tableView()->cellForRow({0, 0}));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->imageViewArray().size(), 3u);
  for (PXTapImageView* picture : row->imageViewArray()) {
    SCOPED_TRACE(picture->tag());
    ASSERT_TRUE(env_.runUntil([&] { return !picture->isLoadingImage(); }));
    ASSERT_TRUE(picture->image());
    EXPECT_GT(brightnessSpread(picture->image()), 30);
  }
}

// The demo's home (scripts/run --demo seeds it with resources/demo-settings.json)
// is signed in as the person the demo server's sign-in answers with, so the
// app and the server tell of the same person, and the demo's first alarm
// tells the police that person's gender.
TEST(DemoSettingsTest, TheSeededPersonIsTheOneTheDemoServerSignsIn) {
  const std::filesystem::path replies(TOLLAN_DEMO_REPLIES);
  const auto json = [](const std::filesystem::path& path) {
    const std::optional<std::string> text = kit::readFile(path.string());
    EXPECT_TRUE(text.has_value()) << path;
    return kit::Json::parse(text.value_or("")).value_or(kit::Value());
  };
  kit::testing::TestEnvironment env;
  const kit::Value settings = json(replies.parent_path() / "demo-settings.json");
  for (const kit::Value& entry : settings["$dict"].asArray()) {
    kit::UserDefaults::standard().setObject(entry.at(0).stringValue(), entry.at(1));
  }
  // The reply to any number but the one the demo registers.
  const kit::Value signIn = json(replies / "v2/user/login.json");
  const std::optional<PXUser> user =
      PXUser::fromValue<PXUser>(signIn["choose"].asArray().back()["reply"]["data"]);
  ASSERT_TRUE(user.has_value());
  const PXLiteStorage& store = PXLiteStorage::sharedInstance();
  EXPECT_EQ(store.user_id(), user->user_id);
  EXPECT_EQ(store.token(), user->token);
  EXPECT_EQ(store.user_name(), user->user_name);
  EXPECT_EQ(store.phone(), user->user_phone);
  EXPECT_EQ(store.gender(), user->gender);

  PXLiteStorage::sharedInstance().setAlarm_sms_text(
      json(replies / "common/active.json")["data"]["sms_alarm_text"].stringValue());
  EXPECT_EQ(PXAlarmMessage::body(PXAlarmMessage::currentFacts()),
            "我是演示用户(男)，遇到危险，请求帮助。位置：未知");
}

}  // namespace
}  // namespace tollan_e2e
