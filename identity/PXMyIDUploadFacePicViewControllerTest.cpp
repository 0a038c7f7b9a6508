#include "identity/PXMyIDUploadFacePicViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/PXNotification.h"
#include "core/db/PXDBManager.h"
#include "core/kit/PXImageUploadData.h"
#include "core/net/PXRequestKeeper.h"
#include "identity/PXAntiFraudStatusController.h"
#include "identity/PXIdentityRecogViewController.h"
#include "identity/PXMyIDUploadSuccessViewController.h"
#include "identity/PXMyIdentityRecognizeViewController.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/CollectionView.h"
#include "kit/gui/TableView.h"
#include "kit/linux/LinuxImagePickerService.h"
#include "kit/linux/LinuxPhotoLibrary.h"
#include "kit/services/testing/FakeImagePickerService.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "kit/testing/JpegOfRows.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;
using kit::testing::FakeImagePickerService;

constexpr char kApply[] = "idcard/attest/apply";

class PXMyIDUploadFacePicViewControllerTest : public PXScreenTest {
 protected:
  PXMyIDUploadFacePicViewControllerTest() : pickers_(FakeImagePickerService::install()) {
    PXDBManager::sharedInstance().setupDatabase();
    server().reply(kApply, PXFakeAppServer::Reply::envelope(0));
    server().reply("user/status/idcard", PXFakeAppServer::Reply::envelope(0, "", {{"status", 0}, {"times", 3}}));
    push(kit::ViewController::create<kit::ViewController>());
  }
  // The example card opens by itself; unless told otherwise the user closes it.
  PXMyIDUploadFacePicViewController* open(bool closeExample = true) {
    step_ = push(kit::ViewController::create<PXMyIDUploadFacePicViewController>(" 张三 ", "110105 1949 1231 002X"));
    env().fastForwardBy(2s);
    if (closeExample) {
      EXPECT_TRUE(tap(step_->tipsShadowView()));
      env().fastForwardBy(2s);
    }
    return step_;
  }
  // The picture comes back through the photo library, as a user would choose it.
  void choosePhoto(const kit::Image& picture) {
    ASSERT_TRUE(tap(step_->uploadImageButton()));
    ASSERT_EQ(kit::SystemSheet::visibleSheets().size(), 1u);
    auto* sheet = kit::SystemSheet::visibleSheets().back();
    int album = -1;
    for (int i = 0; i < sheet->numberOfButtons(); ++i) {
      if (sheet->buttonTitleAtIndex(i) == "从相册中选取") album = i;
    }
    sheet->dismissWithClickedButtonIndex(album, false);
    env().fastForwardBy(1s);
    ASSERT_TRUE(pickers_.pickImage(picture));
    env().fastForwardBy(1s);
  }
  std::vector<std::string> sheetTitles() const {
    std::vector<std::string> titles;
    if (kit::SystemSheet::visibleSheets().empty()) return titles;
    kit::SystemSheet* sheet = kit::SystemSheet::visibleSheets().back();
    for (int i = 0; i < sheet->numberOfButtons(); ++i) titles.push_back(sheet->buttonTitleAtIndex(i));
    return titles;
  }
  std::vector<std::string> stackNames() {
    std::vector<std::string> names;
    for (kit::ViewController* screen : navigation().viewControllers()) names.push_back(screen->className());
    return names;
  }

  FakeImagePickerService& pickers_;
  PXMyIDUploadFacePicViewController* step_ = nullptr;
};

TEST_F(PXMyIDUploadFacePicViewControllerTest, NothingIsSentWithoutAPhoto) {
  open();
  ASSERT_TRUE(tap(step_->confirmButton()));
  ASSERT_FALSE(alerts().empty());
  EXPECT_EQ(alerts().back()->message(), "请先上传正面照");
  EXPECT_TRUE(step_->confirmButton()->isEnabled());
  env().fastForwardBy(1s);
  EXPECT_EQ(server().requestCount(kApply), 0u);
}

