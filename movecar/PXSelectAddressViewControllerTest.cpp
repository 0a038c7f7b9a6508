#include "movecar/PXSelectAddressViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/services/testing/FakeLocationService.h"
#include "kit/services/testing/FakeMapComponent.h"
#include "kit/testing/EventInjector.h"
#include "movecar/PXSelectAddressTableCell.h"
#include "testsupport/screen/PXScreenTest.h"
#include "ui/base/PXNavigationController.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

using Names = std::vector<std::string>;

kit::MapPoiInfo poi(const std::string& name) {
  return {name, name + "路1号", {31.8 + name.size() * 0.001, 117.2}, "合肥市"};
}
std::vector<kit::MapPoiInfo> pois(const Names& names) {
  std::vector<kit::MapPoiInfo> list;
  for (const std::string& name : names) list.push_back(poi(name));
  return list;
}
Names namesOf(const std::vector<PXUserBaiduLocInfo>& places) {
  Names names;
  for (const PXUserBaiduLocInfo& place : places) names.push_back(place.loc_name);
  return names;
}

// The move-car form as the picker's delegate: what it was handed, and
// whether the picker was still open then.
class RecordingForm : public PXSelectAddressDelegate {
 public:
  explicit RecordingForm(std::function<bool()> pickerOpen) : pickerOpen_(std::move(pickerOpen)) {}
  void didSelectAddress(const PXUserBaiduLocInfo* address) override {
    chosen.push_back(address ? std::optional(*address) : std::nullopt);
    openWhenTold.push_back(pickerOpen_());
  }
  std::vector<std::optional<PXUserBaiduLocInfo>> chosen;
  std::vector<bool> openWhenTold;
  kit::WeakPtrFactory<RecordingForm> weakFactory{this};

 private:
  std::function<bool()> pickerOpen_;
};

class PXSelectAddressViewControllerTest : public PXScreenTest {
 public:  // also to the steps of table cases
  PXSelectAddressViewControllerTest() {
    PXMoveContext::sharedInstance().setLocation(fix_);
    PXLiteStorage::sharedInstance().setCity_name("合肥市");
  }

  // As the form opens it: the root of its own stack, presented.
  PXSelectAddressViewController* present(bool withDelegate = true) {
    auto picker = kit::ViewController::create<PXSelectAddressViewController>();
    if (withDelegate) picker->delegate = form_.weakFactory.weakPtr();
    picker->setIsFromDismiss(true);
    PXSelectAddressViewController* raw = picker.get();
    navigation().presentViewController(kit::ViewController::create<PXNavigationController>(std::move(picker)), false);
    env().runUntilIdle();
    return raw;
  }
  bool pickerOpen() { return navigation().presentedViewController() != nullptr; }
  // One change of the field per character, as a person types.
  void type(PXSelectAddressViewController* picker, const std::string& text) {
    for (const std::string& character : characters(text)) ASSERT_TRUE(typeText(picker->searchTextField(), character));
  }
  void clearField(PXSelectAddressViewController* picker) {
    kit::testing::pressDelete(static_cast<int>(characters(picker->searchTextField()->text()).size()));
    env().runUntilIdle();
  }
  // UTF-8 text split into its characters.
  static std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> list;
    for (size_t i = 0; i < text.size();) {
      size_t length = 1;
      while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
      list.push_back(text.substr(i, length));
      i += length;
    }
    return list;
  }
  static Names shownNames(PXSelectAddressViewController* picker) {
    Names names;
    for (int row = 0; row < picker->tableView()->numberOfRows(0); ++row) {
      auto* cell = dynamic_cast<PXSelectAddressTableCell*>(picker->tableView()->cellForRow({0, row}));
      names.push_back(cell ? cell->addressLabel()->text() : "<not visible>");
    }
    return names;
  }
  bool overlayShowing(PXSelectAddressViewController* picker) {
    return picker->progressHuds() && picker->progressHuds()->isShowing();
  }
  // A fix near Hefei, WGS-84.
  kit::Location fixAt(double latitude, double longitude) {
    kit::Location location;
    location.coordinate = {latitude, longitude};
    location.horizontalAccuracy = 10;
    return location;
  }

  kit::testing::FakeLocationService& location_ = kit::testing::FakeLocationService::install();
  kit::testing::FakeMapComponent& map_ = kit::testing::FakeMapComponent::install();
  // Answers relative to the searches asked for since the bases were taken.
  void answerKeyword(size_t index, kit::MapPoiResult result, int code = kit::kMapSearchNoError) {
    map_.answerPoiSearch(keywordBase_ + index, std::move(result), code);
  }
  void answerNearby(kit::MapReverseGeoCodeResult result) { map_.answerReverseGeoCode(nearbyBase_, std::move(result)); }

  kit::Location fix_ = fixAt(31.82, 117.22);
  size_t nearbyBase_ = 0;
  size_t keywordBase_ = 0;
  RecordingForm form_{[this] { return pickerOpen(); }};
};

