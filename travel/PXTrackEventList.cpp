#include "travel/PXTrackEventList.h"

#include <algorithm>
#include <cmath>

#include "core/audio/PXFastServiceAudio.h"
#include "core/kit/QKString.h"
#include "core/location/PXUserLocInfo.h"
#include "core/net/PXRequestPath.h"
#include "kit/gui/Button.h"
#include "kit/gui/Font.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/Image.h"
#include "kit/gui/Label.h"
#include "kit/gui/Screen.h"
#include "travel/PXMoveInfo.h"
#include "ui/alerts/PXMaskAlertView.h"
#include "ui/base/PXBaseViewController.h"

namespace {

constexpr double kEventRowHeight = 50;
constexpr double kEventSpacerHeight = 15;
constexpr char kUnknownEventPlace[] = "未知地点";

enum EventRowTag {
  kRouteTag = 91,
  kPlaceTag = 92,
  kTimeTag = 93,
  kDescTag = 94,
  kIconTag = 95,
  kEleTag = 96,
  kAlarmTag = 97
};

std::unique_ptr<kit::ImageView> eventImageView(const kit::Rect& frame) {
  auto view = std::make_unique<kit::ImageView>();
  view->setFrame(frame);
  return view;
}

std::unique_ptr<kit::Label> eventLabel(const kit::Rect& frame, const kit::Font& font, uint32_t rgb) {
  auto view = std::make_unique<kit::Label>(frame);
  view->setBackgroundColor(kit::Color::clear());
  view->setFont(font);
  view->setTextColor(kit::Color::fromRGB(rgb));
  return view;
}

// An event row: white, pale grey while pressed or selected.
class EventCell final : public kit::TableViewCell {
 public:
  EventCell() : kit::TableViewCell(kit::TableViewCellStyle::kDefault, "EventItem") { showPressed(); }
  void setSelected(bool selected, bool animated) override {
    kit::TableViewCell::setSelected(selected, animated);
    showPressed();
  }
  void setHighlighted(bool highlighted, bool animated) override {
    kit::TableViewCell::setHighlighted(highlighted, animated);
    showPressed();
  }

 private:
  void showPressed() {
    setBackgroundColor(isSelected() || isHighlighted() ? kit::Color::fromRGB(0xF6F6F6) : kit::Color::white());
  }
};

std::string eventPlaceName(const std::optional<PXUserLocInfo>& pos) {
  if (!pos || qk_isBlank(pos->loc_name)) return kUnknownEventPlace;
  return pos->loc_name;
}

}  // namespace

PXTrackEventList::PXTrackEventList(PXTrackEventListDelegate& delegate) : delegate_(delegate) {}

PXTrackEventList::~PXTrackEventList() { stopPlayingIcon(); }

std::string PXTrackEventList::getEleValueImage(const std::string& prefix, int percent) {
  return prefix + std::to_string((std::clamp(percent, 0, 100) + 5) / 10);
}

void PXTrackEventList::setEvents(std::vector<std::shared_ptr<PXRouteAnnotation>> events, std::string startDate) {
  events_ = std::move(events);
  startDate_ = std::move(startDate);
  eventAttachmentsTableView_->reloadData();
  updateEventListHeaderView();
}

void PXTrackEventList::build(kit::View& content) {
  const kit::Rect bounds = content.bounds();
  auto panel = std::make_unique<kit::View>(kit::Rect{0, bounds.height, bounds.width, kPanelHeight});
  panel->setBackgroundColor(kit::Color::clear());
  panel->setHidden(true);
  panel->setName("eventListView");
  eventListView_ = content.addSubview(std::move(panel));
  eventListBGView_ = eventListView_->addSubview(eventImageView(eventListView_->bounds()));
  eventListBGView_->setImage(kit::Image::named("track_footer_gray_bg").resizable({5, 1, 3, 1}));
  auto title = std::make_unique<kit::View>(kit::Rect{0, 4.5, bounds.width, 38.5});
  title->setName("eventListTableHeaderView");
  eventListTableHeaderView_ = eventListView_->addSubview(std::move(title));
  auto table = std::make_unique<kit::TableView>(kit::Rect{0, 43, bounds.width, kPanelHeight - 43},
                                                kit::TableView::Style::kPlain);
  table->setRowHeight(kEventRowHeight);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setBackgroundColor(kit::Color::white());
  table->setDataSource(this);
  table->setTableDelegate(this);
  table->setName("eventAttachmentsTableView");
  eventAttachmentsTableView_ = eventListView_->addSubview(std::move(table));
  updateEventListHeaderView();
}