// A photo neither codec can encode is not sent as an empty picture.
TEST_F(PXMyIDUploadFacePicViewControllerTest, APhotoThatCannotBeEncodedIsNotSent) {
  open();
  choosePhoto(FakeImagePickerService::picture(640, 480));
  step_->setEncoderForTesting({[](const kit::Image&, double) { return std::vector<uint8_t>(); },
                               [](const kit::Image&) { return std::vector<uint8_t>(); }});
  ASSERT_TRUE(tap(step_->confirmButton()));
  ASSERT_FALSE(alerts().empty());
  EXPECT_EQ(alerts().back()->message(), PXMyIDUploadFacePicViewController::kUnusablePhoto);
  EXPECT_TRUE(step_->confirmButton()->isEnabled());
  env().fastForwardBy(1s);
  EXPECT_EQ(server().requestCount(kApply), 0u);
}

TEST_F(PXMyIDUploadFacePicViewControllerTest, TheSheetOffersWhatTheDeviceHas) {
  struct Case {
    const char* name;
    bool camera;
    bool album;
    std::vector<std::string> titles;
  };
  const Case kCases[] = {
      {"both", true, true, {"取消", "拍照", "从相册中选取"}},
      {"album only", false, true, {"取消", "从相册中选取"}},
      {"nothing", false, false, {}},
  };
  open();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    pickers_.setSourceTypeAvailable(kit::ImagePickerSourceType::kCamera, c.camera);
    pickers_.setSourceTypeAvailable(kit::ImagePickerSourceType::kPhotoLibrary, c.album);
    pickers_.setSourceTypeAvailable(kit::ImagePickerSourceType::kSavedPhotosAlbum, c.album);
    ASSERT_TRUE(tap(step_->uploadImageButton()));
    std::vector<std::string> titles = sheetTitles();
    std::vector<std::string> expected = c.titles;
    std::sort(expected.begin(), expected.end());
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, expected);
    if (!titles.empty()) {
      kit::SystemSheet* sheet = kit::SystemSheet::visibleSheets().back();
      sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    }
    env().fastForwardBy(1s);
    EXPECT_TRUE(pickers_.presentations().empty());
  }
}

TEST_F(PXMyIDUploadFacePicViewControllerTest, APhotoIsBoundedTo960AndPreviewedCropped) {
  const std::pair<kit::Size, kit::Size> kSizes[] = {
      {{960, 700}, {960, 700}}, {{961, 700}, {960, 700 * 960 / 961.0}},
      {{700, 1920}, {350, 960}}, {{1000, 1000}, {960, 960}}};
  for (const auto& [in, out] : kSizes) EXPECT_EQ(PXMyIDUploadFacePicViewController::faceImageSize(in), out);

  open();
  EXPECT_TRUE(step_->signImageView()->isHidden());
  choosePhoto(FakeImagePickerService::picture(1200, 800));
  ASSERT_TRUE(step_->faceImage());
  EXPECT_EQ(step_->faceImage().size(), (kit::Size{960, 640}));
  EXPECT_FALSE(step_->signImageView()->isHidden());
  const kit::Image preview = step_->uploadImageButton()->imageForState(kit::ControlState::kNormal);
  EXPECT_EQ(preview.size(), (kit::Size{150, 190}));
}

TEST_F(PXMyIDUploadFacePicViewControllerTest, DoneStandsBelowThePhotoPanel) {
  open();
  choosePhoto(FakeImagePickerService::picture(1200, 800));
  const auto inWindow = [](const kit::View* v) { return v->convertRectToView(v->bounds(), nullptr); };
  const kit::Rect done = inWindow(step_->confirmButton());
  const kit::Rect panel = inWindow(step_->uploadImageButton()->superview());
  EXPECT_GT(done.y, panel.maxY());
  EXPECT_FALSE(done.intersects(inWindow(step_->uploadImageButton())));
  EXPECT_LE(done.maxY(), inWindow(step_->view()).maxY());
  const kit::testing::GoldenResult golden = kit::testing::matchesGolden(screenshot(), "identity/my_id_upload");
  EXPECT_TRUE(golden) << golden.message;
}

