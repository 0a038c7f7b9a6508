#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>

#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/testing/TestEnvironment.h"
#include "reports/PXAlarmMessage.h"

namespace {

using Text = std::optional<std::string>;

constexpr char kTemplate[] = "{user_name}({gender})在{loc_name}，{lat},{lng}";

struct MessageCase {
  const char* name;
  Text number;
  Text text;
  Text text2;
  Text userName;
  int64_t gender;
  std::string place;
  std::optional<kit::LocationCoordinate2D> location;
  std::string expectedRecipient;
  std::string expectedBody;
};

// Decimal commas for both the C library and the C++ streams, as a phone set
// to such a language has them. The C library's needs a locale of the
// machine's (scripts/setup generates de_DE.UTF-8); without one the case would
// pass whatever the code does, so a test using this checks writesComma().
class CommaLocale {
 public:
  CommaLocale() : previous_(std::locale::global(std::locale(std::locale::classic(), new Comma))) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
      if (std::setlocale(LC_NUMERIC, name)) break;
    }
  }
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(previous_);
  }

  // Whether the C library now writes "," as the decimal point.
  static bool writesComma() {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::string(text) == "1,5";
  }

 private:
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  std::locale previous_;
};

void store(const MessageCase& c) {
  PXLiteStorage& settings = PXLiteStorage::sharedInstance();
  settings.setAlarm_sms_number(c.number);
  settings.setAlarm_sms_text(c.text);
  settings.setAlarm_sms_text2(c.text2);
  settings.setUser_name(c.userName);
  settings.setGender(c.gender);
  // The place named for the fix, as the position service looks it up.
  std::optional<kit::Location> fix;
  if (c.location) fix = kit::Location{.coordinate = *c.location, .horizontalAccuracy = 5};
  PXMoveContext::sharedInstance().setLocation(fix);
  PXUserLocInfo position = fix ? PXMoveContext::positionOfFix(*fix) : PXUserLocInfo();
  position.loc_name = c.place;
  PXMoveContext::sharedInstance().setCurr_pos(position);
}

TEST(PXAlarmMessageTest, RecipientAndBodyFromTheSettingsAndWhereThePhoneIs) {
  const kit::LocationCoordinate2D shanghai{31.2, 121.5};
  const MessageCase kCases[] = {
      {"full template", "110", kTemplate, "t2", "王五", 1, "南京路", shanghai, "110",
       "王五(男)在南京路，31.200000,121.500000"},
      {"number of blanks", " \n ", kTemplate, "t2", "王五", 1, "南京路", shanghai, "12110",
       "王五(男)在南京路，31.200000,121.500000"},
      {"no number", std::nullopt, "固定文字", "t2", "王五", 1, "", std::nullopt, "12110",
       "固定文字"},
      {"nothing known: text2 as stored", "110", kTemplate, " 只有求助 ", std::nullopt, 1, "",
       std::nullopt, "110", " 只有求助 "},
      {"nothing known, no text2", "110", kTemplate, "  ", "", 1, "", std::nullopt, "110",
       "求助，遇到危险。"},
      // No fix: no made-up position in a text to the police, nor a place
      // that only a fix could have named.
      {"place without location", "110", kTemplate, "t2", std::nullopt, 1, "南京路", std::nullopt,
       "110", "t2"},
      {"name without location", "110", "我是{user_name}，位置：{lat}，{lng}", "t2", "王五", 1, "",
       std::nullopt, "110", "我是王五，位置：未知"},
      {"coordinates apart without location", "110", "纬度{lat} 经度{lng}；{lng}/{lat}", "t2",
       "王五", 1, "", std::nullopt, "110", "纬度未知 经度未知；未知"},
      {"place of blanks, nothing else known: text2", "110", kTemplate, "t2", std::nullopt, 1,
       " \n ", std::nullopt, "110", "t2"},
      {"place of blanks with a location: no place", "110", kTemplate, "t2", std::nullopt, 1, "  ",
       shanghai, "110", "(男)，31.200000,121.500000"},
      {"location only", "110", "{lat}/{lng}", "t2", std::nullopt, 1, "",
       kit::LocationCoordinate2D{-33.8688, 151.2093}, "110", "-33.868800/151.209300"},
      {"blank template", "110", " \n", "t2", "王五", 1, "南京路", shanghai, "110",
       "求助，遇到危险。"},
      {"no template", "110", std::nullopt, "t2", "王五", 1, "南京路", shanghai, "110",
       "求助，遇到危险。"},
      {"gender 2", "110", "{gender}", "t2", "王五", 2, "", std::nullopt, "110", "女"},
      // A gender nobody gave is not guessed: it goes, with its brackets.
      {"gender 0", "110", "{gender}", "t2", "王五", 0, "", std::nullopt, "110", ""},
      {"gender 0 in brackets", "110", "{user_name}({gender})，{user_name}（{gender}）", "t2", "王五", 0, "",
       std::nullopt, "110", "王五，王五"},
      {"gender 3", "110", "{user_name}({gender})", "t2", "王五", 3, "", std::nullopt, "110", "王五"},
      {"name holding placeholders", "110", kTemplate, "t2", "{gender}{lat}", 1, "{user_name}",
       shanghai, "110", "{gender}{lat}(男)在{user_name}，31.200000,121.500000"},
      {"every occurrence", "110", "{gender}{gender}{loc_name}", "t2", "王五", 1, "路", shanghai,
       "110", "男男路"},
  };
  kit::testing::TestEnvironment env;
  for (const MessageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    store(c);
    const PXAlarmMessage::Facts facts = PXAlarmMessage::currentFacts();
    EXPECT_EQ(PXAlarmMessage::recipient(facts), c.expectedRecipient);
    EXPECT_EQ(PXAlarmMessage::body(facts), c.expectedBody);
  }

  SCOPED_TRACE("decimal comma locale");
  const CommaLocale comma;
  ASSERT_TRUE(CommaLocale::writesComma())
      << "this machine has no locale that writes \",\" as the decimal point, so the position's "
         "format goes unchecked: run scripts/setup (it generates de_DE.UTF-8)";
  store(kCases[0]);
  EXPECT_EQ(PXAlarmMessage::body(PXAlarmMessage::currentFacts()),
            "王五(男)在南京路，31.200000,121.500000");
}

