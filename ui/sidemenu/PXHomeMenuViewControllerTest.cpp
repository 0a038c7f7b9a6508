#include "ui/sidemenu/PXHomeMenuViewController.h"

#include <gtest/gtest.h>

#include "core/db/PXDBManager.h"
#include "core/launch/PXFastLaunchService.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/messages/PXMessageHandler.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/NotificationCenter.h"
#include "kit/gui/Button.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Text.h"
#include "kit/gui/Label.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXNavigationController.h"
#include "ui/base/PXPlaceholderViewController.h"
#include "ui/base/PXViewControllerScreen.h"
#include "ui/sidemenu/PXHomeMenuNaviContentCell.h"
#include "ui/sidemenu/PXHomeMenuNaviHeaderCell.h"
#include "ui/sidemenu/PXHomeMenuNaviView.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/sidemenu/PXSideMenuController.h"

namespace {

class PXHomeMenuViewControllerTest : public PXScreenTest {
 protected:
  PXHomeMenuViewControllerTest() {
    PXDBManager::sharedInstance().setupDatabase();
    settings().setUser_id("L1001");
    settings().setToken("t");
  }
  // The home stack goes before the window: the container must stop showing it first.
  ~PXHomeMenuViewControllerTest() override {
    if (container_) container_->setContentViewController(nullptr, false);
  }
  static PXLiteStorage& settings() { return PXLiteStorage::sharedInstance(); }

  PXHomeMenuViewController* open() {
    auto page = std::make_unique<PXHomeMenuViewController>();
    page->homeNaviProvider = [this] { return &home_; };
    page->rootScreenFactory = [this](const std::string& name) {
      made_.push_back(name);
      auto root = std::make_unique<kit::ViewController>();
      root->setTitle(name);
      return root;
    };
    PXHomeMenuViewController* raw = page.get();
    container_ = push(std::make_unique<PXSideMenuController>(std::move(page)));
    navigation().setNavigationBarHidden(true);
    env().runUntilIdle();
    return raw;
  }
  // The menu is opened first: the content covers it otherwise.
  bool tapRow(PXHomeMenuViewController* page, int row) {
    container_->setMenuVisible(true, false);
    return tap(page->naviView()->tableView()->cellForRow({0, row}));
  }
  std::string contentRoot() const {
    auto* stack = dynamic_cast<kit::NavigationController*>(container_->contentViewController());
    return stack && !stack->viewControllers().empty() ? stack->viewControllers().front()->title() : "-";
  }
  PXHomeMenuNaviContentCell* messageRow(PXHomeMenuViewController* page) {
    return dynamic_cast<PXHomeMenuNaviContentCell*>(page->naviView()->tableView()->cellForRow({0, 3}));
  }
  static void saveUnread(int64_t id) {
    PXPushMessage m;
    m.msg_id = id;
    m.category = 2;
    m.message_user_id = "L1001";
    PXMessageHandler::sharedInstance().saveMessage(m);
  }

