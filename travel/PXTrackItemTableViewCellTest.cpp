#include <gtest/gtest.h>

#include "kit/gui/Painter.h"
#include "kit/testing/TestEnvironment.h"
#include "travel/PXTrackItemTableViewCell.h"

namespace {

PXTrackPosInfo at(int32_t lat, int32_t lng) {
  PXTrackPosInfo p;
  PXUserLocInfo pos = PXUserLocInfo::unstamped();
  pos.lat = lat;
  pos.lng = lng;
  p.pos = pos;
  return p;
}

constexpr int32_t kLat = 31820000;
constexpr int32_t kLng = 117230000;

class PXTrackItemTableViewCellTest : public ::testing::Test {
 protected:
  PXTrackLineView& layOut(std::vector<PXTrackPosInfo> points, int status = 0, int moveType = 1) {
    auto track = std::make_shared<PXTrackInfo>();
    track->pos_track = std::move(points);
    track->move_info.status = status;
    track->move_info.move_type = moveType;
    cell_.setFrame({0, 0, 320, PXTrackItemTableViewCell::kHeight});
    cell_.setTrackInfo(track);
    cell_.layoutSubviews0();
    return *cell_.trackLineView();
  }

  kit::testing::TestEnvironment env_;
  PXTrackItemTableViewCell cell_;
};

TEST_F(PXTrackItemTableViewCellTest, TheNewestPointIsNeverDrawn) {
  struct Case {
    const char* name;
    std::vector<PXTrackPosInfo> points;
    size_t drawn;
  };
  const Case kCases[] = {
      {"empty", {}, 0},
      {"one point", {at(kLat, kLng)}, 0},
      {"two points: the first only", {at(kLat, kLng), at(kLat + 5000, kLng)}, 1},
      {"all within 20 units: the first and the last but one",
       {at(kLat, kLng), at(kLat + 1, kLng), at(kLat + 2, kLng), at(kLat + 3, kLng),
        at(kLat + 4, kLng)},
       2},
      {"far apart: all but the newest",
       {at(kLat, kLng), at(kLat + 5000, kLng), at(kLat + 9000, kLng + 9000)},
       2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layOut(c.points).pointSize(), c.drawn);
  }
}

TEST_F(PXTrackItemTableViewCellTest, ScaleIsAtMostHalfAPointPerMillionth) {
  // 100 millionths each way on a 320-point cell: drawn at 0.5 (50 points), not stretched.
  PXTrackLineView& line =
      layOut({at(kLat, kLng), at(kLat + 100, kLng + 100), at(kLat + 200, kLng + 200)});
  ASSERT_EQ(line.pointSize(), 2u);
  EXPECT_EQ(line.points()[0], (PXTrackLineView::TrackPoint{62, 12}));  // north is up
  EXPECT_EQ(line.points()[1], (PXTrackLineView::TrackPoint{12, 62}));
  EXPECT_EQ(line.borderWidth, 4);
  EXPECT_EQ(line.frame(), (kit::Rect{10, 75, 280, 110}));

  // A long route fits the drawing: 86 points high at most.
  PXTrackLineView& tall = layOut({at(kLat, kLng), at(kLat + 86000, kLng), at(kLat + 90000, kLng)});
  EXPECT_DOUBLE_EQ(tall.points()[0].first, 86 + 12);
  EXPECT_DOUBLE_EQ(tall.points()[1].first, 12);
  EXPECT_DOUBLE_EQ(tall.points()[1].second, 12);  // no width: no horizontal stretch
}

TEST_F(PXTrackItemTableViewCellTest, OverTripsDrawInGrey) {
  const std::vector<PXTrackPosInfo> route{at(kLat, kLng), at(kLat + 100, kLng),
                                          at(kLat + 200, kLng)};
  PXTrackLineView& running = layOut(route, 0, 2);
  EXPECT_EQ(running.borderColor, kit::Color::fromRGB(0xF3BB27));
  EXPECT_EQ(running.border2Color, kit::Color::fromRGB(0xAD9250));
  EXPECT_TRUE(running.currLocImage.isSameObject(kit::Image::named("track_pin_car")));
  PXTrackLineView& over = layOut(route, 110, 1);
  EXPECT_EQ(over.borderColor, kit::Color::fromRGB(0xC9C9C9));
  EXPECT_EQ(over.border2Color, kit::Color::fromRGB(0xB5B4B4));
  EXPECT_TRUE(over.startLocImage.isSameObject(kit::Image::named("track_pin_start_gray")));
  EXPECT_TRUE(over.currLocImage.isSameObject(kit::Image::named("track_pin_walk")));
}

TEST_F(PXTrackItemTableViewCellTest, LabelsAreCutToHalfTheRoomAndTheGapIsAtMostFour) {
  cell_.startLocNameLbl()->setText("合肥");
  cell_.endLocNameLbl()->setText(std::string(40, 'W'));
  layOut({});
  const double room = (320 - 116) / 2.0;
  EXPECT_LE(cell_.startLocNameLbl()->frame().width, room);
  EXPECT_DOUBLE_EQ(cell_.endLocNameLbl()->frame().width, room);
  const double gap = cell_.rightArrowView()->frame().x - cell_.startLocNameLbl()->frame().maxX();
  EXPECT_LE(gap, 4);
  EXPECT_DOUBLE_EQ(cell_.endLocNameLbl()->frame().x - cell_.rightArrowView()->frame().maxX(), gap);
  EXPECT_DOUBLE_EQ(cell_.moveStatusView()->frame().x, cell_.countdownLbl()->frame().maxX() + 8);
  EXPECT_DOUBLE_EQ(cell_.timeLbl()->frame().maxX(), 320 - 40);
}

TEST(PXTrackLineViewTest, DrawsNothingWithoutPointsAndOnlyThePicturesWithOne) {
  kit::testing::TestEnvironment env;
  const auto paint = [](PXTrackLineView& view) {
    kit::ImageContext context({40, 40}, 1);
    view.draw(context.painter());
    return context.takeImage();
  };
  const auto inkAt = [](const kit::Image& image, int x, int y) {
    const kit::Bitmap* bitmap = image.bitmap();
    return bitmap->pixel(x, y) >> 24;
  };
  PXTrackLineView view(kit::Rect{0, 0, 40, 40});
  view.borderWidth = 6;
  kit::Image blank = paint(view);
  for (int y = 0; y < 40; y += 5)
    for (int x = 0; x < 40; x += 5) EXPECT_EQ(inkAt(blank, x, y), 0u);

  kit::ImageContext dot({4, 4}, 1);
  dot.painter().fillRect({0, 0, 4, 4}, kit::Color::fromRGB(0xFF0000));
  view.currLocImage = dot.takeImage();
  view.setPoints({{20, 10}});
  kit::Image one = paint(view);
  EXPECT_NE(inkAt(one, 10, 20), 0u);  // the picture at (10, 20)
  EXPECT_EQ(inkAt(one, 30, 20), 0u);  // no line anywhere else

  view.setPoints({{20, 10}, {20, 30}});
  kit::Image two = paint(view);
  EXPECT_NE(inkAt(two, 25, 20), 0u);  // the line between them
  EXPECT_EQ(view.borderColor, kit::Color::gray());
  EXPECT_EQ(view.border2Color, kit::Color::gray());
}

}  // namespace
