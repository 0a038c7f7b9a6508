#include "reports/PXReportFilterListViewController.h"

#include <gtest/gtest.h>

#include <set>

#include "core/db/PXDBManager.h"
#include "core/messages/PXMessageHandler.h"
#include "kit/testing/EventInjector.h"
#include "kit/testing/GoldenImage.h"
#include "reports/PXReportCityListViewController.h"
#include "reports/PXReportFilterCell.h"
#include "reports/PXReportLevelFilterViewController.h"
#include "testsupport/screen/PXScreenTest.h"

namespace {

using namespace std::chrono_literals;

class RecordingFilterDelegate : public PXReportFilterDelegate {
 public:
  void didSelectFilterValue(const std::string& value) override { chosen.push_back(value); }
  std::vector<std::string> chosen;
  kit::WeakPtrFactory<RecordingFilterDelegate> weakFactory{this};
};

class PXReportFilterListViewControllerTest : public PXScreenTest {
 protected:
  // Presents `picker` in its own stack, as the wanted-persons list does.
  template <typename T>
  T* present(std::unique_ptr<T> picker) {
    picker->setDelegate(delegate_.weakFactory.weakPtr());
    T* raw = picker.get();
    navigation().presentViewController(kit::ViewController::create<PXNavigationController>(std::move(picker)), false);
    env().fastForwardBy(1s);
    return raw;
  }
  static PXReportFilterCell* cell(PXReportFilterListViewController* picker, kit::IndexPath path) {
    picker->tableView()->scrollToRow(path, kit::TableViewScrollPosition::kTop, false);
    return dynamic_cast<PXReportFilterCell*>(picker->tableView()->cellForRow(path));
  }
  // The rows shown marked.
  static std::vector<std::string> marked(PXReportFilterListViewController* picker) {
    std::vector<std::string> found;
    const auto& sections = picker->sections();
    for (int s = 0; s < static_cast<int>(sections.size()); ++s) {
      for (int r = 0; r < static_cast<int>(sections[static_cast<size_t>(s)].rows.size()); ++r) {
        PXReportFilterCell* row = cell(picker, {s, r});
        if (row && !row->filterImageView()->isHidden()) found.push_back(row->filterLabel()->text());
      }
    }
    return found;
  }

