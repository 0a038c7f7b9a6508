#include "reports/PXReportSupportClueViewController.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/PXNotification.h"
#include "core/kit/PXImageUploadData.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Files.h"
#include "kit/base/Json.h"
#include "kit/gui/AlertView.h"
#include "kit/gui/Application.h"
#include "kit/gui/Keyboard.h"
#include "kit/gui/Screen.h"
#include "kit/linux/LinuxPhotoLibrary.h"
#include "kit/net/testing/FakeReachability.h"
#include "kit/testing/JpegOfRows.h"
#include "kit/testing/PngOfZeros.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "reports/PXReportMyPhotosViewController.h"
#include "testsupport/PXRawHttpRecorder.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/alerts/PXFastServiceAlertView.h"

namespace {

using namespace std::chrono_literals;
using Items = std::vector<std::shared_ptr<PXPhotoItem>>;

constexpr char kPath[] = "warrant/7/report_at_once";

PXCriminalItem person(const std::string& id = "7") {
  PXCriminalItem item;
  item.item_id = id;
  item.item_name = "张三";
  return item;
}

kit::Image noise(int side, unsigned seed) {
  auto bitmap = std::make_shared<kit::Bitmap>(side, side);
  std::mt19937 random(seed);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) bitmap->setPixel(x, y, 0xFF000000 | (random() & 0xFFFFFF));
  }
  return kit::Image(std::move(bitmap));
}

std::shared_ptr<PXPhotoItem> photo(kit::Image picture, uint32_t thumbColor = 0xFF3366AA) {
  auto item = std::make_shared<PXPhotoItem>();
  item->defaultImage = std::move(picture);
  item->thumbnail = kit::Image::filled({60, 60}, kit::Color::fromARGB(thumbColor));
  return item;
}

class PXReportSupportClueViewControllerTest : public PXScreenTest {
 protected:
  PXReportSupportClueViewControllerTest() {
    server().reply(kPath, PXFakeAppServer::Reply::envelope(0));
    push(kit::ViewController::create<kit::ViewController>());
  }
  PXReportSupportClueViewController* open(const std::string& id = "7") {
    form_ = push(kit::ViewController::create<PXReportSupportClueViewController>(person(id)));
    env().fastForwardBy(1s);
    return form_;
  }
  void fillValid() {
    form_->userNameTextField()->setText("");
    form_->phoneTextField()->setText("");
    typeText(form_->userNameTextField(), "赵六");
    typeText(form_->phoneTextField(), "13912345678");
  }
  // Enables "提交" the way typing does, for values set behind the form's back.
  void enableSubmit() {
    static_cast<kit::Control*>(form_->navigationItem().rightBarButtonItem()->customView())->setEnabled(true);
  }
  bool tapBack() { return tap(form_->navigationItem().leftBarButtonItem()->customView()); }
  bool tapSubmit() { return tap(form_->navigationItem().rightBarButtonItem()->customView()); }
  PXMaskAlertView* topAlert() const { return alerts().empty() ? nullptr : alerts().back(); }
  std::string topAlertMessage() const { return topAlert() ? topAlert()->message() : ""; }
  void waitForRequest() {
    ASSERT_TRUE(env().runUntil([&] { return server().requestCount(kPath) == 1; }));
  }

  PXReportSupportClueViewController* form_ = nullptr;
};