  PXNavigationController home_{std::make_unique<kit::ViewController>()};
  PXSideMenuController* container_ = nullptr;
  std::vector<std::string> made_;
};

TEST_F(PXHomeMenuViewControllerTest, OnlyTheContainersOwnChildSeesIt) {
  PXHomeMenuViewController* page = open();
  EXPECT_EQ(page->sideMenuController(), container_);
  auto* plain = push(kit::ViewController::create<PXBaseViewController>());
  EXPECT_EQ(plain->sideMenuController(), nullptr);
}

TEST_F(PXHomeMenuViewControllerTest, RowsSwitchSectionsAndKeepOnlyTheChosenStack) {
  PXHomeMenuViewController* page = open();
  EXPECT_EQ(page->getCurrentTableIndex(), 1);
  EXPECT_TRUE(page->naviView()->tableView()->cellForRow({0, 1})->isSelected());

  ASSERT_TRUE(tapRow(page, 2));
  EXPECT_EQ(contentRoot(), "PXCircleViewController");
  EXPECT_EQ(container_->contentViewController(), page->circleNavi());
  ASSERT_TRUE(tapRow(page, 2));  // the same section keeps its stack
  ASSERT_TRUE(tapRow(page, 3));
  EXPECT_EQ(page->circleNavi(), nullptr);
  EXPECT_EQ(contentRoot(), "PXMessageBoxViewController");
  ASSERT_TRUE(tapRow(page, 2));
  EXPECT_EQ(made_, (std::vector<std::string>{"PXCircleViewController", "PXMessageBoxViewController",
                                             "PXCircleViewController"}));

  // The user's row keeps the chosen row and the section.
  ASSERT_TRUE(tapRow(page, 0));
  EXPECT_EQ(page->getCurrentTableIndex(), 2);
  EXPECT_EQ(contentRoot(), "PXCircleViewController");
  EXPECT_TRUE(page->naviView()->tableView()->cellForRow({0, 2})->isSelected());

  // About: no content row chosen, the settings stack shown, the button lit until a row is chosen.
  container_->setMenuVisible(true, false);
  ASSERT_TRUE(tap(page->naviView()->aboutButton()));
  EXPECT_EQ(page->getCurrentTableIndex(), 0);
  EXPECT_EQ(contentRoot(), "PXSettingViewController");
  EXPECT_EQ(page->naviView()->aboutLabel()->textColor(), kit::Color::white());
  ASSERT_TRUE(tapRow(page, 3));
  EXPECT_EQ(page->naviView()->aboutLabel()->textColor(), kit::Color::fromARGB(0xFF8C8B8B));
  EXPECT_EQ(page->settingNavi(), nullptr);

  ASSERT_TRUE(tapRow(page, 1));
  EXPECT_EQ(container_->contentViewController(), &home_);
  EXPECT_EQ(page->messageNavi(), nullptr);
}

TEST_F(PXHomeMenuViewControllerTest, DefaultRootsComeFromTheScreenRegistry) {
  PXScreenRegistry::sharedInstance().registerScreen("PXMenuRegisteredScreen", [](const kit::Value&) {
    auto controller = std::make_unique<kit::ViewController>();
    controller->setTitle("registered");
    return std::make_unique<PXViewControllerScreen>(std::move(controller));
  });
  PXHomeMenuViewController page;
  std::unique_ptr<kit::ViewController> real = page.rootScreenFactory("PXMenuRegisteredScreen");
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->title(), "registered");
  std::unique_ptr<kit::ViewController> missing = page.rootScreenFactory("PXMenuUnbuiltScreen");
  auto* placeholder = dynamic_cast<PXPlaceholderViewController*>(missing.get());
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->screenName(), "PXMenuUnbuiltScreen");
}

TEST_F(PXHomeMenuViewControllerTest, HomeWithoutAHomeStackIsIgnored) {
  PXHomeMenuViewController* page = open();
  ASSERT_TRUE(tapRow(page, 3));
  page->homeNaviProvider = [] { return nullptr; };
  ASSERT_TRUE(tapRow(page, 1));
  EXPECT_EQ(contentRoot(), "PXMessageBoxViewController");
  EXPECT_EQ(page->getCurrentTableIndex(), 1);  // the row still shows as chosen
}

TEST_F(PXHomeMenuViewControllerTest, MessageBadgeFollowsNewMessages) {
  saveUnread(1);
  PXHomeMenuViewController* page = open();
  PXHomeMenuNaviContentCell* row = messageRow(page);
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->badgeImageView()->isHidden());

  auto& center = kit::NotificationCenter::defaultCenter();
  center.post("NEW_MESSAGE", kit::Value({{"message_count", 0}}));
  EXPECT_TRUE(row->badgeImageView()->isHidden());
  center.post("NEW_MESSAGE", kit::Value({{"message_count", "5"}}));
  EXPECT_FALSE(row->badgeImageView()->isHidden());
  EXPECT_EQ(row->newMessageCount(), 5);
  // The handler posts without a count: the store's unread messages decide.
  saveUnread(2);
  center.post("NEW_MESSAGE");
  EXPECT_FALSE(row->badgeImageView()->isHidden());
  EXPECT_EQ(row->newMessageCount(), 2);
  PXMessageHandler::sharedInstance().updateMessageCategoryReaded(2);
  center.post("NEW_MESSAGE");
  EXPECT_TRUE(row->badgeImageView()->isHidden());

  center.post("NEW_MESSAGE", kit::Value({{"message_count", 1}}));
  row->messageDecrease();
  EXPECT_EQ(row->newMessageCount(), 0);
  EXPECT_TRUE(row->badgeImageView()->isHidden());
  row->messageDecrease();
  EXPECT_EQ(row->newMessageCount(), 0);
}