TEST_F(PXSelectAddressViewControllerTest, LocationRefusedOrMissingAlertsAndSearchesNothingNearby) {
  struct Case {
    const char* name;
    bool enabled;
    kit::AuthorizationStatus status;
    bool hasFix;
    const char* alert;  // null: the nearby search runs
  };
  const Case kCases[] = {
      {"services off", false, kit::AuthorizationStatus::kAuthorizedAlways, true,
       PXSelectAddressViewController::kLocationOffText},
      {"denied", true, kit::AuthorizationStatus::kDenied, true, PXSelectAddressViewController::kLocationOffText},
      {"restricted", true, kit::AuthorizationStatus::kRestricted, true, nullptr},
      {"not determined", true, kit::AuthorizationStatus::kNotDetermined, true, nullptr},
      {"when in use", true, kit::AuthorizationStatus::kAuthorizedWhenInUse, true, nullptr},
      {"no fix yet", true, kit::AuthorizationStatus::kAuthorizedAlways, false,
       PXSelectAddressViewController::kNoPositionText},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    location_.setLocationServicesEnabled(c.enabled);
    location_.setAuthorizationStatus(c.status);
    PXMoveContext::sharedInstance().setLocation(c.hasFix ? std::optional(fix_) : std::nullopt);
    const size_t searchesBefore = map_.reverseGeoCodes().size();
    const size_t alertsBefore = alerts().size();
    PXSelectAddressViewController* picker = present();

    if (c.alert) {
      ASSERT_EQ(alerts().size(), alertsBefore + 1);
      EXPECT_EQ(alerts().back()->title(), "");
      EXPECT_EQ(alerts().back()->message(), c.alert);
      EXPECT_EQ(alerts().back()->cancelTitle(), "确定");
      EXPECT_EQ(map_.reverseGeoCodes().size(), searchesBefore);
      EXPECT_FALSE(overlayShowing(picker));
      ASSERT_TRUE(tapAlertButton(0));
      EXPECT_TRUE(pickerOpen());
      // The keyword search still works.
      type(picker, "a");
      ASSERT_FALSE(map_.poiSearches().empty());
      EXPECT_EQ(map_.poiSearches().back().option.keyword, "a");
    } else {
      EXPECT_EQ(alerts().size(), alertsBefore);
      EXPECT_EQ(map_.reverseGeoCodes().size(), searchesBefore + 1);
    }
    navigation().dismissViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXSelectAddressViewControllerTest, NearbySearchConvertsTheFixAndListsTheAnswerInOrder) {
  map_.setConversion([](kit::LocationCoordinate2D c, int) -> std::optional<kit::LocationCoordinate2D> {
    return kit::LocationCoordinate2D{c.latitude + 0.006, c.longitude + 0.011};
  });
  PXSelectAddressViewController* picker = present();
  EXPECT_EQ(picker->title(), "发现位置");
  EXPECT_TRUE(overlayShowing(picker));
  ASSERT_EQ(map_.conversions().size(), 1u);
  EXPECT_EQ(map_.conversions()[0].coordinate, fix_.coordinate);
  EXPECT_EQ(map_.conversions()[0].sourceType, kit::kMapCoordinateTypeDeviceFix);
  ASSERT_EQ(map_.reverseGeoCodes().size(), 1u);
  EXPECT_EQ(map_.reverseGeoCodes()[0].option.reverseGeoPoint, (kit::LocationCoordinate2D{31.826, 117.231}));

  map_.answerReverseGeoCode(0, {pois({"天鹅湖", "政务中心", "万达广场"})});
  EXPECT_EQ(shownNames(picker), (Names{"天鹅湖", "政务中心", "万达广场"}));
  EXPECT_EQ(namesOf(picker->nearbyResultArray()), shownNames(picker));
  auto* cell = dynamic_cast<PXSelectAddressTableCell*>(picker->tableView()->cellForRow({0, 1}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->addressDetailLable()->text(), "政务中心路1号");
  EXPECT_EQ(picker->tableView()->rectForRow({0, 1}).height, 53);

  // The overlay goes 0.2 s after the answer.
  env().fastForwardBy(150ms);
  EXPECT_TRUE(overlayShowing(picker));
  env().fastForwardBy(50ms);
  EXPECT_FALSE(overlayShowing(picker));
}

TEST_F(PXSelectAddressViewControllerTest, NearbyFailuresLeaveTheListAndHideTheOverlay) {
  struct Case {
    const char* name;
    bool startResult;
    bool converts;
    size_t asked;                   // reverse geocodings asked for
    std::optional<int> answerCode;  // the answer to the one asked for
  };
  const Case kCases[] = {
      {"refused start counts as code 5", false, true, 1, std::nullopt},
      {"fix the map cannot convert", true, false, 0, std::nullopt},
      {"error answer", true, true, 1, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    map_.setSearchStartResult(c.startResult);
    map_.setConversion([&c](kit::LocationCoordinate2D p, int) { return c.converts ? std::optional(p) : std::nullopt; });
    const size_t before = map_.reverseGeoCodes().size();
    PXSelectAddressViewController* picker = present();
    ASSERT_EQ(map_.reverseGeoCodes().size(), before + c.asked);
    if (c.answerCode) map_.answerReverseGeoCode(before, {pois({"x"})}, *c.answerCode);
    EXPECT_THAT(picker->searchResultArray(), IsEmpty());
    EXPECT_THAT(picker->nearbyResultArray(), IsEmpty());
    env().fastForwardBy(200ms);
    EXPECT_FALSE(overlayShowing(picker));
    EXPECT_THAT(alerts(), IsEmpty());  // no message
    navigation().dismissViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXSelectAddressViewControllerTest, EachChangeSearchesTheWholeTextInTheStoredCity) {
  PXSelectAddressViewController* picker = present();
  type(picker, "ab ");
  ASSERT_EQ(map_.poiSearches().size(), 3u);
  const Names keywords = {"a", "ab", "ab "};
  for (size_t i = 0; i < 3; ++i) {
    const kit::MapCitySearchOption& option = map_.poiSearches()[i].option;
    EXPECT_EQ(option.keyword, keywords[i]);
    EXPECT_EQ(option.city, std::optional<std::string>("合肥市"));
    EXPECT_EQ(option.pageIndex, 0);
    EXPECT_EQ(option.pageCapacity, 10);
  }
  EXPECT_TRUE(overlayShowing(picker));

  // Twelve places come back: ten are shown, and no further page is asked for.
  Names twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back("p" + std::to_string(i));
  map_.answerPoiSearch(2, {pois(twelve)});
  EXPECT_EQ(shownNames(picker).size(), 10u);
  EXPECT_EQ(shownNames(picker).front(), "p0");
  picker->tableView()->setContentOffset({0, picker->tableView()->maximumContentOffset().y});
  env().fastForwardBy(1s);
  EXPECT_EQ(map_.poiSearches().size(), 3u);
  EXPECT_FALSE(overlayShowing(picker));
}

TEST_F(PXSelectAddressViewControllerTest, BlanksAreSearchedAsTheyAreAndNoStoredCityGivesNone) {
  PXLiteStorage::sharedInstance().setCity_name(std::nullopt);
  PXSelectAddressViewController* picker = present();
  type(picker, "  ");
  ASSERT_EQ(map_.poiSearches().size(), 2u);
  EXPECT_EQ(map_.poiSearches()[1].option.keyword, "  ");
  EXPECT_EQ(map_.poiSearches()[1].option.city, std::nullopt);
}

TEST_F(PXSelectAddressViewControllerTest, KeywordFailuresEmptyTheList) {
  struct Case {
    const char* name;
    bool startResult;
    std::optional<int> answerCode;
  };
  for (const Case& c : {Case{"error answer", true, 2}, Case{"refused start", false, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    map_.setSearchStartResult(true);
    const size_t nearby = map_.reverseGeoCodes().size();
    PXSelectAddressViewController* picker = present();
    map_.answerReverseGeoCode(nearby, {pois({"天鹅湖"})});
    map_.setSearchStartResult(c.startResult);
    const size_t first = map_.poiSearches().size();
    type(picker, "万");
    if (c.answerCode) map_.answerPoiSearch(first, {pois({"万达"})}, *c.answerCode);
    EXPECT_THAT(shownNames(picker), IsEmpty());
    EXPECT_EQ(namesOf(picker->nearbyResultArray()), Names{"天鹅湖"});
    env().fastForwardBy(200ms);
    EXPECT_FALSE(overlayShowing(picker));

    // Emptying the field brings the nearby places back without a search.
    clearField(picker);
    EXPECT_EQ(shownNames(picker), Names{"天鹅湖"});
    EXPECT_EQ(map_.poiSearches().size(), first + 1);
    navigation().dismissViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXSelectAddressViewControllerTest, OnlyTheNewestKeywordsAnswerIsShown) {
  // Steps run after the picker opened; its keyword searches count from 0.
  struct Case {
    const char* name;
    std::function<void(PXSelectAddressViewControllerTest&, PXSelectAddressViewController*)> steps;
    Names shown;
  };
  using T = PXSelectAddressViewControllerTest;
  using P = PXSelectAddressViewController*;
  const Case kCases[] = {
      {"older answer last",
       [](T& t, P p) {
         t.type(p, "ab");
         t.answerKeyword(1, {pois({"ab1"})});
         t.answerKeyword(0, {pois({"a1"})});
       },
       {"ab1"}},
      {"older answer first",
       [](T& t, P p) {
         t.type(p, "ab");
         t.answerKeyword(0, {pois({"a1"})});
         t.answerKeyword(1, {pois({"ab1"})});
       },
       {"ab1"}},
      {"older refusal does not empty a newer answer",
       [](T& t, P p) {
         t.type(p, "a");
         t.answerKeyword(0, {pois({"a1"})});
         t.type(p, "b");
         t.answerKeyword(1, {pois({"ab1"})});
         t.answerKeyword(0, {}, 2);
       },
       {"ab1"}},
      {"nearby answer while a keyword is shown",
       [](T& t, P p) {
         t.type(p, "a");
         t.answerKeyword(0, {pois({"a1"})});
         t.answerNearby({pois({"n1", "n2"})});
       },
       {"a1"}},
      {"nearby answer while a keyword is pending",
       [](T& t, P p) {
         t.type(p, "a");
         t.answerNearby({pois({"n1", "n2"})});
       },
       {}},
      {"keyword answer after the field was emptied",
       [](T& t, P p) {
         t.answerNearby({pois({"n1"})});
         t.type(p, "a");
         t.clearField(p);
         t.answerKeyword(0, {pois({"a1"})});
       },
       {"n1"}},
      {"nearby answer after the field was emptied",
       [](T& t, P p) {
         t.type(p, "a");
         t.answerKeyword(0, {pois({"a1"})});
         t.clearField(p);
         t.answerNearby({pois({"n1"})});
       },
       {"n1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    nearbyBase_ = map_.reverseGeoCodes().size();
    keywordBase_ = map_.poiSearches().size();
    PXSelectAddressViewController* picker = present();
    c.steps(*this, picker);
    EXPECT_EQ(shownNames(picker), c.shown);
    navigation().dismissViewController(false);
    env().runUntilIdle();
  }
}

TEST_F(PXSelectAddressViewControllerTest, ATapHandsThePlaceToTheFormBeforeThePickerCloses) {
  PXSelectAddressViewController* picker = present();
  map_.answerReverseGeoCode(0, {{{"天鹅湖", "合肥市蜀山区", {31.8265, 117.2381}, "合肥市"}, poi("万达")}});
  env().fastForwardBy(1s);  // the overlay goes
  ASSERT_TRUE(tap(picker->tableView()->cellForRow({0, 0})));
  ASSERT_EQ(form_.chosen.size(), 1u);
  ASSERT_TRUE(form_.chosen[0]);
  const PXUserBaiduLocInfo& place = *form_.chosen[0];
  EXPECT_EQ(place.loc_name, "天鹅湖");
  EXPECT_EQ(place.address, "合肥市蜀山区");
  EXPECT_EQ(place.lat, 31.8265);
  EXPECT_EQ(place.lng, 117.2381);
  EXPECT_EQ(place.city_name, "合肥市");
  EXPECT_GT(place.time, 0);
  EXPECT_EQ(form_.openWhenTold, std::vector<bool>{true});
  env().fastForwardBy(1s);
  EXPECT_FALSE(pickerOpen());
}

TEST_F(PXSelectAddressViewControllerTest, WithoutAFormTheTapChangesNothing) {
  PXSelectAddressViewController* picker = present(/*withDelegate=*/false);
  map_.answerReverseGeoCode(0, {pois({"天鹅湖"})});
  env().fastForwardBy(1s);
  ASSERT_TRUE(tap(picker->tableView()->cellForRow({0, 0})));
  env().fastForwardBy(1s);
  EXPECT_TRUE(pickerOpen());
  EXPECT_FALSE(picker->tableView()->indexPathForSelectedRow());
}

TEST_F(PXSelectAddressViewControllerTest, PushedThePickerPopsAfterTheChoice) {
  push(kit::ViewController::create<PXBaseViewController>());  // the form
  auto picker = kit::ViewController::create<PXSelectAddressViewController>();
  picker->delegate = form_.weakFactory.weakPtr();
  PXSelectAddressViewController* raw = push(std::move(picker));
  map_.answerReverseGeoCode(0, {pois({"天鹅湖"})});
  env().fastForwardBy(1s);
  ASSERT_TRUE(tap(raw->tableView()->cellForRow({0, 0})));
  env().fastForwardBy(1s);
  EXPECT_EQ(form_.chosen.size(), 1u);
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(PXSelectAddressViewControllerTest, AnswersAfterThePickerClosedAreDropped) {
  PXSelectAddressViewController* picker = present();
  type(picker, "万");
  ASSERT_TRUE(tap(picker->navigationItem().leftBarButtonItem()->customView()));
  env().fastForwardBy(1s);
  ASSERT_FALSE(pickerOpen());
  map_.answerReverseGeoCode(0, {pois({"天鹅湖"})});
  map_.answerPoiSearch(0, {pois({"万达"})});
  env().fastForwardBy(1s);
  EXPECT_TRUE(form_.chosen.empty());
}

TEST(PXSelectAddressTableCellTest, ShowsNameAndAddressWithBlanksAsEmpty) {
  kit::testing::TestEnvironment env;
  PXSelectAddressTableCell cell;
  PXUserBaiduLocInfo place;
  place.loc_name = "天鹅湖";
  place.address = "合肥市蜀山区";
  cell.setData(&place);
  EXPECT_EQ(cell.addressLabel()->text(), "天鹅湖");
  EXPECT_EQ(cell.addressDetailLable()->text(), "合肥市蜀山区");
  cell.setData(nullptr);
  EXPECT_EQ(cell.addressLabel()->text(), "天鹅湖");
  place.loc_name = " \n ";
  place.address = "";
  cell.setData(&place);
  EXPECT_EQ(cell.addressLabel()->text(), "");
  EXPECT_EQ(cell.addressDetailLable()->text(), "");
  EXPECT_EQ(cell.addressLabel()->frame(), (kit::Rect{15, 10, 290, 16}));
  EXPECT_EQ(cell.addressDetailLable()->frame(), (kit::Rect{15, 32, 290, 12}));
}

}  // namespace