TEST_F(PXReportSupportClueViewControllerTest, PresetsReadinessAndLeaving) {
  struct Case {
    const char* name;
    const char* storedName;
    const char* storedPhone;
    const char* typedPhone;  // null: as preset
    bool ready;
    bool asks;
  };
  const Case kCases[] = {
      {"stored name and phone", "赵六", "13912345678", nullptr, true, true},
      {"nothing stored, untouched", "", "", nullptr, false, false},
      {"the stored phone does not count as input", "", "13912345678", nullptr, false, false},
      {"a 147 number is refused", "赵六", "", "14712345678", false, true},
      {"a typed phone counts as input", "", "13912345678", "13800000000", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PXLiteStorage::sharedInstance().setUser_real_name(std::string(c.storedName));
    PXLiteStorage::sharedInstance().setPhone(std::string(c.storedPhone));
    open();
    EXPECT_EQ(form_->userNameTextField()->text(), c.storedName);
    EXPECT_EQ(form_->phoneTextField()->text(), c.storedPhone);
    EXPECT_EQ(form_->descTextView()->text(), "我发现该嫌疑人行踪");
    EXPECT_TRUE(form_->userNameTextField()->isFirstResponder());
    if (c.typedPhone) {
      form_->phoneTextField()->becomeFirstResponder();
      form_->phoneTextField()->setText("");
      kit::testing::typeText(c.typedPhone);
    }
    EXPECT_EQ(form_->rightButton()->isEnabled(), c.ready);
    ASSERT_TRUE(tapBack());
    env().fastForwardBy(1s);
    if (c.asks) {
      ASSERT_NE(topAlert(), nullptr);
      EXPECT_EQ(topAlertMessage(), "确定放弃提供线索吗？");
      EXPECT_EQ(topAlert()->cancelTitle(), "确定");
      ASSERT_TRUE(tapAlertButton(0));
      env().fastForwardBy(1s);
    } else {
      EXPECT_EQ(topAlert(), nullptr);
    }
    EXPECT_EQ(topScreenAs<PXReportSupportClueViewController>(), nullptr);
  }
}

TEST_F(PXReportSupportClueViewControllerTest, TypingEnablesSubmitAndInputFaultsStopIt) {
  open();
  typeText(form_->userNameTextField(), "赵六");
  EXPECT_FALSE(form_->rightButton()->isEnabled());
  typeText(form_->phoneTextField(), "13912345678");
  EXPECT_TRUE(form_->rightButton()->isEnabled());
  // The return key types no line break anywhere.
  form_->descTextView()->becomeFirstResponder();
  kit::testing::pressReturn();
  EXPECT_EQ(form_->descTextView()->text(), "我发现该嫌疑人行踪");

  // A blank name and a bad phone, set behind the button's back, are still caught.
  struct Case {
    const char* name;
    const char* phone;
    const char* message;
  };
  const Case kCases[] = {{"  ", "13912345678", "真实姓名不能为空"}, {"赵六", "1391234567", "电话号码不正确"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    form_->userNameTextField()->setText(c.name);
    form_->phoneTextField()->setText(c.phone);
    enableSubmit();
    ASSERT_TRUE(tapSubmit());
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlertMessage(), c.message);
    ASSERT_TRUE(tapAlertButton(0));
  }
  EXPECT_EQ(server().requestCount(kPath), 0u);
}

TEST_F(PXReportSupportClueViewControllerTest, AnEmptyDescriptionWithoutPhotosAsksThenSendsAFormPost) {
  PXLiteStorage::sharedInstance().setPhone(std::string("13912345678"));
  open();
  form_->userNameTextField()->setText("赵六");
  enableSubmit();
  form_->descTextView()->setText("   ");
  ASSERT_TRUE(tapSubmit());
  ASSERT_NE(form_->confirmSubmitAlertView(), nullptr);
  EXPECT_EQ(topAlertMessage(), "您的证据还不全，确定要提交吗？");
  ASSERT_TRUE(tapAlertButton(0));  // "取消"
  EXPECT_EQ(server().requestCount(kPath), 0u);

  ASSERT_TRUE(tapSubmit());
  // Meanwhile the phone went bad: "确定" sends without checking again.
  form_->phoneTextField()->setText("1");
  ASSERT_TRUE(tapAlertButton(1));
  waitForRequest();
  const auto sent = server().lastRequest(kPath);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_TRUE(sent.parts.empty());
  EXPECT_EQ(sent.formValue("real_name"), "赵六");
  EXPECT_EQ(sent.formValue("phone_number"), "1");
  EXPECT_EQ(sent.formValue("text"), "   ");
  EXPECT_TRUE(kit::Json::parse(sent.formValue("pos")).has_value());
}

TEST_F(PXReportSupportClueViewControllerTest, EveryPlaceTapAppendsThePlaceBetweenHashes) {
  kit::Location fix;
  fix.coordinate = {32.04, 118.78};
  PXMoveContext::sharedInstance().setLocation(fix);
  PXUserLocInfo here = PXMoveContext::positionOfFix(fix);
  here.city_name = "南京市";
  here.loc_name = "新街口";
  PXMoveContext::sharedInstance().setCurr_pos(here);
  open();
  ASSERT_TRUE(tap(form_->locationButton()));
  ASSERT_TRUE(tap(form_->locationButton()));
  EXPECT_EQ(form_->descTextView()->text(), "我发现该嫌疑人行踪#南京市新街口##南京市新街口#");
  EXPECT_EQ(form_->locationLabel()->text(), "南京市新街口");
  EXPECT_TRUE(form_->descTextView()->isFirstResponder());
  EXPECT_TRUE(form_->locationImageView()->image().isSameObject(
      kit::Image::named("report_support_clue_location_highlight")));
}

// Not yet placed where the phone is now (no place known, or only one no fix
// of this run places there now): the tag stays a question, and the form says why.
TEST_F(PXReportSupportClueViewControllerTest, APlaceTapBeforeAnyPlaceIsKnownAddsNoEmptyTag) {
  PXUserLocInfo saved;
  saved.city_name = "南京市";
  saved.loc_name = "新街口";
  for (const PXUserLocInfo& known : {PXUserLocInfo(), saved}) {
    SCOPED_TRACE(known.loc_name);
    PXMoveContext::sharedInstance().setCurr_pos(known);
    open();
    ASSERT_TRUE(tap(form_->locationButton()));
    EXPECT_EQ(form_->descTextView()->text(), "我发现该嫌疑人行踪");
    EXPECT_EQ(form_->locationLabel()->text(), PXReportSupportClueViewController::kPlacePrompt);
    EXPECT_NE(PXFastServiceAlertView::sharedInstance().visibleText().find(PXReportSupportClueViewController::kNoPlaceText),
              std::string::npos);
    navigation().popViewController(false);
    env().runUntilIdle();
  }
}

// The phone field takes a mobile number's eleven digits; what it refuses, and
// a number that keeps "提交" grey, it names.
TEST_F(PXReportSupportClueViewControllerTest, ATapOnTheGreySubmitSaysWhatIsMissingAndSendsNothing) {
  struct Case {
    const char* name;
    const char* phone;
    const char* message;
  };
  const Case kCases[] = {{"", "13912345678", "真实姓名不能为空"},
                         {"赵六", "1391234", "电话号码不正确"},
                         {"赵六", "14712345678", "电话号码不正确"}};
  PXLiteStorage::sharedInstance().setPhone(std::string());
  open();
  PXFastServiceAlertView& toast = PXFastServiceAlertView::sharedInstance();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.phone);
    env().fastForwardBy(10s);  // the last notice gone
    form_->userNameTextField()->setText("");
    form_->phoneTextField()->setText("");
    typeText(form_->userNameTextField(), c.name);
    typeText(form_->phoneTextField(), c.phone);
    ASSERT_TRUE(form_->phoneTextField()->isFirstResponder());
    ASSERT_FALSE(form_->rightButton()->isEnabled());
    tapSubmit();
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlertMessage(), c.message);
    EXPECT_FALSE(form_->phoneTextField()->isFirstResponder());
    EXPECT_EQ(toast.visibleText(), "");  // said once, by the alert
    ASSERT_TRUE(tapAlertButton(0));
  }
  EXPECT_EQ(server().requestCount(kPath), 0u);

  // Grey while the clue is on its way: a tap there asks nothing.
  server().stall(kPath);
  fillValid();
  form_->descTextView()->setText("在楼下");
  ASSERT_TRUE(tapSubmit());
  waitForRequest();
  ASSERT_FALSE(form_->rightButton()->isEnabled());
  tapSubmit();
  EXPECT_EQ(topAlert(), nullptr);
  server().release(kPath);
}

