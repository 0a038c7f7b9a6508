#include "core/model/PXJSONModel.h"

#include <gtest/gtest.h>

#include "core/model/PXUser.h"
#include "kit/base/Json.h"

namespace {

struct Photo : PXJSONModel {
  std::string url;
  int64_t width = 0;

 protected:
  const PXFieldTable& fieldTable() const override {
    static const PXFieldTable table = PXFieldTable::of<Photo>({{"url", &Photo::url}, {"w", &Photo::width}});
    return table;
  }
};

// A record with a member of every kind and initial values that are not zero.
struct Sample : PXJSONModel {
  std::string name = "none";
  std::optional<std::string> note;
  int count = 7;
  int64_t id = -1;
  double score = 0.5;
  bool active = true;
  kit::Value extra;
  kit::Dictionary options{{"k", 1}};
  Photo cover;
  std::vector<Photo> photos;
  std::vector<std::string> tags{"t"};

 protected:
  const PXFieldTable& fieldTable() const override {
    static const PXFieldTable table = PXFieldTable::of<Sample>({
        {"name", &Sample::name},
        {"note", &Sample::note},
        {"count", &Sample::count},
        {"sid", &Sample::id},
        {"score", &Sample::score},
        {"active", &Sample::active},
        {"extra", &Sample::extra},
        {"options", &Sample::options},
        {"cover", &Sample::cover},
        {"photos", &Sample::photos},
        {"tags", &Sample::tags},
    });
    return table;
  }
};

struct DetailedSample : Sample {
  std::string detail;

 protected:
  const PXFieldTable& fieldTable() const override {
    static const PXFieldTable table =
        PXFieldTable::extending<DetailedSample>(Sample::fieldTable(), {{"detail", &DetailedSample::detail}});
    return table;
  }
};

void expectInitialValues(const Sample& s) {
  EXPECT_EQ(s.name, "none");
  EXPECT_FALSE(s.note.has_value());
  EXPECT_EQ(s.count, 7);
  EXPECT_EQ(s.id, -1);
  EXPECT_EQ(s.score, 0.5);
  EXPECT_TRUE(s.active);
  EXPECT_TRUE(s.extra.isNull());
  EXPECT_EQ(s.options, (kit::Dictionary{{"k", 1}}));
  EXPECT_EQ(s.cover.url, "");
  EXPECT_TRUE(s.photos.empty());
  EXPECT_EQ(s.tags, std::vector<std::string>{"t"});
}

TEST(PXJSONModelTest, EmptyDictionaryKeepsEveryInitialValue) {
  std::optional<Sample> s = PXJSONModel::fromValue<Sample>(kit::Value::dictionary());
  ASSERT_TRUE(s.has_value());
  expectInitialValues(*s);
}

TEST(PXJSONModelTest, OnlyADictionaryMakesARecord) {
  for (const char* text : {"[]", "\"uid\"", "null", "12", "{\"uid\":", ""}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(PXJSONModel::fromJSONString<PXUser>(text, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

TEST(PXJSONModelTest, MistypedAndNullFieldsKeepTheirInitialValues) {
  const char* reply = R"({"name":{"a":1},"note":[1],"count":"many","sid":"12x","score":[0.1],)"
                      R"("active":"maybe","options":"none","cover":"pic.png","photos":{"url":"x"},)"
                      R"("tags":7,"extra":null})";
  std::optional<Sample> s = PXJSONModel::fromJSONString<Sample>(reply);
  ASSERT_TRUE(s.has_value());
  expectInitialValues(*s);
  // Still usable: it writes itself out.
  EXPECT_EQ(s->toJSONString(),
            R"({"name":"none","count":7,"sid":-1,"score":0.5,"active":true,"options":{"k":1},)"
            R"("cover":{"url":"","w":0},"photos":[],"tags":["t"]})");
}

TEST(PXJSONModelTest, ConvertsBetweenNumbersAndTexts) {
  const char* reply = R"({"name":12,"note":3.5,"count":"42","sid":"9007199254740993","score":"2.25",)"
                      R"("active":0,"tags":["a",1,{"x":1},null]})";
  std::optional<Sample> s = PXJSONModel::fromJSONString<Sample>(reply);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->name, "12");
  EXPECT_EQ(s->note, "3.5");
  EXPECT_EQ(s->count, 42);
  EXPECT_EQ(s->id, 9007199254740993);
  EXPECT_EQ(s->score, 2.25);
  EXPECT_FALSE(s->active);
  EXPECT_EQ(s->tags, (std::vector<std::string>{"a", "1"}));  // elements it cannot take are left out

  struct Case {
    kit::Value value;
    std::optional<int64_t> integer;
  };
  const Case kCases[] = {
      {kit::Value(2.9), 2},    {kit::Value(-2.9), -2},      {kit::Value(true), 1},
      {kit::Value("-17"), -17}, {kit::Value(" 17"), std::nullopt}, {kit::Value("1e3"), 1000},
      {kit::Value(1e300), std::nullopt}, {kit::Value("99999999999999999999"), std::nullopt},
      {kit::Value(""), std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(kit::Json::write(c.value));
    EXPECT_EQ(PXJSONReadInteger(c.value), c.integer);
  }
}

TEST(PXJSONModelTest, NestedRecordsAndArraysRoundTrip) {
  const char* text = R"({"name":"trip","note":"n","count":3,"sid":12,"score":1.5,"active":false,)"
                     R"("extra":{"any":[1,"two"]},"options":{"b":2,"a":1},"cover":{"url":"c.png","w":64},)"
                     R"("photos":[{"url":"p1.png","w":1},{"url":"p2.png","w":2}],"tags":["x","y"]})";
  std::optional<Sample> s = PXJSONModel::fromJSONString<Sample>(text);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->cover.width, 64);
  ASSERT_EQ(s->photos.size(), 2u);
  EXPECT_EQ(s->photos[1].url, "p2.png");
  EXPECT_EQ(s->toJSONString(), text);
}

TEST(PXJSONModelTest, SubclassesAddTheirFieldsAfterTheBase) {
  std::optional<DetailedSample> s =
      PXJSONModel::fromJSONString<DetailedSample>(R"({"detail":"more","name":"base","count":1})");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->detail, "more");
  EXPECT_EQ(s->name, "base");
  const kit::Value dictionary = s->toDictionary();
  EXPECT_EQ(dictionary.asDictionary().entries().back().first, "detail");
}

TEST(PXJSONModelTest, WritesValuesAsCompactJson) {
  EXPECT_EQ(PXJSONModel::toJSONString(kit::Value::dictionary()), "{}");
  EXPECT_EQ(PXJSONModel::toJSONString(kit::Value(kit::Value::Array{"a/b", 1, kit::Value{{"z", "中"}}})),
            R"(["a/b",1,{"z":"中"}])");
}

}  // namespace
