#include "travel/PXTrackItemTableViewCell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/location/PXCoorUtil.h"
#include "kit/gui/Layer.h"
#include "kit/gui/Screen.h"

namespace {

std::unique_ptr<kit::ImageView> statusImageView(const kit::Rect& frame) {
  auto view = std::make_unique<kit::ImageView>();
  view->setFrame(frame);
  return view;
}

constexpr double kMargin = 12;         // inside the track drawing
constexpr double kDrawingHeight = 86;  // 110 less the margins
constexpr double kMaxScale = 0.5;      // view points per millionth of a degree

std::unique_ptr<kit::Label> makeLabel(const kit::Rect& frame, const kit::Font& font, uint32_t rgb) {
  auto label = std::make_unique<kit::Label>(frame);
  label->setBackgroundColor(kit::Color::clear());
  label->setFont(font);
  label->setTextColor(kit::Color::fromRGB(rgb));
  return label;
}

// The label sized to its text on one line, at most `maxWidth` wide.
void fitWidth(kit::Label& label, double maxWidth) {
  const kit::Size fit = label.sizeThatFits({0, 0});
  kit::Rect frame = label.frame();
  frame.width = std::min(std::ceil(fit.width), maxWidth);
  label.setFrame(frame);
}

}  // namespace

PXTrackItemTableViewCell::PXTrackItemTableViewCell()
    : kit::TableViewCell(kit::TableViewCellStyle::kDefault, kIdentifier) {
  setBackgroundColor(kit::Color::white());
  setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  kit::View& content = *contentView();
  const double width = 320;
  auto border = std::make_unique<kit::View>(kit::Rect{10, 5, width - 20, kHeight - 10});
  border->setAutoresizingMask(kit::kFlexibleWidth);
  border->setBackgroundColor(kit::Color::white());
  border->layer()->setBorderWidth(1 / kit::Screen::main().scale());
  border->layer()->setBorderColor(kit::Color::fromRGB(0xD8D8D8));
  border->layer()->setCornerRadius(3);
  borderView_ = content.addSubview(std::move(border));

  auto name = std::make_unique<PXTextCircleView>(kit::Rect{20, 15, 40, 40}, "");
  name->setAutoWrap(true);
  nameView_ = content.addSubview(std::move(name));
  startLocNameLbl_ =
      content.addSubview(makeLabel({70, 15, 0, 17}, kit::Font::boldSystem(15), 0x5C5C5E));
  rightArrowView_ =
      content.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("track_arrow_right")));
  rightArrowView_->setFrame({70, 18, 14, 10});
  endLocNameLbl_ =
      content.addSubview(makeLabel({70, 15, 0, 17}, kit::Font::boldSystem(15), 0x5C5C5E));
  countdownLbl_ = content.addSubview(makeLabel({70, 40, 0, 15}, kit::Font::system(12), 0xEC8031));
  moveStatusView_ = content.addSubview(statusImageView(kit::Rect{70, 39, 61, 16}));
  trackMapBGView_ =
      content.addSubview(std::make_unique<kit::ImageView>(kit::Image::named("track_map_bg")));
  trackMapBGView_->setFrame({15, 70, width - 30, 120});
  trackLineView_ =
      content.addSubview(std::make_unique<PXTrackLineView>(kit::Rect{10, 75, width - 40, 110}));
  currentPosLbl_ =
      content.addSubview(makeLabel({20, 195, width - 40, 14}, kit::Font::system(12), 0x5C5C5E));
  fullNameView_ =
      content.addSubview(makeLabel({20, 212, 150, 13}, kit::Font::system(11), 0xA1A1A1));
  timeLbl_ = content.addSubview(makeLabel({0, 212, 0, 13}, kit::Font::system(11), 0xA1A1A1));
  timeLbl_->setTextAlignment(kit::TextAlign::kRight);
}

void PXTrackItemTableViewCell::layoutSubviews0() {
  const double width = frame().width;
  layoutLabels(width);
  drawTrack(width);
}