TEST_F(PXReportSupportClueViewControllerTest, ThePhoneFieldTakesElevenDigitsAndSaysWhy) {
  struct Case {
    const char* name;
    const char* typed;
    const char* expected;
    const char* notice;  // "" for none
  };
  const Case kCases[] = {
      {"a mobile number", "13912345678", "13912345678", ""},
      {"letters", "139abc", "139", PXReportSupportClueViewController::kPhoneDigitsOnly},
      {"twelve digits", "139123456789", "13912345678", PXReportSupportClueViewController::kPhoneTooLong},
  };
  PXLiteStorage::sharedInstance().setPhone(std::string());
  open();
  PXFastServiceAlertView& toast = PXFastServiceAlertView::sharedInstance();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    env().fastForwardBy(10s);  // the last notice gone
    form_->phoneTextField()->becomeFirstResponder();
    form_->phoneTextField()->setText("");
    kit::testing::typeText(c.typed);
    EXPECT_EQ(form_->phoneTextField()->text(), c.expected);
    if (*c.notice) {
      EXPECT_NE(toast.visibleText().find(c.notice), std::string::npos) << toast.visibleText();
    } else {
      EXPECT_EQ(toast.visibleText(), "");
    }
  }

  // Eleven digits that are no mobile number: told when the field is left.
  env().fastForwardBy(10s);
  form_->phoneTextField()->setText("");
  kit::testing::typeText("14712345678");
  EXPECT_EQ(toast.visibleText(), "");
  form_->phoneTextField()->resignFirstResponder();
  EXPECT_NE(toast.visibleText().find(PXReportSupportClueViewController::kPhoneInvalid), std::string::npos);
}