  RecordingFilterDelegate delegate_;
};

class PXReportCityPickerTest : public PXReportFilterListViewControllerTest {
 protected:
  PXReportCityPickerTest() { PXDBManager::configInstance().setupDatabase(); }
};

TEST_F(PXReportCityPickerTest, EveryCityOfTheShippedDatabaseIsListedOnceUnderItsLetter) {
  auto* picker = present(kit::ViewController::create<PXReportCityListViewController>("所有通缉地", 0));
  EXPECT_EQ(picker->title(), "通缉地");
  const std::vector<PXCityListItem> cities = *PXMessageHandler::sharedInstance().queryCityList();
  const auto& sections = picker->sections();
  ASSERT_GE(sections.size(), 2u);
  EXPECT_EQ(sections[0].letter, "#");
  EXPECT_EQ(sections[0].rows, (std::vector<std::string>{"所有通缉地"}));
  size_t listed = 0;
  std::set<std::string> letters;
  for (const auto& section : sections) {
    EXPECT_TRUE(letters.insert(section.letter).second) << section.letter;
    listed += section.rows.size();
  }
  EXPECT_EQ(listed, cities.size() + 1);
  EXPECT_EQ(picker->abbrArray().size(), sections.size());
  EXPECT_EQ(picker->tableView()->sectionIndexTitlesShown(), picker->abbrArray());
  EXPECT_EQ(picker->heightForHeader(*picker->tableView(), 0), 0.0);
  EXPECT_EQ(picker->heightForHeader(*picker->tableView(), 1), 25.0);
  // A city sits under its abbreviation's letter.
  const auto nanjing = std::find_if(cities.begin(), cities.end(), [](const auto& c) { return c.name == "南京市"; });
  ASSERT_NE(nanjing, cities.end());
  const auto n = std::find_if(sections.begin(), sections.end(), [](const auto& s) { return s.letter == "N"; });
  ASSERT_NE(n, sections.end());
  EXPECT_NE(std::find(n->rows.begin(), n->rows.end(), "南京市"), n->rows.end());

  // The index's "#" brings the "all" row back to the top.
  picker->tableView()->scrollToSectionIndex(static_cast<int>(sections.size()) - 1);
  EXPECT_GT(picker->tableView()->contentOffset().y, 0);
  picker->tableView()->scrollToSectionIndex(0);
  EXPECT_EQ(picker->tableView()->contentOffset().y, 0);
}

TEST_F(PXReportCityPickerTest, TheCurrentChoiceIsMarkedOnlyWhenARowCarriesIt) {
  struct Case {
    const char* select;
    unsigned type;
    std::vector<std::string> marked;
  };
  const Case cases[] = {
      {"所有通缉地", 0, {"所有通缉地"}},
      {"所有户口地", 1, {"所有户口地"}},
      {"苏州市", 0, {"苏州市"}},
      {"苏州", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    auto* picker = present(kit::ViewController::create<PXReportCityListViewController>(c.select, c.type));
    EXPECT_EQ(marked(picker), c.marked);
    navigation().dismissViewController(false);
    env().fastForwardBy(1s);
  }
}

TEST_F(PXReportCityPickerTest, ATapReportsTheRowAndClosesTheCloseItemOnlyCloses) {
  auto* picker = present(kit::ViewController::create<PXReportCityListViewController>("所有户口地", 1));
  EXPECT_EQ(picker->title(), "户口地");
  const std::string first = picker->sections()[1].rows[0];
  ASSERT_TRUE(tap(cell(picker, {1, 0})));
  env().fastForwardBy(1s);
  EXPECT_EQ(delegate_.chosen, (std::vector<std::string>{first}));
  EXPECT_EQ(navigation().presentedViewController(), nullptr);

  picker = present(kit::ViewController::create<PXReportCityListViewController>("所有户口地", 1));
  ASSERT_TRUE(tap(picker->navigationItem().leftBarButtonItem()->customView()));
  env().fastForwardBy(1s);
  EXPECT_EQ(delegate_.chosen.size(), 1u);
  EXPECT_EQ(navigation().presentedViewController(), nullptr);
}

TEST_F(PXReportCityPickerTest, TheCityPickerLooksLikeTheGolden) {
  present(kit::ViewController::create<PXReportCityListViewController>("北京市", 0));
  const kit::testing::GoldenResult result = kit::testing::matchesGolden(screenshot(), "reports/city_picker");
  EXPECT_TRUE(result) << result.message;
}

TEST_F(PXReportFilterListViewControllerTest, WithoutTheDatabaseOnlyTheAllRowIsLeft) {
  auto* picker = present(kit::ViewController::create<PXReportCityListViewController>("", 0));
  ASSERT_EQ(picker->sections().size(), 1u);
  EXPECT_EQ(picker->sections()[0].letter, "#");
  EXPECT_EQ(picker->sections()[0].rows, (std::vector<std::string>{"所有通缉地"}));
}

TEST_F(PXReportFilterListViewControllerTest, LevelAndBountyPickersMarkTheChoiceOverEveryLine) {
  auto* levels = present(kit::ViewController::create<PXReportLevelFilterViewController>("省A级", 2));
  EXPECT_EQ(levels->title(), "通缉级别");
  EXPECT_EQ(levels->dataArray(),
            (std::vector<std::string>{"所有级别", "公安部A级", "公安部B级", "省A级", "省B级", "其他级别"}));
  EXPECT_EQ(marked(levels), (std::vector<std::string>{"省A级"}));
  for (int r = 0; r < 6; ++r) EXPECT_FALSE(cell(levels, {0, r})->lineView()->isHidden()) << r;
  ASSERT_TRUE(tap(cell(levels, {0, 4})));
  env().fastForwardBy(1s);
  EXPECT_EQ(delegate_.chosen, (std::vector<std::string>{"省B级"}));

  auto* bounty = present(kit::ViewController::create<PXReportLevelFilterViewController>("所有奖金", 3));
  EXPECT_EQ(bounty->title(), "奖金配额");
  EXPECT_EQ(bounty->dataArray().back(), "50,000元以上");
  EXPECT_EQ(marked(bounty), (std::vector<std::string>{"所有奖金"}));
}

}  // namespace