TEST_F(PXHomeMenuViewControllerTest, HeaderShowsTheUserOrPlaceholders) {
  settings().setUser_name("   ");
  settings().setPhone("13800000000");
  PXHomeMenuNaviHeaderCell cell;
  cell.setFrame({0, 0, 320, 150});
  cell.setData();
  EXPECT_EQ(cell.nameLabel()->text(), "昵称");
  EXPECT_EQ(cell.nameLabel()->textColor(), kit::Color::fromARGB(0xFF8C8B8B));
  EXPECT_EQ(cell.phoneLabel()->text(), "13800000000");
  EXPECT_EQ(cell.phoneLabel()->textColor(), kit::Color::white());
  // Gender other than 1: the female mark, 10 points right of the centred name.
  EXPECT_TRUE(cell.genderImageView()->image().isSameObject(
      kit::ImageLibrary::shared().named("invite_gender_female.png")));
  cell.layoutIfNeeded();
  EXPECT_EQ(cell.avatarImageView()->frame(), kit::Rect(125, 20, 70, 70));
  const double t = kit::TextMeasure::boundingSize("昵称", cell.nameLabel()->font(), {320, 1000}).width;
  EXPECT_EQ(cell.genderImageView()->frame(), kit::Rect((320 - t) / 2 + t + 10, 100, 13, 13));
}

TEST_F(PXHomeMenuViewControllerTest, HeaderLoadsTheStoredAvatarOverTheGenderPlaceholder) {
  const std::string avatar = replyPicture("avatars/L1001.png", 140, 140);
  server().stall("avatars/L1001.png");
  settings().setGender(1);
  settings().setUser_avatar(avatar);
  PXHomeMenuNaviHeaderCell cell;
  cell.setData();
  EXPECT_TRUE(cell.avatarImageView()->image().isSameObject(kit::ImageLibrary::shared().named("login_avatar_male")));
  server().release("avatars/L1001.png");
  ASSERT_TRUE(env().runUntil([&] { return !cell.avatarImageView()->isLoadingImage(); }));
  EXPECT_EQ(cell.avatarImageView()->image().size(), (kit::Size{140, 140}));

  // A blank address shows the placeholder and asks for nothing.
  settings().setGender(2);
  settings().setUser_avatar(" ");
  cell.setData();
  EXPECT_FALSE(cell.avatarImageView()->isLoadingImage());
  EXPECT_TRUE(cell.avatarImageView()->image().isSameObject(kit::ImageLibrary::shared().named("login_avatar_female")));
  EXPECT_EQ(server().requestCount("avatars/L1001.png"), 1u);
}

TEST_F(PXHomeMenuViewControllerTest, WithoutASignedInUserThePageBuildsNothing) {
  settings().setToken(std::nullopt);
  PXWindow window;
  PXFastLaunchService::sharedInstance().setWindow(&window);
  auto page = std::make_unique<PXHomeMenuViewController>();
  page->view();
  EXPECT_EQ(page->naviView(), nullptr);
  EXPECT_EQ(page->getCurrentTableIndex(), 1);
  // The sign-in stack became the window's root instead.
  ASSERT_NE(window.rootViewController(), nullptr);
  EXPECT_EQ(window.rootViewController(), PXFastLaunchService::sharedInstance().loginNavi());
  PXFastLaunchService::sharedInstance().setWindow(nullptr);
}

}  // namespace