TEST_F(PXReportSupportClueViewControllerTest, ThePlaceBarRidesOnTheKeyboard) {
  kit::Keyboard::shared().setHeight(216);
  open();
  const double R = form_->rowHeight();
  ASSERT_TRUE(form_->userNameTextField()->isFirstResponder());
  env().fastForwardBy(1s);
  EXPECT_EQ(form_->keyBoardOriginY(), 568 - 64 - 216);
  EXPECT_EQ(form_->locationView()->frame().y, 288 - R);
  form_->userNameTextField()->resignFirstResponder();
  env().fastForwardBy(1s);
  EXPECT_EQ(form_->keyBoardOriginY(), 0);
  EXPECT_EQ(form_->locationView()->frame().y, form_->baseView()->frame().height - R);
}

TEST_F(PXReportSupportClueViewControllerTest, TheFormOpensAtItsTopWithOrWithoutAnOnScreenKeyboard) {
  for (const bool onScreen : {true, false}) {
    SCOPED_TRACE(onScreen);
    kit::Keyboard::shared().setOnScreen(onScreen);
    open();
    env().fastForwardBy(1s);
    EXPECT_EQ(form_->scrollView()->contentOffset().y, 0);
    // The whole name row shows below the bar.
    const kit::View* name = form_->userNameTextField();
    const kit::Rect row = name->convertRectToView(name->bounds(), nullptr);
    const kit::Rect content = form_->baseView()->convertRectToView(form_->baseView()->bounds(), nullptr);
    EXPECT_GE(row.y, content.y);
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
  kit::Keyboard::shared().setOnScreen(true);
}

// Chosen photographs show their row; the place bar stays at the bottom of the
// window, or on the keyboard where one covers it, and the row stays clear of it.
TEST_F(PXReportSupportClueViewControllerTest, ChosenPhotosLeaveThePlaceBarAtTheBottomOrOnTheKeyboard) {
  for (const bool onScreen : {false, true}) {
    SCOPED_TRACE(onScreen);
    kit::Keyboard::shared().setOnScreen(onScreen);
    open();
    ASSERT_TRUE(form_->userNameTextField()->isFirstResponder());
    // The album reports its choice and closes; the form shows again with the name field focused.
    form_->photoButtonClicked();
    env().fastForwardBy(1s);
    form_->didSelectAssets({photo(kit::Image::filled({100, 100}, kit::Color::red())),
                            photo(kit::Image::filled({100, 100}, kit::Color::blue()))});
    navigation().dismissViewController(true);
    env().fastForwardBy(2s);
    const kit::Rect bar = form_->locationView()->convertRectToView(form_->locationView()->bounds(), nullptr);
    const kit::Rect row = form_->pictureView()->convertRectToView(form_->pictureView()->bounds(), nullptr);
    EXPECT_FALSE(form_->pictureView()->isHidden());
    EXPECT_DOUBLE_EQ(bar.maxY(), onScreen ? 568 - kit::Keyboard::shared().height() : 568);
    EXPECT_LE(row.maxY(), bar.y);
    EXPECT_GE(row.y, 64);
    navigation().popViewController(false);
    env().fastForwardBy(1s);
  }
  kit::Keyboard::shared().setOnScreen(true);
}

TEST_F(PXReportSupportClueViewControllerTest, FourPhotosGoAsMultipartPartsEachReducedToFit) {
  open();
  fillValid();
  form_->didSelectAssets({photo(noise(960, 1)), photo(noise(960, 2)),
                          photo(kit::Image::filled({640, 480}, kit::Color::fromRGB(0x808080))),
                          photo(noise(300, 3))});
  EXPECT_FALSE(form_->pictureView()->isHidden());
  // Held at the server, so that the sending state is still there to be seen.
  server().stall(kPath);
  ASSERT_TRUE(tapSubmit());
  EXPECT_FALSE(form_->rightButton()->isEnabled());
  EXPECT_EQ(form_->progressHuds()->labelText(), "  提交中  ");
  waitForRequest();
  server().release(kPath);
  EXPECT_TRUE(waitForReplies());
  const auto sent = server().lastRequest(kPath);
  EXPECT_EQ(sent.method, "POST");
  for (const char* field : {"pos", "real_name", "phone_number", "text"}) {
    SCOPED_TRACE(field);
    EXPECT_FALSE(sent.formValue(field).empty());
  }
  ASSERT_EQ(sent.parts.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const PXFakeAppServer::Part& part = sent.parts[i];
    EXPECT_EQ(part.name, "img" + std::to_string(i + 1));
    EXPECT_EQ(part.fileName, "file");
    EXPECT_EQ(part.contentType, "application/octet-stream");
    const std::vector<uint8_t> bytes(part.content.begin(), part.content.end());
    EXPECT_EQ(bytes, PXImageUploadData::encode(form_->selectPhotosArray()[i]->defaultImage));
    const bool fits = bytes.size() <= PXImageUploadData::kMaxBytes;
    EXPECT_TRUE(fits || bytes == form_->selectPhotosArray()[i]->defaultImage.jpegData(0.1)) << i;
  }
}

// A chosen photo the album could not read is not dropped in silence: the
// form says so, shows only what will go, and sends every photo it shows.
TEST_F(PXReportSupportClueViewControllerTest, AnUnreadablePhotoIsToldAndEveryShownPhotoGoes) {
  open();
  fillValid();
  form_->didSelectAssets({photo(kit::Image()), photo(noise(300, 6))});
  ASSERT_NE(form_->progressHuds(), nullptr);
  EXPECT_EQ(form_->progressHuds()->labelText(), PXReportSupportClueViewController::kPhotoUnusable);
  ASSERT_EQ(form_->selectPhotosArray().size(), 1u);
  env().fastForwardBy(2s);

  ASSERT_TRUE(tapSubmit());
  waitForRequest();
  EXPECT_TRUE(waitForReplies());
  EXPECT_EQ(server().lastRequest(kPath).parts.size(), 1u);
}

// A panorama wider than a whole picture may be and a PNG of more pixels than
// one may have, picked in the album, come read reduced and go with the clue:
// nothing is said to be unusable.
TEST_F(PXReportSupportClueViewControllerTest, AnAlbumPanoramaAndALargePngGoReduced) {
  const std::string folder = kit::joinPath(env().homePath(), "Album");
  ASSERT_TRUE(kit::makeDirectories(folder));
  std::vector<uint8_t> row(24000);
  for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>(x * 7 / 100);
  const std::vector<uint8_t> panorama = kit::testing::jpegOfRows(24000, 3000, 1, row, false, 85);
  const std::vector<uint8_t> png = kit::testing::pngOfZeros(8000, 6400, false, 6400 * (1 + 8000 * 4));
  for (const auto& [name, bytes] : {std::pair("a-panorama.jpg", &panorama), std::pair("b-large.png", &png)}) {
    ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(folder, name),
                                         std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
  }
  kit::LinuxPhotoLibrary library(folder);
  std::vector<std::shared_ptr<const kit::PhotoAsset>> assets;
  library.enumerateGroups(
      [&](std::shared_ptr<const kit::PhotoGroup> group) {
        if (group && assets.empty()) assets = group->assets();
      },
      {});
  env().runUntilIdle();
  ASSERT_EQ(assets.size(), 2u);
  Items items;
  size_t loaded = 0;
  for (const auto& asset : assets) {
    items.push_back(PXPhotoItem::parseItemWithAsset(asset, [&](PXPhotoItem&) { ++loaded; }));
  }
  ASSERT_TRUE(env().runUntil([&] { return loaded == items.size(); }, 60s));

  open();
  fillValid();
  form_->didSelectAssets(items);
  EXPECT_TRUE(!form_->progressHuds() ||
              form_->progressHuds()->labelText() != PXReportSupportClueViewController::kPhotoUnusable);
  ASSERT_EQ(form_->selectPhotosArray().size(), 2u);
  ASSERT_TRUE(tapSubmit());
  waitForRequest();
  EXPECT_TRUE(waitForReplies());
  const auto sent = server().lastRequest(kPath);
  ASSERT_EQ(sent.parts.size(), 2u);
  const std::pair<int, int> kUploaded[] = {{960, 120}, {960, 768}};
  for (size_t i = 0; i < 2; ++i) {
    const kit::Image uploaded = kit::Image::decode(
        std::vector<uint8_t>(sent.parts[i].content.begin(), sent.parts[i].content.end()));
    ASSERT_TRUE(uploaded) << i;
    EXPECT_EQ(std::pair(uploaded.pixelWidth(), uploaded.pixelHeight()), kUploaded[i]) << i;
  }
}

TEST_F(PXReportSupportClueViewControllerTest, SuccessAnnouncesAtOnceAndPopsAfterTheOverlay) {
  open();
  fillValid();
  std::vector<std::string> announced;
  bool formOnTopWhenAnnounced = false;
  kit::ObserverToken token = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kSubmitCluesSuccess, [&](const kit::Notification& n) {
        announced.push_back(n.userInfo["item_id"].stringValue());
        formOnTopWhenAnnounced = topScreenAs<PXReportSupportClueViewController>() != nullptr;
      });
  ASSERT_TRUE(tapSubmit());
  ASSERT_TRUE(env().runUntil([&] { return !announced.empty(); }));
  EXPECT_EQ(announced, std::vector<std::string>{"7"});
  EXPECT_TRUE(formOnTopWhenAnnounced);
  EXPECT_EQ(form_->progressHuds()->labelText(), "提交成功");
  EXPECT_EQ(form_->progressHuds()->mode(), PXProgressOverlay::Mode::kText);
  EXPECT_FALSE(form_->rightButton()->isEnabled());
  env().fastForwardBy(1400ms);
  EXPECT_NE(topScreenAs<PXReportSupportClueViewController>(), nullptr);
  env().fastForwardBy(1s);
  EXPECT_EQ(topScreenAs<PXReportSupportClueViewController>(), nullptr);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXReportSupportClueViewControllerTest, LeavingDuringTheSuccessOverlayPopsOnlyTheForm) {
  open();
  fillValid();
  bool announced = false;
  kit::ObserverToken token = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kSubmitCluesSuccess, [&](const kit::Notification&) { announced = true; });
  ASSERT_TRUE(tapSubmit());
  ASSERT_TRUE(env().runUntil([&] { return announced; }));
  ASSERT_TRUE(tapBack());
  ASSERT_TRUE(tapAlertButton(0));  // "确定"
  env().fastForwardBy(3s);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

