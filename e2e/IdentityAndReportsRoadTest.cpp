// The roads through identity checks, the own identity, the alarm and the
// wanted persons, on the composed application with the real text-message
// sheet and the real folder photo library.
#include "e2e/TollanEndToEndFixture.h"

#include "account/PXModifyUserInfoViewController.h"
#include "core/move/PXMoveContext.h"
#include "identity/PXAntiFraudController.h"
#include "identity/PXIdentityRecogViewController.h"
#include "identity/PXIdentityResultViewController.h"
#include "identity/PXMyIDUploadFacePicViewController.h"
#include "identity/PXMyIDUploadSuccessViewController.h"
#include "identity/PXMyIdentityRecognizeViewController.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/CollectionView.h"
#include "kit/gui/TableView.h"
#include "kit/gui/ImageView.h"
#include "kit/linux/GStreamerCamera.h"
#include "kit/linux/LinuxImagePickerService.h"
#include "kit/linux/LinuxMessageComposeSheet.h"
#include "kit/linux/LinuxPhotoLibrary.h"
#include "kit/linux/LinuxSmsComposer.h"
#include "kit/linux/testing/CameraTestSources.h"
#include "kit/services/Location.h"
#include "reports/PXReportCluesDetailViewController.h"
#include "reports/PXReportDetailViewController.h"
#include "reports/PXReportLevelFilterViewController.h"
#include "reports/PXReportListTableViewCell.h"
#include "reports/PXReportListViewController.h"
#include "reports/PXReportMyPhotoGridViewCell.h"
#include "reports/PXReportMyPhotoTableViewCell.h"
#include "reports/PXReportMyPhotosViewController.h"
#include "reports/PXReportSupportClueViewController.h"