void PXTrackItemTableViewCell::layoutLabels(double width) {
  const double room = (width - 116) / 2;
  fitWidth(*startLocNameLbl_, room);
  fitWidth(*endLocNameLbl_, room);
  const double arrowWidth = rightArrowView_->frame().width;
  const double gap = std::min(4.0, std::trunc((2 * room + 12 - startLocNameLbl_->frame().width -
                                               endLocNameLbl_->frame().width - arrowWidth) /
                                              2));
  kit::Rect arrow = rightArrowView_->frame();
  arrow.x = startLocNameLbl_->frame().maxX() + gap;
  rightArrowView_->setFrame(arrow);
  kit::Rect end = endLocNameLbl_->frame();
  end.x = arrow.maxX() + gap;
  endLocNameLbl_->setFrame(end);

  fitWidth(*countdownLbl_, 130);
  kit::Rect status = moveStatusView_->frame();
  status.x = countdownLbl_->frame().maxX() + 8;
  moveStatusView_->setFrame(status);

  kit::Rect map = trackMapBGView_->frame();
  map.width = width - 30;
  trackMapBGView_->setFrame(map);
  fitWidth(*timeLbl_, width);
  kit::Rect time = timeLbl_->frame();
  time.x = width - 30 - time.width - 10;
  timeLbl_->setFrame(time);
  kit::Rect line = currentPosLbl_->frame();
  line.width = width - 40;
  currentPosLbl_->setFrame(line);
}

void PXTrackItemTableViewCell::drawTrack(double width) {
  trackLineView_->setBackgroundColor(kit::Color::clear());
  trackLineView_->setFrame({10, 75, width - 40, 110});
  const double drawingWidth = width - 64;

  // The newest point is left out: the current-position picture marks the
  // last point the row has drawn.
  std::vector<const PXUserLocInfo*> drawn;
  if (trackInfo_ && trackInfo_->pos_track.size() >= 2) {
    const size_t lastButOne = trackInfo_->pos_track.size() - 2;
    for (size_t i = 0; i <= lastButOne; ++i) {
      const std::optional<PXUserLocInfo>& pos = trackInfo_->pos_track[i].pos;
      if (!pos) continue;
      if (!drawn.empty() && i != lastButOne &&
          PXCoorUtil::isCoordinateSameTo(pos->coordinate(), drawn.back()->coordinate()))
        continue;
      drawn.push_back(&*pos);
    }
  }
  double minLat = std::numeric_limits<double>::max(), maxLat = -minLat;
  double minLng = minLat, maxLng = -minLat;
  for (const PXUserLocInfo* pos : drawn) {
    const kit::LocationCoordinate2D mi = pos->coordinateMI();
    minLat = std::min(minLat, mi.latitude);
    maxLat = std::max(maxLat, mi.latitude);
    minLng = std::min(minLng, mi.longitude);
    maxLng = std::max(maxLng, mi.longitude);
  }
  double scale = kMaxScale;
  if (maxLat > minLat) scale = std::min(scale, kDrawingHeight / (maxLat - minLat));
  if (maxLng > minLng) scale = std::min(scale, drawingWidth / (maxLng - minLng));
  std::vector<PXTrackLineView::TrackPoint> points;
  points.reserve(drawn.size());
  for (const PXUserLocInfo* pos : drawn) {
    const kit::LocationCoordinate2D mi = pos->coordinateMI();
    points.emplace_back(scale * (maxLat - mi.latitude) + kMargin,
                        scale * (mi.longitude - minLng) + kMargin);
  }

  const bool over = trackInfo_ && trackInfo_->move_info.isOver();
  trackLineView_->startLocImage =
      kit::Image::named(over ? "track_pin_start_gray" : "track_pin_start");
  trackLineView_->endLocImage = kit::Image::named(over ? "track_pin_end_gray" : "track_pin_end");
  trackLineView_->borderColor = kit::Color::fromRGB(over ? 0xC9C9C9 : 0xF3BB27);
  trackLineView_->border2Color = kit::Color::fromRGB(over ? 0xB5B4B4 : 0xAD9250);
  const bool walk = !trackInfo_ || trackInfo_->move_info.move_type == 1;
  trackLineView_->currLocImage = kit::Image::named(walk ? "track_pin_walk" : "track_pin_car");
  trackLineView_->setPoints(std::move(points));
  trackLineView_->borderWidth = std::clamp(std::trunc(9 * scale), 4.0, 8.0);
  trackLineView_->setNeedsDisplay();
  nameView_->setNeedsDisplay();
}