// Back, then "确定", while "提交中" shows: the clue still goes to the server,
// whole, and its late answer reaches nobody.
TEST_F(PXReportSupportClueViewControllerTest, LeavingWhileSubmittingDoesNotTakeTheClueBack) {
  server().stall(kPath);
  open();
  fillValid();
  form_->didSelectAssets({photo(noise(300, 4)), photo(noise(300, 5))});
  bool announced = false;
  kit::ObserverToken token = kit::NotificationCenter::defaultCenter().addObserver(
      PXNotification::kSubmitCluesSuccess, [&](const kit::Notification&) { announced = true; });
  ASSERT_TRUE(tapSubmit());
  EXPECT_EQ(form_->progressHuds()->labelText(), "  提交中  ");
  ASSERT_TRUE(tapBack());
  ASSERT_EQ(topAlertMessage(), "确定放弃提供线索吗？");
  ASSERT_TRUE(tapAlertButton(0));  // "确定"
  env().fastForwardBy(1s);  // the pop's animation, then the screen goes
  ASSERT_EQ(topScreenAs<PXReportSupportClueViewController>(), nullptr);
  form_ = nullptr;
  ASSERT_TRUE(outlivesItsScreen(kPath));
  EXPECT_EQ(server().requestCount(kPath), 1u);
  EXPECT_EQ(server().lastRequest(kPath).parts.size(), 2u);
  env().fastForwardBy(3s);
  EXPECT_FALSE(announced);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXReportSupportClueViewControllerTest, WithoutNetworkTheFormStaysUsableAndTheNameIsKept) {
  open();
  typeText(form_->userNameTextField(), "钱七 ");
  typeText(form_->phoneTextField(), "13912345678");
  network().setStatus(kit::NetworkStatus::kNotReachable);
  ASSERT_TRUE(tapSubmit());
  env().fastForwardBy(100ms);
  EXPECT_EQ(form_->progressHuds()->labelText(), "无可用网络");
  EXPECT_TRUE(form_->rightButton()->isEnabled());
  EXPECT_EQ(PXLiteStorage::sharedInstance().user_real_name().value_or(""), "钱七 ");
  env().fastForwardBy(3s);
  EXPECT_EQ(topScreenAs<PXReportSupportClueViewController>(), form_);
  EXPECT_FALSE(form_->modifySuccess());
}