namespace tollan_e2e {
namespace {

constexpr char kValidNumber[] = "110105199001040017";

class IdentityAndReportsRoadTest : public TollanEndToEndTest {
 protected:
  IdentityAndReportsRoadTest() {
    album_ = kit::joinPath(env_.homePath(), "TestAlbum");
    EXPECT_TRUE(kit::makeDirectories(album_));
    const std::vector<uint8_t> jpeg = kit::Image::filled({640, 480}, kit::Color::fromRGB(0x3366AA)).jpegData(0.9);
    EXPECT_TRUE(kit::writeFileAtomically(kit::joinPath(album_, "street.jpg"),
                                         std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
    kit::SmsComposer::install(std::make_unique<kit::LinuxSmsComposer>(env_.homePath()));
    kit::PhotoLibrary::install(std::make_unique<kit::LinuxPhotoLibrary>(album_));
    kit::ImagePickerService::install(std::make_unique<kit::LinuxImagePickerService>());
    seedSignedInUser();
    kit::UserDefaults::standard().setBool(PXAlarmViewController::kFirstHintKey, true);
  }

  // The album picker presented over the home stack, once it shows its pictures.
  PXReportMyPhotosViewController* presentedAlbum() {
    auto* presented = dynamic_cast<kit::NavigationController*>(homeNavigation()->presentedViewController());
    return presented ? dynamic_cast<PXReportMyPhotosViewController*>(presented->topViewController()) : nullptr;
  }
  // The system picker presented over the home stack.
  kit::NavigationController* presentedPicker() {
    return dynamic_cast<kit::NavigationController*>(homeNavigation()->presentedViewController());
  }
  // Chooses the album's only picture in the system library picker.
  void chooseTheLibraryPicture() {
    kit::NavigationController* picker = presentedPicker();
    ASSERT_NE(picker, nullptr);
    kit::TableView* groups = kit::testing::findView<kit::TableView>(picker->topViewController()->view());
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->numberOfRows(0), 1);
    groups->tableDelegate()->didSelectRow(*groups, {0, 0});
    env_.fastForwardBy(1s);
    auto* pictures = dynamic_cast<kit::CollectionViewDelegate*>(picker->topViewController());
    kit::CollectionView* grid = kit::testing::findView<kit::CollectionView>(picker->topViewController()->view());
    ASSERT_TRUE(pictures && grid);
    pictures->didSelectItem(*grid, {0, 0});
  }

  std::string album_;
};

TEST_F(IdentityAndReportsRoadTest, ACheckedIdentitysResultArrivesByPushAndShowsTheKeptRecord) {
  server_.reply("user/status/idcard", Reply::envelope(0, "", {{"status", 1}, {"times", 3}}));
  server_.reply("idcard/check/apply", Reply::envelope(0, "", {{"sid", "s-777"}}));
  launch();
  ASSERT_TRUE(tapAndSettle(homeButton("身份验证")));
  auto* check = topOfHomeAs<PXIdentityRecogViewController>();
  ASSERT_NE(check, nullptr);
  check->idNumberTextField()->setText(kValidNumber);
  check->nameTextField()->setText("王五");
  ASSERT_TRUE(tapAndSettle(check->verifyButton()));
  ASSERT_TRUE(env_.runUntil([&] { return !alerts().empty(); }));
  ASSERT_TRUE(PXMessageHandler::sharedInstance().queryVerifyRecordWithSid("s-777").has_value());
  ASSERT_TRUE(tapAlertButton(0));

  openFromNotificationCentre(kit::Value{
      {"id", 81}, {"type", 2015}, {"sid", "s-777"}, {"status", 1}, {"aps", kit::Value{{"alert", "认证结果"}}}});
  ASSERT_EQ(topOfHome(), PXMessageScreen::kIdentityResult);
  auto* result = topOfHomeAs<PXIdentityResultViewController>();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->nameLabel()->text(), "王五");
  EXPECT_EQ(result->idNumberLabel()->text(), "110**************7");
  EXPECT_EQ(server_.requestCount("idcard/check/info"), 0u);
}

TEST_F(IdentityAndReportsRoadTest, TheAlarmTextGoesToTheOutboxThenSixSegmentsGoUpAndAWaitingMessageFollows) {
  kit::testing::FakeAudioService::install().setHasInputDevice(true);
  PXLiteStorage::sharedInstance().setAlarm_sms_number("110");
  PXLiteStorage::sharedInstance().setAlarm_sms_text("{user_name}在{loc_name}");
  PXLiteStorage::sharedInstance().setUser_name("王五");
  // The text names a place only by a fix of this run.
  kit::Location fix;
  fix.coordinate = {31.2, 121.5};
  PXMoveContext::sharedInstance().setLocation(fix);
  PXUserLocInfo here = PXMoveContext::positionOfFix(fix);
  here.loc_name = "南京路";
  PXMoveContext::sharedInstance().setCurr_pos(here);
  server_.reply("alarm", Reply::envelope(0));
  server_.reply("move/0/upload", Reply::envelope(0));
  launch();
  ASSERT_TRUE(tapAndSettle(homeButton("快速报警")));
  auto* alarm = topOfHomeAs<PXAlarmViewController>();
  ASSERT_NE(alarm, nullptr);
  ASSERT_TRUE(tapAndSettle(alarm->alarmButton(), 300ms));

  // The in-app sheet stands in for the phone's composer; "发送" writes the outbox.
  auto* sheet = dynamic_cast<kit::LinuxMessageComposeSheet*>(alarm->messageController());
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(tapAndSettle(sheet->sendButton(), 300ms));
  const std::optional<std::string> outbox = kit::readFile(kit::LinuxSmsComposer::outboxPath(env_.homePath()));
  ASSERT_TRUE(outbox.has_value());
  ASSERT_EQ(std::count(outbox->begin(), outbox->end(), '\n'), 1);
  const std::optional<kit::Value> line = kit::Json::parse(outbox->substr(0, outbox->find('\n')));
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(kit::Json::write((*line)["recipients"]), R"(["110"])");
  EXPECT_EQ((*line)["body"].stringValue(), "王五在南京路");
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("alarm") == 1; }));
  EXPECT_EQ(server_.lastRequest("alarm").formValue("content"), "王五在南京路");
  ASSERT_TRUE(waitForReplies());

  // A result arriving while the evidence records is asked about only once
  // the person has left the alarm screen.
  env_.fastForwardBy(5s);
  push_->deliverPayload(kit::Value{{"id", 82}, {"type", 2015}, {"aps", kit::Value{{"alert", "认证结果"}}}});
  env_.fastForwardBy(30s);
  EXPECT_TRUE(alerts().empty());
  ASSERT_TRUE(runUntilWithTime([&] { return server_.requestCount("move/0/upload") == 6 && !alarm->isRecording(); }, 1s));
  pass(10s);
  EXPECT_TRUE(alerts().empty()) << alertMessage();
  EXPECT_EQ(topOfHome(), PXMessageScreen::kAlarm);
  leaveTheAlarm();
  EXPECT_EQ(alertMessage(), std::string("认证结果") + PXMessageHandler::kOpenQuestion);
}