void PXTrackEventList::updateEventListHeaderView() {
  kit::View& bar = *eventListTableHeaderView_;
  auto* count = dynamic_cast<kit::Label*>(bar.viewWithTag(81));
  auto* date = dynamic_cast<kit::Label*>(bar.viewWithTag(82));
  if (!count) {
    bar.setBackgroundColor(kit::Color::fromRGB(0xF9F9F9));
    PXBaseViewController::addBorder(bar, kit::Color::fromRGB(0xDBDBDB), 0, 0,
                                    static_cast<float>(1 / kit::Screen::main().scale()), 0);
    auto first = eventLabel({16, 14, 100, 15}, kit::Font::system(14), 0x5C5C5E);
    first->setTag(81);
    count = bar.addSubview(std::move(first));
    auto second = eventLabel({100, 14, 100, 15}, kit::Font::system(13), 0xA1A1A1);
    second->setTag(82);
    date = bar.addSubview(std::move(second));
    auto close = std::make_unique<kit::Button>(kit::Rect{bar.bounds().width - 39, 0, 39, 39});
    close->setImage(kit::Image::named("track_event_closelist"), kit::ControlState::kNormal);
    close->setImageEdgeInsets({5, 0, 0, 0});
    close->setName("closeEventListBtn");
    // Safe: the button belongs to this panel.
    close->addAction(kit::ControlEvent::kTouchUpInside,
                     [this](kit::Control&) { delegate_.trackEventListShouldClose(); });
    bar.addSubview(std::move(close));
  }
  count->setText("事件轨迹(" + std::to_string(events_.size()) + ")");
  date->setText(startDate_);
}

int PXTrackEventList::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(events_.size()) + 1;
}

std::optional<double> PXTrackEventList::heightForRow(kit::TableView& /*tableView*/,
                                                          kit::IndexPath indexPath) {
  return indexPath.row == 0 ? kEventSpacerHeight : kEventRowHeight;
}

std::unique_ptr<kit::TableViewCell> PXTrackEventList::cellForRow(kit::TableView& tableView,
                                                                      kit::IndexPath indexPath) {
  if (indexPath.row == 0) {
    std::unique_ptr<kit::TableViewCell> cell = tableView.dequeueReusableCell("EventEmptyItem");
    if (!cell)
      cell =
          std::make_unique<kit::TableViewCell>(kit::TableViewCellStyle::kDefault, "EventEmptyItem");
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
    return cell;
  }
  return getEventListCell(tableView, indexPath.row);
}

std::unique_ptr<kit::TableViewCell> PXTrackEventList::getEventListCell(
    kit::TableView& tableView, int row) {
  const double w = tableView.frame().width;
  std::unique_ptr<kit::TableViewCell> cell = tableView.dequeueReusableCell("EventItem");
  if (!cell) {
    cell = std::make_unique<EventCell>();
    kit::View& content = *cell->contentView();
    auto time = eventLabel({15, 9, 40, 11}, kit::Font::system(11), 0xA1A1A1);
    time->setTag(kTimeTag);
    content.addSubview(std::move(time));
    auto route = eventImageView(kit::Rect{60, 0, 16, 50});
    route->setTag(kRouteTag);
    content.addSubview(std::move(route));
    auto place = eventLabel({93, 9, w - 120, 14}, kit::Font::boldSystem(14), 0x5C5C5E);
    place->setTag(kPlaceTag);
    content.addSubview(std::move(place));
    auto desc = eventLabel({93, 27, w - 150, 30}, kit::Font::system(12), 0xA1A1A1);
    desc->setNumberOfLines(0);
    desc->setVerticalAlignment(kit::VerticalAlignment::kTop);
    desc->setTag(kDescTag);
    content.addSubview(std::move(desc));
    auto ele = eventImageView(kit::Rect{180, 27, 20, 11});
    ele->setTag(kEleTag);
    content.addSubview(std::move(ele));
    auto alarm = eventImageView(kit::Rect{180, 27, 61, 16});
    alarm->setTag(kAlarmTag);
    content.addSubview(std::move(alarm));
    auto icon = eventImageView(kit::Rect{w - 45, 10, 35, 23});
    icon->setTag(kIconTag);
    icon->setUserInteractionEnabled(true);
    kit::TableViewCell* owner = cell.get();
    // Safe: the recogniser belongs to this panel's table; the cell's
    // tag names its event at the time of the tap.
    icon->addGestureRecognizer(
        std::make_unique<kit::TapGestureRecognizer>([this, owner](kit::GestureRecognizer& g) {
          if (auto* tapped = dynamic_cast<kit::ImageView*>(g.view()))
            onEventTypeBtnClick(owner->tag(), *tapped);
        }));
    content.addSubview(std::move(icon));
  }
  const int count = static_cast<int>(events_.size());
  const int index = count - row;
  cell->setTag(kEventCellTagBase + index);
  const PXTrackPosInfo point = events_[index]->info.value_or(PXTrackPosInfo());
  const PXUserLocInfo pos = point.pos.value_or(PXUserLocInfo::unstamped());
  kit::View& content = *cell->contentView();
  const char* route = "track_route_middle";
  if (index == 0) {
    route = count == 1 ? "track_route_first_only" : "track_route_first";
  } else if (index == count - 1) {
    route = point.event_type == 100 ? "track_route_last" : "track_route_middle_end";
  }
  static_cast<kit::ImageView*>(content.viewWithTag(kRouteTag))->setImage(kit::Image::named(route));
  static_cast<kit::Label*>(content.viewWithTag(kPlaceTag))->setText(eventPlaceName(point.pos));
  static_cast<kit::Label*>(content.viewWithTag(kTimeTag))->setText(pos.time_hr());
  auto* desc = static_cast<kit::Label*>(content.viewWithTag(kDescTag));
  desc->setText(point.event_desc);
  const double descWidth = std::min(w - 170, std::ceil(desc->sizeThatFits({0, 0}).width));
  desc->setFrame({93, 27, descWidth, 30});
  auto* ele = static_cast<kit::ImageView*>(content.viewWithTag(kEleTag));
  ele->setImage(kit::Image::named(getEleValueImage("ele_", pos.ele)));
  ele->setFrame({desc->frame().maxX() + 5, 29, 20, 11});
  auto* alarm = static_cast<kit::ImageView*>(content.viewWithTag(kAlarmTag));
  alarm->setHidden(point.event_type != 101);
  if (point.event_type == 101) {
    alarm->setImage(kit::Image::named("track_status_alarm"));
    alarm->setFrame({ele->frame().maxX() + 5, 27, 61, 16});
  }
  auto* icon = static_cast<kit::ImageView*>(content.viewWithTag(kIconTag));
  icon->stopAnimating();
  if (point.file_type == 4) {
    icon->setImage(kit::Image::named("track_event_file"));
    icon->setAnimationImages({});
    icon->setHidden(false);
  } else if (point.event_type == 105 || point.file_type == 2) {
    icon->setImage(kit::Image::named("track_event_vol_1"));
    icon->setAnimationImages({kit::Image::named("track_event_vol_1"),
                              kit::Image::named("track_event_vol_2"),
                              kit::Image::named("track_event_vol_3")});
    icon->setAnimationDuration(1.0);
    icon->setHidden(false);
    // The note playing keeps its animation in whichever row now shows it.
    if (isPlaying(point) && !playingPaused_) icon->startAnimating();
  } else {
    icon->setHidden(true);
  }
  return cell;
}