TEST_F(PXReportSupportClueViewControllerTest, PhotosAreRemovedThroughTheSheetAndSurviveARebuild) {
  open();
  form_->userNameTextField()->resignFirstResponder();
  form_->didSelectAssets({photo(kit::Image::filled({100, 100}, kit::Color::red()), 0xFFFF0000),
                          photo(kit::Image::filled({100, 100}, kit::Color::blue()), 0xFF0000FF)});
  const Items chosen = form_->selectPhotosArray();

  // An empty slot does nothing; a full one asks, and "删除照片" removes it.
  ASSERT_TRUE(tap(form_->pictureButton(3)));
  EXPECT_TRUE(kit::SystemSheet::visibleSheets().empty());
  ASSERT_TRUE(tap(form_->pictureButton(0)));
  ASSERT_EQ(kit::SystemSheet::visibleSheets().size(), 1u);
  auto* sheet = dynamic_cast<kit::ActionSheet*>(kit::SystemSheet::visibleSheets().back());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "删除照片");
  sheet->dismissWithClickedButtonIndex(sheet->destructiveButtonIndex(), false);
  env().fastForwardBy(1s);
  ASSERT_EQ(form_->selectPhotosArray().size(), 1u);
  EXPECT_EQ(form_->selectPhotosArray()[0], chosen[1]);
  EXPECT_TRUE(form_->pictureButton(0)->backgroundImageForState(kit::ControlState::kNormal).isSameObject(chosen[1]->thumbnail));
  EXPECT_TRUE(form_->pictureButton(1)->backgroundImageForState(kit::ControlState::kNormal).isNull());

  // Covered by the album, the form loses its view to a memory warning; the photo is still there.
  form_->photoButtonClicked();
  env().fastForwardBy(1s);
  auto* album = dynamic_cast<PXReportMyPhotosViewController*>(
      dynamic_cast<kit::NavigationController*>(navigation().presentedViewController())->topViewController());
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->selectedAssetArray(), form_->selectPhotosArray());
  form_->didReceiveMemoryWarning();
  navigation().dismissViewController(false);
  env().fastForwardBy(1s);
  ASSERT_NE(form_->pictureView(), nullptr);
  EXPECT_FALSE(form_->pictureView()->isHidden());
  EXPECT_EQ(form_->locationLabel()->text(), "在哪发现？");
  fillValid();
  ASSERT_TRUE(tapSubmit());
  waitForRequest();
  EXPECT_EQ(server().lastRequest(kPath).parts.size(), 1u);
}