TEST_F(IdentityAndReportsRoadTest, AClueWithAnAlbumPhotoGoesUpAndMarksItsRow) {
  server_.reply("warrants", Reply::envelope(0, "", {{"has_more", false},
                                                    {"warrants", kit::Value::Array{
                                                                     kit::Value{{"id", "7"},
                                                                                {"sort_id", "70"},
                                                                                {"target_name", "张三"},
                                                                                {"level", "A级"},
                                                                                {"case_desc", "涉嫌盗窃。"}}}}}));
  server_.reply("warrant/7", Reply::envelope(0, "", {{"warrant", kit::Value{{"id", "7"}, {"target_name", "张三"}}}}));
  server_.reply("warrant/7/report_at_once", Reply::envelope(0));
  server_.reply("warrant/7/grouped", Reply::envelope(0, "", {{"clues", kit::Value::array()}}));
  PXLiteStorage::sharedInstance().setUser_real_name(std::string("赵六"));
  PXLiteStorage::sharedInstance().setPhone(std::string("13912345678"));
  launch();
  PXReportListViewController* list = openWantedList();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return !list->isLoading() && list->tableView()->numberOfRows(0) == 1; }));
  env_.fastForwardBy(1s);

  // A level from its picker narrows the list.
  const size_t pages = server_.requestCount("warrants");
  ASSERT_TRUE(tapAndSettle(list->filterButton(PXReportListViewController::kLevelTag)));
  auto* pickerStack = dynamic_cast<kit::NavigationController*>(list->presentedViewController());
  ASSERT_NE(pickerStack, nullptr);
  auto* levels = dynamic_cast<PXReportLevelFilterViewController*>(pickerStack->topViewController());
  ASSERT_NE(levels, nullptr);
  ASSERT_GE(levels->dataArray().size(), 2u);
  const std::string level = levels->dataArray()[1];
  levels->didSelectRow(*levels->tableView(), {0, 1});
  pass();
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("warrants") == pages + 1 && !list->isLoading(); }));
  env_.fastForwardBy(1s);
  EXPECT_EQ(list->filterButton(PXReportListViewController::kLevelTag)->filterText(), level);
  list->didSelectRow(*list->tableView(), {0, 0});
  pass();
  auto* detail = topOfHomeAs<PXReportDetailViewController>();
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return !detail->isLoading(); }));
  env_.fastForwardBy(1s);
  ASSERT_TRUE(tapAndSettle(detail->supportClueButton()));
  auto* form = topOfHomeAs<PXReportSupportClueViewController>();
  ASSERT_NE(form, nullptr);

  // The album: its one picture, marked and confirmed.
  ASSERT_TRUE(tapAndSettle(form->photoButton()));
  PXReportMyPhotosViewController* album = presentedAlbum();
  ASSERT_NE(album, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return !album->groups().empty(); }));
  pass();
  auto* row = dynamic_cast<PXReportMyPhotoTableViewCell*>(album->tableView()->cellForRow({0, 0}));
  ASSERT_NE(row, nullptr);
  auto* picture = dynamic_cast<PXReportMyPhotoGridViewCell*>(row->gridView()->cellForItem({0, 0}));
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(tapAndSettle(picture));
  ASSERT_TRUE(tapAndSettle(album->confirmButton()));
  // Confirm waits for the chosen picture, read away from the main loop.
  ASSERT_TRUE(env_.runUntil([&] { return form->selectPhotosArray().size() == 1; }));
  pass();
  EXPECT_EQ(presentedAlbum(), nullptr);

  ASSERT_TRUE(tapAndSettle(form->navigationItem().rightBarButtonItem()->customView(), 100ms));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("warrant/7/report_at_once") == 1; }));
  const PXFakeAppServer::Request sent = server_.lastRequest("warrant/7/report_at_once");
  ASSERT_EQ(sent.parts.size(), 1u);
  EXPECT_EQ(sent.parts[0].name, "img1");
  EXPECT_EQ(sent.formValue("real_name"), "赵六");
  ASSERT_TRUE(runUntilWithTime([&] { return topOfHomeAs<PXReportDetailViewController>() != nullptr; }));
  homeNavigation()->popViewController(false);
  settle();
  ASSERT_EQ(topOfHomeAs<PXReportListViewController>(), list);
  auto* cell = dynamic_cast<PXReportListTableViewCell*>(list->tableView()->cellForRow({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->reportedView()->isHidden());

  // The marked row now opens the person's clues.
  list->didSelectRow(*list->tableView(), {0, 0});
  pass();
  EXPECT_NE(topOfHomeAs<PXReportCluesDetailViewController>(), nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("warrant/7/grouped") == 1; }));
}

