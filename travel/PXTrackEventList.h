#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/TableView.h"
#include "kit/services/AudioPlayer.h"
#include "travel/PXMoveInfo.h"
#include "travel/PXRouteAnnotation.h"

// What the event panel of a followed trip tells its screen. Main thread only.
class PXTrackEventListDelegate {
 public:
  // A row was tapped: the map selects that event's pin.
  virtual void trackEventListDidSelect(const std::shared_ptr<PXRouteAnnotation>& event) = 0;
  // The panel's close button was tapped.
  virtual void trackEventListShouldClose() = 0;

 protected:
  ~PXTrackEventListDelegate() = default;
};

// The panel of a followed trip's events on the track screen: a bar with
// their count and the trip's date, and a table, newest first, of each
// event's time, place, text, battery and alarm mark, with a route picture
// down the side and an icon that shows a text note or plays a voice note.
// It owns the panel's views and the note playing (as the player's delegate).
// The screen builds it into its content view, slides it in and out, and
// hands it the events of each drawing. Main thread only.
class PXTrackEventList : public kit::TableViewDataSource,
                         public kit::TableViewDelegate,
                         public kit::AudioPlayerDelegate {
 public:
  static constexpr double kPanelHeight = 247;
  static constexpr int kEventCellTagBase = 1000000;

  explicit PXTrackEventList(PXTrackEventListDelegate& delegate);
  ~PXTrackEventList();
  PXTrackEventList(const PXTrackEventList&) = delete;
  PXTrackEventList& operator=(const PXTrackEventList&) = delete;

  // The panel just below `content`'s bottom, hidden.
  void build(kit::View& content);
  // The events of a drawing, oldest first, and the trip's start date for the bar.
  void setEvents(std::vector<std::shared_ptr<PXRouteAnnotation>> events, std::string startDate);
  const std::vector<std::shared_ptr<PXRouteAnnotation>>& events() const { return events_; }

  kit::View* eventListView() const { return eventListView_; }
  kit::View* eventListTableHeaderView() const { return eventListTableHeaderView_; }
  kit::TableView* eventAttachmentsTableView() const { return eventAttachmentsTableView_; }
  // The icon of the row that shows the note playing, or null.
  kit::ImageView* playing() const { return shownPlayingIcon(); }

  // A tap on the attachment icon of the event row tagged `cellTag`.
  void onEventTypeBtnClick(int cellTag, kit::ImageView& icon);
  void stopPlayingIcon();

  // The picture of a battery level: "%@%d" with (percent + 5) / 10.
  static std::string getEleValueImage(const std::string& prefix, int percent);

  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::AudioPlayerDelegate:
  void audioPlayerDidFinishPlaying(kit::AudioPlayer& player, bool successfully) override;
  void audioPlayerDecodeErrorDidOccur(kit::AudioPlayer* player, const kit::AudioError& error) override;
  void audioPlayerBeginInterruption(kit::AudioPlayer& player) override;
  void audioPlayerEndInterruption(kit::AudioPlayer& player, int options) override;

 private:
  void updateEventListHeaderView();
  std::unique_ptr<kit::TableViewCell> getEventListCell(kit::TableView& tableView, int row);
  // The icon of the note playing, while a row of the table shows that note.
  kit::ImageView* shownPlayingIcon() const;
  // Whether `point` is the note playing.
  bool isPlaying(const PXTrackPosInfo& point) const;

  PXTrackEventListDelegate& delegate_;
  std::vector<std::shared_ptr<PXRouteAnnotation>> events_;
  std::string startDate_;
  // The note playing, by its file: rows are reused and remade on every
  // refresh, so no row or icon stands for it.
  std::optional<std::string> playingFileId_;
  bool playingPaused_ = false;  // by an interruption: its icon stands still
  kit::View* eventListView_ = nullptr;
  kit::ImageView* eventListBGView_ = nullptr;
  kit::View* eventListTableHeaderView_ = nullptr;
  kit::TableView* eventAttachmentsTableView_ = nullptr;
  kit::WeakPtrFactory<PXTrackEventList> weakFactory_{this};  // Last member.
};