TEST_F(PXMyIDUploadFacePicViewControllerTest, TheUploadCarriesTheNameTheBareNumberAndOnePicture) {
  open();
  choosePhoto(FakeImagePickerService::picture(640, 480));
  server().stall(kApply);
  ASSERT_TRUE(tap(step_->confirmButton()));
  EXPECT_FALSE(step_->confirmButton()->isEnabled());
  ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kApply) == 1; }));
  const auto sent = server().lastRequest(kApply);
  EXPECT_EQ(sent.formValue("name"), " 张三 ");
  EXPECT_EQ(sent.formValue("idcard"), "11010519491231002X");
  EXPECT_TRUE(kit::Json::parse(sent.formValue("pos")).has_value());
  ASSERT_EQ(sent.parts.size(), 1u);
  EXPECT_EQ(sent.parts[0].name, "img1");
  const std::vector<uint8_t> expected = PXImageUploadData::encode(step_->faceImage());
  EXPECT_EQ(std::vector<uint8_t>(sent.parts[0].content.begin(), sent.parts[0].content.end()), expected);
  server().release(kApply);
}

TEST_F(PXMyIDUploadFacePicViewControllerTest, SuccessLeavesTheCheckOrTheRootUnderTheConfirmation) {
  struct Case {
    const char* name;
    bool withCheck;
    std::vector<std::string> stack;
  };
  const Case kCases[] = {
      {"from the check", true, {"kit::ViewController", "PXIdentityRecogViewController", "PXMyIDUploadSuccessViewController"}},
      {"from the account row", false, {"kit::ViewController", "PXMyIDUploadSuccessViewController"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    navigation().popToRootViewController(false);
    env().fastForwardBy(1s);
    if (c.withCheck) push(kit::ViewController::create<PXIdentityRecogViewController>());
    push(kit::ViewController::create<PXMyIdentityRecognizeViewController>(std::nullopt));
    open();
    choosePhoto(FakeImagePickerService::picture(640, 480));
    std::string topWhenAnnounced;
    kit::ObserverToken token = kit::NotificationCenter::defaultCenter().addObserver(
        PXNotification::kIdAuthSuccess,
        [&](const kit::Notification&) { topWhenAnnounced = navigation().topViewController()->className(); });
    ASSERT_TRUE(tap(step_->confirmButton()));
    ASSERT_TRUE(env().runUntil([&] { return !topWhenAnnounced.empty(); }));
    env().fastForwardBy(1s);
    EXPECT_EQ(stackNames(), c.stack);
    EXPECT_EQ(topWhenAnnounced, c.withCheck ? "PXIdentityRecogViewController" : "kit::ViewController");
  }
}

// An identity application or unbinding, or a fraud report or its withdrawal,
// sent just before the screen goes (a pop without animation) still reaches
// the server and ends without the screen; a change of the user's identity is
// still announced.
TEST_F(PXMyIDUploadFacePicViewControllerTest, WhatTheUserSentBeforeLeavingStillReachesTheServer) {
  constexpr char kNumber[] = "13800138000";
  int announced = 0;
  kit::ObserverToken token = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kIdAuthSuccess, [&](const kit::Notification&) { ++announced; });
  const auto fraudLookup = [&](const char* verdict) {
    server().reply("fraud/phone/query", PXFakeAppServer::Reply::envelope(0, "", {{"sid", "S1"}}));
    server().reply("fraud/phone/result", verdict);
    auto made = kit::ViewController::create<PXAntiFraudStatusController>();
    made->setPhoneNumber(kNumber);
    PXAntiFraudStatusController* screen = push(std::move(made));
    ASSERT_TRUE(env().runUntil([&] { return screen->phoneTypeLabel()->text() == "无诈骗记录"; }));
    env().fastForwardBy(1100ms);
    ASSERT_TRUE(tap(screen->topButton()));
  };
  struct Case {
    const char* name;
    const char* path;
    std::function<void()> send;  // opens the screen and sends; the screen is on top
    int announcements;
  };
  const Case kCases[] = {
      {"identity application", kApply,
       [&] {
         open();
         choosePhoto(FakeImagePickerService::picture(640, 480));
         ASSERT_TRUE(tap(step_->confirmButton()));
       },
       1},
      {"identity unbinding", "user/idcard/unbind",
       [&] {
         PXIdentityItem verified;
         verified.status = 1;
         verified.user_info.emplace().name = "张三";
         auto* card = push(kit::ViewController::create<PXMyIdentityRecognizeViewController>(verified));
         env().fastForwardBy(1s);
         ASSERT_TRUE(tap(card->unbindButton()));
         ASSERT_TRUE(tapAlertButton(1));  // "解绑"
       },
       1},
      {"fraud report", "fraud/phone/mark",
       [&] { fraudLookup(R"({"error":0,"message":"","data":{"status":"0","mark_count":"0","mark_self":"0","desc":"无诈骗记录"}})"); },
       0},
      {"fraud report withdrawn", "fraud/phone/unmark",
       [&] { fraudLookup(R"({"error":0,"message":"","data":{"status":"0","mark_count":"1","mark_self":"1","desc":"无诈骗记录"}})"); },
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    announced = 0;
    server().clearRequests();
    server().reply(c.path, PXFakeAppServer::Reply::envelope(0, "", {{"result", "0"}}));
    server().stall(c.path);
    c.send();
    ASSERT_FALSE(HasFatalFailure());
    navigation().popViewController(false);
    env().runUntilIdle();
    step_ = nullptr;
    ASSERT_TRUE(outlivesItsScreen(c.path));
    EXPECT_EQ(server().requestCount(c.path), 1u);
    EXPECT_EQ(PXRequestKeeper::sharedInstance().pendingCount(), 0u);
    EXPECT_EQ(announced, c.announcements);
    env().fastForwardBy(2s);
  }
}

TEST_F(PXMyIDUploadFacePicViewControllerTest, AnErrorKeepsThePhotoForAnotherTry) {
  server().reply(kApply, PXFakeAppServer::Reply::envelope(40001, "照片不清晰"));
  open();
  choosePhoto(FakeImagePickerService::picture(640, 480));
  ASSERT_TRUE(tap(step_->confirmButton()));
  ASSERT_TRUE(env().runUntil([&] { return !alerts().empty(); }));
  EXPECT_EQ(alerts().back()->message(), "照片不清晰");
  EXPECT_TRUE(step_->confirmButton()->isEnabled());
  EXPECT_TRUE(step_->faceImage());
  EXPECT_EQ(topScreenAs<PXMyIDUploadFacePicViewController>(), step_);
}

TEST_F(PXMyIDUploadFacePicViewControllerTest, TheExampleCardOpensByItselfOncePerScreen) {
  open(/*closeExample=*/false);
  PXTipsCardView* card = step_->tipsShadowView();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->isOpen());
  EXPECT_EQ(card->superview(), navigation().view());
  ASSERT_TRUE(tap(card));
  env().fastForwardBy(2s);
  EXPECT_FALSE(card->isOpen());
  EXPECT_TRUE(card->isHidden());

  // Covered and shown again: it stays closed; the tips button opens it.
  choosePhoto(FakeImagePickerService::picture(640, 480));
  EXPECT_FALSE(card->isOpen());
  ASSERT_TRUE(tap(step_->tipsButton()));
  env().fastForwardBy(1s);
  EXPECT_TRUE(card->isOpen());

  // It leaves with the screen.
  navigation().popViewController(false);
  env().fastForwardBy(1s);
  EXPECT_EQ(kit::testing::findViewWithName(navigation().view(), "tipsShadowView"), nullptr);
}

TEST_F(PXMyIDUploadFacePicViewControllerTest, TheConfirmationSaysTheReviewTakesDays) {
  auto* done = push(kit::ViewController::create<PXMyIDUploadSuccessViewController>());
  EXPECT_NE(kit::testing::findViewWithText(done->view(), "您的证件已提交成功"), nullptr);
  EXPECT_NE(kit::testing::findViewWithText(done->view(), "2-3个工作日会完成审核"), nullptr);
}

// The machine's own picker over a real album folder.
class PXMyIDUploadFacePicAlbumTest : public PXScreenTest {
 protected:
  PXMyIDUploadFacePicAlbumTest() : album_(kit::joinPath(env().homePath(), "Album")) {
    EXPECT_TRUE(kit::makeDirectories(album_));
    kit::PhotoLibrary::install(std::make_unique<kit::LinuxPhotoLibrary>(album_));
    kit::ImagePickerService::install(std::make_unique<kit::LinuxImagePickerService>());
    PXDBManager::sharedInstance().setupDatabase();
    push(kit::ViewController::create<kit::ViewController>());
    step_ = push(kit::ViewController::create<PXMyIDUploadFacePicViewController>("张三", "11010519491231002X"));
    env().fastForwardBy(2s);
    EXPECT_TRUE(tap(step_->tipsShadowView()));
    env().fastForwardBy(2s);
  }
  void addPhoto(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(album_, name),
                                         std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  // "从相册中选取", the album's group, then its picture `index`, as the person would.
  void choosePhoto(int index) {
    ASSERT_TRUE(tap(step_->uploadImageButton()));
    ASSERT_EQ(kit::SystemSheet::visibleSheets().size(), 1u);
    kit::SystemSheet* sheet = kit::SystemSheet::visibleSheets().back();
    int album = -1;
    for (int i = 0; i < sheet->numberOfButtons(); ++i) {
      if (sheet->buttonTitleAtIndex(i) == PXMyIDUploadFacePicViewController::kFromAlbum) album = i;
    }
    sheet->dismissWithClickedButtonIndex(album, false);
    env().fastForwardBy(1s);
    auto* picker = dynamic_cast<kit::NavigationController*>(navigation().presentedViewController());
    ASSERT_NE(picker, nullptr);
    kit::TableView* groups = nullptr;
    ASSERT_TRUE(env().runUntil([&] {
      groups = kit::testing::findView<kit::TableView>(picker->topViewController()->view());
      return groups && groups->numberOfRows(0) == 1;
    }));
    groups->tableDelegate()->didSelectRow(*groups, {0, 0});
    env().fastForwardBy(1s);
    auto* pictures = dynamic_cast<kit::CollectionViewDelegate*>(picker->topViewController());
    kit::CollectionView* grid = kit::testing::findView<kit::CollectionView>(picker->topViewController()->view());
    ASSERT_TRUE(pictures && grid);
    pictures->didSelectItem(*grid, {0, index});
  }

  std::string album_;
  PXMyIDUploadFacePicViewController* step_ = nullptr;
};

// A camera's 50-megapixel photo holds more pixels than a picture may be read
// whole with: it comes read reduced. A photo that cannot be read is said, and
// the earlier choice stays.
TEST_F(PXMyIDUploadFacePicAlbumTest, ALargeAlbumPhotoArrivesReducedAndAnUnreadableOneIsSaid) {
  addPhoto("a-camera.jpg", kit::testing::greyJpeg(8160, 6144, 0x80));
  std::vector<uint8_t> broken = kit::Image::filled({64, 48}, kit::Color::red()).jpegData(0.9);
  broken.resize(40);  // the header, no picture
  addPhoto("b-broken.jpg", broken);

  ASSERT_NO_FATAL_FAILURE(choosePhoto(0));
  ASSERT_TRUE(env().runUntil([&] { return step_->faceImage() || !alerts().empty(); }));
  EXPECT_TRUE(alerts().empty());
  ASSERT_TRUE(step_->faceImage());
  EXPECT_EQ(step_->faceImage().pixelWidth(), 960);
  EXPECT_NEAR(step_->faceImage().pixelHeight(), 723, 1);
  EXPECT_FALSE(step_->signImageView()->isHidden());
  const kit::Image chosen = step_->faceImage();
  env().fastForwardBy(1s);
  EXPECT_EQ(navigation().presentedViewController(), nullptr);

  ASSERT_NO_FATAL_FAILURE(choosePhoto(1));
  ASSERT_TRUE(env().runUntil([&] { return !alerts().empty(); }));
  EXPECT_EQ(alerts().back()->message(), PXMyIDUploadFacePicViewController::kUnreadablePhoto);
  EXPECT_TRUE(step_->faceImage().isSameObject(chosen));
}

}  // namespace