TEST_F(IdentityAndReportsRoadTest, AFraudLookupWaitsThenReportsAndWithdrawsTheNumber) {
  server_.reply("fraud/phone/query", Reply::envelope(0, "", {{"sid", "F1"}}));
  server_.replyOnce("fraud/phone/result", Reply::envelope(PXAntiFraudLookup::kResultNotReady, "稍候"));
  server_.replyOnce("fraud/phone/result", Reply::envelope(PXAntiFraudLookup::kResultNotReady, "稍候"));
  server_.reply("fraud/phone/result", Reply::envelope(0, "", {{"status", "2"}, {"mark_count", "4"},
                                                             {"mark_self", "0"}, {"desc", "疑似推销电话"}}));
  server_.reply("fraud/phone/mark", Reply::envelope(0, "", {{"result", "0"}, {"desc", "已举报"}}));
  server_.reply("fraud/phone/unmark", Reply::envelope(0, "", {{"result", "0"}}));
  launch();
  ASSERT_TRUE(tapAndSettle(homeButton("电话防诈骗")));
  auto* lookup = topOfHomeAs<PXAntiFraudController>();
  ASSERT_NE(lookup, nullptr);
  lookup->searchBox()->setText("13800138000");
  lookup->checkSearchButton();
  ASSERT_TRUE(tapAndSettle(lookup->searchButton(), 500ms));
  ASSERT_TRUE(runUntilWithTime([&] { return lookup->status() == PXAntiFraudLookup::kStatusFraudNetwork; }, 200ms));
  EXPECT_EQ(server_.requestCount("fraud/phone/result"), 3u);
  env_.fastForwardBy(2s);

  ASSERT_EQ(lookup->bottomButton()->titleForState(kit::ControlState::kNormal).value_or(""), "举报该号码");
  ASSERT_TRUE(tapAndSettle(lookup->bottomButton()));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("fraud/phone/mark") == 1; }));
  ASSERT_TRUE(runUntilWithTime([&] {
    return lookup->bottomButton()->titleForState(kit::ControlState::kNormal).value_or("") == "取消举报";
  }));
  env_.fastForwardBy(2s);
  ASSERT_TRUE(tapAndSettle(lookup->bottomButton()));
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount("fraud/phone/unmark") == 1; }));
  EXPECT_EQ(server_.lastRequest("fraud/phone/unmark").method, "POST");
}