void PXTrackEventList::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  const int count = static_cast<int>(events_.size());
  if (indexPath.row < 1 || indexPath.row > count) return;
  delegate_.trackEventListDidSelect(events_[count - indexPath.row]);
}

void PXTrackEventList::onEventTypeBtnClick(int cellTag, kit::ImageView& icon) {
  const int index = cellTag - kEventCellTagBase;
  if (index < 0 || index >= static_cast<int>(events_.size())) return;
  const PXTrackPosInfo point = events_[index]->info.value_or(PXTrackPosInfo());
  if (point.file_type == 4) {
    PXMaskAlertView::showWithTitle("", point.text, "关闭");
    return;
  }
  if (point.event_type != 105 && point.file_type != 2) return;
  if (isPlaying(point)) {
    stopPlayingIcon();
    PXFastServiceAudio::sharedInstance().stopAudio();
    return;
  }
  stopPlayingIcon();
  icon.startAnimating();
  playingFileId_ = point.file_id;
  playingPaused_ = false;
  PXFastServiceAudio::sharedInstance().playAudioWithUrl(PXRequestPath::fill("file/%@", point.file_id),
                                                        weakFactory_.weakPtr());
}

bool PXTrackEventList::isPlaying(const PXTrackPosInfo& point) const {
  return playingFileId_ && (point.event_type == 105 || point.file_type == 2) && point.file_id == *playingFileId_;
}

kit::ImageView* PXTrackEventList::shownPlayingIcon() const {
  if (!playingFileId_ || !eventAttachmentsTableView_) return nullptr;
  const int count = static_cast<int>(events_.size());
  for (kit::TableViewCell* cell : eventAttachmentsTableView_->visibleCells()) {
    const int index = cell->tag() - kEventCellTagBase;
    if (index < 0 || index >= count || !isPlaying(events_[index]->info.value_or(PXTrackPosInfo()))) continue;
    return dynamic_cast<kit::ImageView*>(cell->contentView()->viewWithTag(kIconTag));
  }
  return nullptr;
}

void PXTrackEventList::stopPlayingIcon() {
  if (kit::ImageView* icon = shownPlayingIcon()) icon->stopAnimating();
  playingFileId_.reset();
}

void PXTrackEventList::audioPlayerDidFinishPlaying(kit::AudioPlayer& /*player*/,
                                                        bool /*successfully*/) {
  stopPlayingIcon();
  PXFastServiceAudio::sharedInstance().stopAudio();
}

// The note keeps its icon through an interruption: only the animation pauses with it.
void PXTrackEventList::audioPlayerBeginInterruption(kit::AudioPlayer& player) {
  if (kit::ImageView* icon = shownPlayingIcon()) icon->stopAnimating();
  playingPaused_ = true;
  player.pause();
}

void PXTrackEventList::audioPlayerEndInterruption(kit::AudioPlayer& player, int /*options*/) {
  playingPaused_ = false;
  if (kit::ImageView* icon = shownPlayingIcon()) icon->startAnimating();
  player.play();
}

void PXTrackEventList::audioPlayerDecodeErrorDidOccur(kit::AudioPlayer* /*player*/,
                                                           const kit::AudioError& /*error*/) {
  // A voice note that could not be fetched or decoded never plays: its icon stops.
  stopPlayingIcon();
}