// The demo's template: one position, the device's own, with or without the
// place's name; a name that is only figures is no name.
TEST(PXAlarmMessageTest, TheTextGivesOnePositionAndAPlaceOnlyByName) {
  constexpr char kDemoTemplate[] = "我是{user_name}({gender})，在{loc_name}遇到危险，请求帮助。位置：{lat},{lng}";
  const kit::LocationCoordinate2D fix{31.927915, 118.8436};
  const MessageCase kCases[] = {
      {"a street", "12110", kDemoTemplate, "t2", "王五", 1, "中山路100号", fix, "12110",
       "我是王五(男)，在中山路100号遇到危险，请求帮助。位置：31.927915,118.843600"},
      {"no place name", "12110", kDemoTemplate, "t2", "王五", 1, "", fix, "12110",
       "我是王五(男)，遇到危险，请求帮助。位置：31.927915,118.843600"},
      {"coordinates for a name", "12110", kDemoTemplate, "t2", "王五", 1, "31.92579, 118.84869", fix, "12110",
       "我是王五(男)，遇到危险，请求帮助。位置：31.927915,118.843600"},
      {"no place name, no fix", "12110", kDemoTemplate, "t2", "王五", 1, "", std::nullopt, "12110",
       "我是王五(男)，遇到危险，请求帮助。位置：未知"},
      {"no gender", "12110", kDemoTemplate, "t2", "王五", 0, "中山路100号", fix, "12110",
       "我是王五，在中山路100号遇到危险，请求帮助。位置：31.927915,118.843600"},
      {"other phrasings", "12110", "{user_name}位于{loc_name}，于{loc_name}，在{loc_name}附近", "t2", "王五", 1, "",
       fix, "12110", "王五，，"},
  };
  kit::testing::TestEnvironment env;
  for (const MessageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    store(c);
    EXPECT_EQ(PXAlarmMessage::body(PXAlarmMessage::currentFacts()), c.expectedBody);
  }
}

TEST(PXAlarmMessageTest, FillingIsOnePassThatNeverRescansAnInsertedValue) {
  struct Case {
    const char* name;
    std::string templateText;
    std::string expected;
  };
  const std::vector<std::pair<std::string_view, std::string>> values = {{"{a}", "{b}"},
                                                                        {"{b}", "B"}};
  const Case kCases[] = {
      {"value holding a later placeholder", "{a}{b}", "{b}B"},
      {"unknown and broken placeholders", "{c}{a{b}}", "{c}{aB}"},
      {"adjacent and repeated", "{b}{b}x{b}", "BBxB"},
      {"empty template", "", ""},
      {"split multi-byte text kept", "王{b}五", "王B五"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PXAlarmMessage::fillTemplate(c.templateText, values), c.expected);
  }
}

}  // namespace