TEST_F(IdentityAndReportsRoadTest, TheOwnIdentityIsVerifiedWithAnAlbumPhotoFromTheAccountRow) {
  server_.reply("user/status/idcard", Reply::envelope(0, "", {{"status", -1}, {"times", 3}}));
  server_.reply("idcard/attest/apply", Reply::envelope(0));
  launch();
  // A 2016 opens the card once; another while it is on top adds nothing.
  openFromNotificationCentre(kit::Value{{"id", 91}, {"type", 2016}, {"aps", kit::Value{{"alert", "认证通过"}}}});
  ASSERT_EQ(topOfHome(), PXMessageScreen::kMyIdentityRecognize);
  const size_t depth = homeStackSize();
  openFromNotificationCentre(kit::Value{{"id", 92}, {"type", 2016}, {"aps", kit::Value{{"alert", "认证通过"}}}});
  EXPECT_EQ(homeStackSize(), depth);
  homeNavigation()->popToRootViewController(false);
  settle();

  // The account page's row.
  homeNavigation()->pushViewController(kit::ViewController::create<PXModifyUserInfoViewController>(), false);
  settle();
  kit::View* row = kit::testing::findViewWithName(homeNavigation()->topViewController()->view(), "我的身份证");
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(tapAndSettle(row));
  auto* card = topOfHomeAs<PXMyIdentityRecognizeViewController>();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return card->submitApplyButton() != nullptr; }));
  card->idNumberTextField()->setText(kValidNumber);
  card->realNameTextField()->setText("王五");
  ASSERT_TRUE(tapAndSettle(card->submitApplyButton(), 2s));
  auto* step = topOfHomeAs<PXMyIDUploadFacePicViewController>();
  ASSERT_NE(step, nullptr);
  ASSERT_TRUE(tapAndSettle(step->tipsShadowView(), 2s));  // the example card opened by itself

  ASSERT_TRUE(tapAndSettle(step->uploadImageButton()));
  kit::SystemSheet* sheet = kit::SystemSheet::visibleSheets().empty() ? nullptr : kit::SystemSheet::visibleSheets().back();
  ASSERT_NE(sheet, nullptr);
  int fromAlbum = -1;
  for (int i = 0; i < sheet->numberOfButtons(); ++i) {
    if (sheet->buttonTitleAtIndex(i) == PXMyIDUploadFacePicViewController::kFromAlbum) fromAlbum = i;
  }
  ASSERT_TRUE(tapAndSettle(sheet->buttonAtIndex(fromAlbum)));
  chooseTheLibraryPicture();
  // The chosen picture is read away from the main loop.
  ASSERT_TRUE(env_.runUntil([&] { return static_cast<bool>(step->faceImage()); }));
  pass();
  ASSERT_TRUE(tapAndSettle(step->confirmButton()));
  ASSERT_TRUE(runUntilWithTime([&] { return topOfHomeAs<PXMyIDUploadSuccessViewController>() != nullptr; }));
  const PXFakeAppServer::Request sent = server_.lastRequest("idcard/attest/apply");
  EXPECT_EQ(sent.formValue("idcard"), kValidNumber);
  EXPECT_EQ(sent.parts.size(), 1u);
  EXPECT_EQ(homeStackSize(), 2u);
}