TEST_F(PXReportSupportClueViewControllerTest, TheIdIsSentAsOnePathSegment) {
  EXPECT_EQ(PXReportSupportClueViewController::reportPath("7"), "warrant/7/report_at_once");
  EXPECT_EQ(PXReportSupportClueViewController::reportPath("a/b?c"), "warrant/a%2Fb%3Fc/report_at_once");
  EXPECT_EQ(PXReportSupportClueViewController::reportPath(".."), "warrant/%2E%2E/report_at_once");
  PXRawHttpRecorder recorder;
  PXLiteStorage::sharedInstance().setDomain_server(recorder.baseUrl());
  open("../x");
  fillValid();
  ASSERT_TRUE(tapSubmit());
  ASSERT_TRUE(env().runUntil([&] { return !recorder.rawRequests().empty(); }));
  const std::string raw = recorder.rawRequests()[0];
  EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "POST /warrant/..%2Fx/report_at_once HTTP/1.1");
}

TEST_F(PXReportSupportClueViewControllerTest, FormWithTwoPhotosLooksLikeTheGolden) {
  PXLiteStorage::sharedInstance().setUser_real_name(std::string("赵六"));
  PXLiteStorage::sharedInstance().setPhone(std::string("13912345678"));
  open();
  form_->didSelectAssets({photo(kit::Image::filled({100, 100}, kit::Color::red()), 0xFFE0584A),
                          photo(kit::Image::filled({100, 100}, kit::Color::blue()), 0xFF4A7DE0)});
  form_->userNameTextField()->resignFirstResponder();
  env().fastForwardBy(1s);
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "reports/support_clue_two_photos");
  EXPECT_TRUE(result) << result.message;
}

}  // namespace