// The identity photo step's "拍照" on the machine's camera pipeline, with a
// test source where the device would be.
class CameraPickerRoadTest : public IdentityAndReportsRoadTest {
 protected:
  kit::Camera& installCamera(const std::string& source) {
    return kit::Camera::install(
        std::make_unique<kit::GStreamerCamera>(std::vector{kit::testing::describedSource(source)}));
  }
  // The photo step, its example card closed.
  PXMyIDUploadFacePicViewController* openPhotoStep() {
    launch();
    homeNavigation()->pushViewController(
        kit::ViewController::create<PXMyIDUploadFacePicViewController>("王五", kValidNumber), false);
    settle();
    auto* step = topOfHomeAs<PXMyIDUploadFacePicViewController>();
    if (step) {
      EXPECT_TRUE(tapAndSettle(step->tipsShadowView(), 2s));
    }
    return step;
  }
  // The titles of the photo button's sheet; taps the one titled `choice` when there is one.
  std::vector<std::string> openSheet(PXMyIDUploadFacePicViewController* step, const std::string& choice) {
    EXPECT_TRUE(tapAndSettle(step->uploadImageButton()));
    kit::SystemSheet* sheet = kit::SystemSheet::visibleSheets().empty() ? nullptr : kit::SystemSheet::visibleSheets().back();
    if (!sheet) {
      ADD_FAILURE() << "no sheet";
      return {};
    }
    std::vector<std::string> titles;
    int chosen = -1;
    for (int i = 0; i < sheet->numberOfButtons(); ++i) {
      titles.push_back(sheet->buttonTitleAtIndex(i));
      if (titles.back() == choice) chosen = i;
    }
    if (chosen < 0) chosen = sheet->cancelButtonIndex();
    EXPECT_TRUE(tapAndSettle(sheet->buttonAtIndex(chosen)));
    return titles;
  }
  kit::View* pickerButton(const char* title) {
    kit::NavigationController* picker = presentedPicker();
    return picker ? kit::testing::findViewWithText(picker->topViewController()->view(), title) : nullptr;
  }
};

TEST_F(CameraPickerRoadTest, AFrameOfTheCameraComesBackUprightAt960AndThePickerAndCameraStop) {
  kit::Camera& camera = installCamera(
      "videotestsrc is-live=true ! capsfilter caps=video/x-raw,width=2592,height=1936,framerate=5/1");
  PXMyIDUploadFacePicViewController* step = openPhotoStep();
  ASSERT_NE(step, nullptr);

  // Cancel first: the picker closes, the camera stops, nothing is taken.
  openSheet(step, PXMyIDUploadFacePicViewController::kTakePhoto);
  ASSERT_NE(pickerButton("取消"), nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return static_cast<bool>(camera.currentFrame()); }));
  ASSERT_TRUE(tapAndSettle(pickerButton("取消")));
  EXPECT_EQ(presentedPicker(), nullptr);
  EXPECT_FALSE(camera.isStreaming());
  EXPECT_FALSE(step->faceImage());

  openSheet(step, PXMyIDUploadFacePicViewController::kTakePhoto);
  kit::View* take = pickerButton(PXMyIDUploadFacePicViewController::kTakePhoto);
  ASSERT_NE(take, nullptr);
  EXPECT_TRUE(camera.isStreaming());
  // The page shows the camera's frames as they come.
  auto* shown = kit::testing::findView<kit::ImageView>(presentedPicker()->topViewController()->view());
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return shown->image().pixelWidth() == 2592; }));
  ASSERT_TRUE(tapAndSettle(take));
  const kit::Image picture = step->cameraManager()->image();
  EXPECT_EQ(picture.pixelWidth(), 960);
  EXPECT_EQ(picture.pixelHeight(), 717);
  EXPECT_EQ(picture.orientation(), kit::ImageOrientation::kUp);
  EXPECT_TRUE(step->faceImage());
  EXPECT_EQ(presentedPicker(), nullptr);
  EXPECT_FALSE(camera.isStreaming());
  EXPECT_EQ(topOfHomeAs<PXMyIDUploadFacePicViewController>(), step);
}

TEST_F(CameraPickerRoadTest, ACameraThatFailsAsItStartsIsAMissingCameraNotABlackPage) {
  kit::Camera& camera = installCamera("v4l2src device=/dev/tollan-no-camera");
  PXMyIDUploadFacePicViewController* step = openPhotoStep();
  ASSERT_NE(step, nullptr);
  const std::vector<std::string> offered = openSheet(step, PXMyIDUploadFacePicViewController::kTakePhoto);
  EXPECT_NE(std::find(offered.begin(), offered.end(), PXMyIDUploadFacePicViewController::kTakePhoto), offered.end());
  ASSERT_TRUE(env_.runUntil([&] {
    settle();
    return presentedPicker() == nullptr;
  }));
  EXPECT_FALSE(camera.isStreaming());
  EXPECT_EQ(topOfHomeAs<PXMyIDUploadFacePicViewController>(), step);
  // The next time the step offers the album only, as on a device without a camera.
  const std::vector<std::string> next = openSheet(step, "");
  EXPECT_EQ(std::find(next.begin(), next.end(), PXMyIDUploadFacePicViewController::kTakePhoto), next.end());
  EXPECT_NE(std::find(next.begin(), next.end(), PXMyIDUploadFacePicViewController::kFromAlbum), next.end());
}

// The demo's replies: every fraud lookup waits two rounds before its verdict,
// a new one again; a clue on a listed person is accepted.
// Against the demo's replies each check uses up one of the chances the form
// shows, as the server counts them.
TEST_F(IdentityAndReportsRoadTest, TheDemoChecksCountDownTheChancesLeft) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  launch();
  ASSERT_TRUE(tapAndSettle(homeButton("身份验证")));
  auto* check = topOfHomeAs<PXIdentityRecogViewController>();
  ASSERT_NE(check, nullptr);
  ASSERT_TRUE(runUntilWithTime([&] { return !check->leftTimesLabel()->text().empty(); }));
  EXPECT_EQ(check->leftTimesLabel()->text(), "（您还有3次验证机会）");
  check->idNumberTextField()->setText(kValidNumber);
  check->nameTextField()->setText("王五");
  ASSERT_TRUE(tapAndSettle(check->verifyButton()));
  ASSERT_TRUE(env_.runUntil([&] { return !alerts().empty(); }));
  ASSERT_TRUE(tapAlertButton(0));
  ASSERT_TRUE(runUntilWithTime([&] { return check->leftTimesLabel()->text() == "（您还有2次验证机会）"; }))
      << check->leftTimesLabel()->text();
}

TEST_F(IdentityAndReportsRoadTest, TheDemoRepliesMakeEachLookupWaitAndAcceptAClue) {
  ASSERT_NO_FATAL_FAILURE(loadDemoReplies());
  launch();
  ASSERT_TRUE(tapAndSettle(homeButton("电话防诈骗")));
  auto* lookup = topOfHomeAs<PXAntiFraudController>();
  ASSERT_NE(lookup, nullptr);
  for (size_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    lookup->searchBox()->setText("13800138000");
    lookup->checkSearchButton();
    ASSERT_TRUE(tapAndSettle(lookup->searchButton(), 500ms));
    ASSERT_TRUE(runUntilWithTime([&] { return lookup->status() == PXAntiFraudLookup::kStatusFraudNetwork; }, 200ms));
    EXPECT_EQ(server_.requestCount("fraud/phone/result"), 3 * round);
    env_.fastForwardBy(2s);
    ASSERT_TRUE(tapAndSettle(lookup->topButton(), 2s));  // "再查一个"
  }

  homeNavigation()->popToRootViewController(false);
  settle();
  PXReportListViewController* list = openWantedList();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(env_.runUntil([&] { return !list->isLoading() && list->tableView()->numberOfRows(0) > 0; }));
  homeNavigation()->pushViewController(
      kit::ViewController::create<PXReportSupportClueViewController>(*list->paging().itemAt(0)), false);
  settle();
  auto* form = topOfHomeAs<PXReportSupportClueViewController>();
  ASSERT_NE(form, nullptr);
  form->userNameTextField()->setText("");
  kit::testing::typeText(form->userNameTextField(), "赵六");
  form->phoneTextField()->setText("");
  kit::testing::typeText(form->phoneTextField(), "13912345678");
  ASSERT_TRUE(tapAndSettle(form->navigationItem().rightBarButtonItem()->customView(), 100ms));
  const std::string path = PXReportSupportClueViewController::reportPath(form->dataModel().item_id);
  ASSERT_TRUE(env_.runUntil([&] { return server_.requestCount(path) == 1; }));
  ASSERT_TRUE(runUntilWithTime([&] { return topOfHomeAs<PXReportSupportClueViewController>() == nullptr; }));
}

}  // namespace
}  // namespace tollan_e2e
