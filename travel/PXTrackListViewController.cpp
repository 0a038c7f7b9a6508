#include "travel/PXTrackListViewController.h"

#include <algorithm>
#include <cstdlib>

#include "core/kit/QKURL.h"
#include "core/launch/PXScreenRegistry.h"
#include "core/net/PXRequestPath.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/Time.h"
#include "kit/gui/NavigationController.h"
#include "travel/PXTrackItemTableViewCell.h"
#include "travel/PXTrackViewController.h"
#include "ui/base/PXViewControllerScreen.h"

namespace {

constexpr char kPlaceholderIdentifier[] = "BabyTrackNone";
constexpr char kSpacerIdentifier[] = "BabyTrackHeaderEmpty";

// A trip id as a number; 0 for anything that is not a whole number.
int64_t moveIdNumber(const std::string& moveId) {
  char* end = nullptr;
  const long long value = std::strtoll(moveId.c_str(), &end, 10);
  return (!moveId.empty() && end && *end == '\0') ? value : 0;
}

std::unique_ptr<kit::TableViewCell> reusedOr(kit::TableView& table, const char* identifier) {
  std::unique_ptr<kit::TableViewCell> cell = table.dequeueReusableCell(identifier);
  if (!cell)
    cell = std::make_unique<kit::TableViewCell>(kit::TableViewCellStyle::kDefault, identifier);
  cell->setSelectionStyle(kit::TableViewCellSelectionStyle::kNone);
  return cell;
}

}  // namespace

PXTrackListViewController::PXTrackListViewController() = default;
PXTrackListViewController::~PXTrackListViewController() = default;

void PXTrackListViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle);
  baseView()->setBackgroundColor(kit::Color::white());
  if (tableView_) {
    // Back after a memory warning: the pull views and the list are made again.
    buildPullViews();
    reloadTableData();
    sendRequest(std::nullopt);
    return;
  }

  auto table =
      std::make_unique<kit::TableView>(baseView()->bounds(), kit::TableView::Style::kPlain);
  table->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  table->setBackgroundColor(kit::Color::white());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setRowHeight(PXTrackItemTableViewCell::kHeight);
  table->setDataSource(this);
  table->setTableDelegate(this);
  table->setName("tableView");
  tableView_ = baseView()->addSubview(std::move(table));
  buildEmptyView();
  buildPullViews();
  sendRequest(std::nullopt);
}

void PXTrackListViewController::buildPullViews() {
  const kit::Rect tableBounds = tableView_->bounds();
  auto header = std::make_unique<PXRefreshTableHeaderView>(
      kit::Rect{0, -tableBounds.height, tableBounds.width, tableBounds.height});
  header->setBackgroundColor(kit::Color::clear());
  header->delegate = weakFactory_.weakPtr();
  header->setName("refreshHeaderView");
  refreshHeaderView_ = tableView_->addSubview(std::move(header));
  createTableFootView();
}

void PXTrackListViewController::handleMemoryWarning() {
  request_.reset();
  isRefreshing_ = false;
  isLoading_ = false;
  trackInfos_.reset();
  minMoveId_.reset();
  if (refreshHeaderView_) refreshHeaderView_->removeFromSuperview();
  refreshHeaderView_ = nullptr;
  removeTableFootView();
}

void PXTrackListViewController::buildEmptyView() {
  const kit::Rect bounds = tableView_->bounds();
  auto view = std::make_unique<kit::View>(bounds);
  view->setBackgroundColor(kit::Color::white());
  view->setHidden(true);
  view->setName("emptyView");
  auto label = std::make_unique<kit::Label>(kit::Rect{0, 120, bounds.width, 20});
  label->setText("暂时没有可以关注的行程");
  label->setTextAlignment(kit::TextAlign::kCenter);
  label->setFont(kit::Font::named("STHeitiSC-Light", 15));
  label->setTextColor(kit::Color::fromRGB(0xA1A1A1));
  label->setBackgroundColor(kit::Color::clear());
  view->addSubview(std::move(label));
  auto button = std::make_unique<kit::Button>(kit::Rect{(bounds.width - 200) / 2, 160, 200, 40});
  button->setTitle("邀请好友", kit::ControlState::kNormal);
  button->setTitleColor(kit::Color::white(), kit::ControlState::kNormal);
  button->setBackgroundImage(greenButtonBackground(), kit::ControlState::kNormal);
  button->setHidden(!userId_.empty());
  button->setName("addFriendBtn");
  // Safe: the button belongs to this screen's view tree.
  button->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { addFriend(); });
  addFriendBtn_ = view->addSubview(std::move(button));
  // Kept aside until the placeholder row takes it.
  emptyView_ = baseView()->addSubview(std::move(view));
}

void PXTrackListViewController::viewDidLayoutSubviews() {
  PXBaseViewController::viewDidLayoutSubviews();
  if (!tableView_) return;
  tableView_->setFrame(baseView()->bounds());
  if (loadMoreTableFooterView_) {
    kit::Rect frame = loadMoreTableFooterView_->frame();
    frame.width = tableView_->frame().width;
    loadMoreTableFooterView_->setFrame(frame);
  }
}

void PXTrackListViewController::createTableFootView() {
  if (loadMoreTableFooterView_ || !tableView_) return;
  const kit::Rect table = tableView_->frame();
  auto footer = std::make_unique<PXLoadMoreTableFooterView>(
      kit::Rect{0, table.height, table.width, table.height});
  footer->setAutoresizingMask(kit::kFlexibleWidth);
  footer->setBackgroundColor(kit::Color::clear());
  footer->delegate = weakFactory_.weakPtr();
  footer->setName("loadMoreTableFooterView");
  loadMoreTableFooterView_ = tableView_->addSubview(std::move(footer));
}

void PXTrackListViewController::removeTableFootView() {
  if (!loadMoreTableFooterView_) return;
  loadMoreTableFooterView_->removeFromSuperview();
  loadMoreTableFooterView_ = nullptr;
}

void PXTrackListViewController::reloadTableData() {
  // The placeholder row holds the empty view only while it shows: the view
  // comes back before the row's cell can be reused or freed.
  const bool placeholder = trackInfos_ && trackInfos_->empty();
  if (!placeholder && emptyView_ && emptyView_->superview() != baseView()) {
    std::unique_ptr<kit::View> kept = emptyView_->removeFromSuperview();
    kept->setHidden(true);
    baseView()->addSubview(std::move(kept));
  }
  tableView_->reloadData();
  if (loadMoreTableFooterView_) {
    const double height = tableView_->frame().height;
    loadMoreTableFooterView_->setFrame({0, std::max(height, tableView_->contentSize().height),
                                        baseView()->bounds().width, height});
  }
}

void PXTrackListViewController::sendRequest(const std::optional<std::string>& lastMoveId) {
  // Replacing the request destroys the old one, which cancels it silently.
  request_.reset();
  std::string path = userId_.empty() ? "tracks" : PXRequestPath::fill("user/%@/tracks", userId_);
  if (lastMoveId) {
    path += "?last_move_id=" + qk_URLEncodedString(*lastMoveId);
  } else {
    showProgressHud("  加载中  ");
  }
  const bool append = lastMoveId.has_value();
  request_ = PXGenericRequest::create(path, std::nullopt, weakFactory_.weakPtr(), std::nullopt);
  // Safe: the request belongs to this screen and never calls back once destroyed.
  request_->onSuccess = [this, append](const PXResult& result) {
    // Freed after this callback: it runs inside the request.
    PXGenericRequest::discard(std::move(request_));
    loadData(result.value(), append);
  };
  request_->doGet();
}

void PXTrackListViewController::requestOnError(PXGenericRequest& request, int /*err_no*/,
                                               const std::string& /*msg*/) {
  if (&request != request_.get()) return;
  PXGenericRequest::discard(std::move(request_));
  loadError();
  if (!trackInfos_ || trackInfos_->empty()) showDataErrorView();
}

void PXTrackListViewController::loadData(const kit::Value& data, bool append) {
  hideProgressHud(-1);
  hideDataErrorView();
  std::vector<std::shared_ptr<PXTrackInfo>> trips;
  for (const kit::Value& element : data["moves"].asArray()) {
    std::optional<PXTrackInfo> trip = PXJSONModel::fromValue<PXTrackInfo>(element);
    if (trip) trips.push_back(std::make_shared<PXTrackInfo>(std::move(*trip)));
  }
  // The store keeps the lowest finished trip id met in any list.
  PXLiteStorage& store = PXLiteStorage::sharedInstance();
  for (const std::shared_ptr<PXTrackInfo>& trip : trips) {
    if (!trip->move_info.isOver()) continue;
    const int64_t id = moveIdNumber(trip->move_info.move_id);
    const int64_t stored = store.min_finish_move_id();
    if (id > 0 && (stored == 0 || id < stored)) store.setMin_finish_move_id(id);
  }
  if (append && trackInfos_) {
    trackInfos_->insert(trackInfos_->end(), trips.begin(), trips.end());
  } else {
    trackInfos_ = std::move(trips);
  }
  reloadTableData();
  minMoveId_ =
      trackInfos_->empty() ? std::nullopt : std::optional(trackInfos_->back()->move_info.move_id);
  endPulls();
  if (data["has_more"].boolValue()) {
    createTableFootView();
    reloadTableData();
  } else {
    removeTableFootView();
  }
}

void PXTrackListViewController::endPulls() {
  if (isRefreshing_) {
    isRefreshing_ = false;
    refreshHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);
  }
  if (isLoading_) {
    isLoading_ = false;
    if (loadMoreTableFooterView_)
      loadMoreTableFooterView_->loadMoreScrollViewDataSourceDidFinishedLoading(*tableView_);
  }
}

void PXTrackListViewController::loadError() {
  hideProgressHud(-1);
  if (!trackInfos_) {
    trackInfos_.emplace();
    reloadTableData();
  }
  // A failed load-more ends too, or no further page could ever be asked for.
  endPulls();
}

void PXTrackListViewController::retryBtnClicked(void* /*sender*/) {
  hideDataErrorView();
  sendRequest(std::nullopt);
}

void PXTrackListViewController::pxRefreshTableHeaderDidTriggerRefresh(
    PXRefreshTableHeaderView& /*header*/) {
  isRefreshing_ = true;
  createTableFootView();
  reloadTableData();
  sendRequest(std::nullopt);
}

bool PXTrackListViewController::pxRefreshTableHeaderDataSourceIsLoading(
    PXRefreshTableHeaderView& /*header*/) {
  return isRefreshing_;
}

void PXTrackListViewController::loadMoreTableFooterDidTriggerLoadMore(
    PXLoadMoreTableFooterView& footer) {
  if (&footer != loadMoreTableFooterView_ || footer.isHidden() || footer.superview() != tableView_)
    return;
  if (!minMoveId_) return;
  isLoading_ = true;
  sendRequest(minMoveId_);
}

bool PXTrackListViewController::loadMoreTableFooterDataSourceIsLoading(
    PXLoadMoreTableFooterView& /*footer*/) {
  return isLoading_;
}

void PXTrackListViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  if (refreshHeaderView_) refreshHeaderView_->pxRefreshScrollViewDidScroll(scrollView);
  if (loadMoreTableFooterView_) loadMoreTableFooterView_->loadMoreScrollViewDidScroll(scrollView);
}

void PXTrackListViewController::scrollViewDidEndDragging(kit::ScrollView& scrollView,
                                                         bool /*willDecelerate*/) {
  if (refreshHeaderView_) refreshHeaderView_->pxRefreshScrollViewDidEndDragging(scrollView);
  if (loadMoreTableFooterView_)
    loadMoreTableFooterView_->loadMoreScrollViewDidEndDragging(scrollView);
}

int PXTrackListViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  if (!trackInfos_) return 0;
  if (trackInfos_->empty()) return 1;
  return static_cast<int>(trackInfos_->size()) + 1;
}

std::optional<double> PXTrackListViewController::heightForRow(kit::TableView& tableView,
                                                              kit::IndexPath indexPath) {
  if (trackInfos_ && trackInfos_->empty()) return tableView.frame().height;
  if (indexPath.row == 0) return kSpacerHeight;
  return PXTrackItemTableViewCell::kHeight;
}

std::unique_ptr<kit::TableViewCell> PXTrackListViewController::cellForRow(
    kit::TableView& tableView, kit::IndexPath indexPath) {
  if (!trackInfos_ || trackInfos_->empty()) {
    std::unique_ptr<kit::TableViewCell> cell = reusedOr(tableView, kPlaceholderIdentifier);
    if (emptyView_) {
      if (emptyView_->superview() != cell->contentView()) {
        std::unique_ptr<kit::View> moved = emptyView_->removeFromSuperview();
        cell->contentView()->addSubview(std::move(moved));
      }
      emptyView_->setFrame({0, 0, tableView.frame().width, tableView.frame().height});
      emptyView_->setHidden(false);
    }
    return cell;
  }
  if (indexPath.row == 0 || indexPath.row > static_cast<int>(trackInfos_->size()))
    return reusedOr(tableView, kSpacerIdentifier);
  std::unique_ptr<kit::TableViewCell> reused =
      tableView.dequeueReusableCell(PXTrackItemTableViewCell::kIdentifier);
  std::unique_ptr<PXTrackItemTableViewCell> cell(
      dynamic_cast<PXTrackItemTableViewCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXTrackItemTableViewCell>();
  kit::Rect frame = cell->frame();
  frame.width = tableView.frame().width;
  frame.height = PXTrackItemTableViewCell::kHeight;
  cell->setFrame(frame);
  fillTripCell(*cell, *(*trackInfos_)[indexPath.row - 1]);
  cell->setTrackInfo((*trackInfos_)[indexPath.row - 1]);
  cell->layoutSubviews0();
  return cell;
}

void PXTrackListViewController::fillTripCell(PXTrackItemTableViewCell& cell, PXTrackInfo& track) {
  PXMoveInfo& move = track.move_info;
  if (!move.curr_pos) move.curr_pos = move.from_pos;
  const char* status = nullptr;
  if (move.isAlarm()) {
    status = "track_status_alarm";
  } else if (move.status == -3) {
    status = "track_status_delay";
  } else if (move.status == -100) {
    status = "track_status_timeout";
  } else if (move.isOver()) {
    status = "track_status_end";
  }
  cell.moveStatusView()->setHidden(status == nullptr);
  cell.moveStatusView()->setImage(status ? kit::Image::named(status) : kit::Image());
  const std::string placeTime = move.curr_pos ? move.curr_pos->time_hr() : "";
  const std::string placeName = move.curr_pos ? move.curr_pos->loc_name : "";
  if (move.isOver()) {
    cell.countdownLbl()->setText("已到达, 用时" + getTimeHr(move.arrive_time - move.start_time));
    cell.currentPosLbl()->setText(placeTime + " 在" + placeName + "退出");
  } else {
    cell.currentPosLbl()->setText(placeTime + " 正在" + placeName);
    const int64_t now = kit::Time::now().wholeSecondsSince1970();
    if (now < move.arrive_time) {
      cell.countdownLbl()->setText("预计" + getTimeHr(move.arrive_time - now) + "后到达");
    } else {
      cell.countdownLbl()->setText("预计" + move.arrive_time_hr() + "到达，已超时");
    }
  }
  const PXUser user = move.target_user.value_or(PXUser());
  PXTextCircleView& name = *cell.nameView();
  name.setText(user.short_user_name());
  name.setTextColor(kit::Color::white());
  name.setCircleColor(kit::Color::fromARGB(user.is_man() ? 0xFF3E82F8 : 0xFF7E53C5));
  name.setBackgroundColor(kit::Color::clear());
  cell.fullNameView()->setText("by " + user.user_name);
  cell.timeLbl()->setText(move.start_time_hr());
  cell.startLocNameLbl()->setText(move.from_pos ? move.from_pos->loc_name : "");
  cell.endLocNameLbl()->setText(move.to_pos ? move.to_pos->loc_name : "");
}

std::string PXTrackListViewController::getTimeHr(int64_t seconds) {
  if (seconds <= 3600) return std::to_string(seconds / 60) + "分钟";
  return std::to_string(seconds / 3600) + "小时" + std::to_string(seconds % 3600 / 60) + "分钟";
}

void PXTrackListViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
  if (!trackInfos_ || indexPath.row < 1 || indexPath.row > static_cast<int>(trackInfos_->size()))
    return;
  const PXMoveInfo& move = (*trackInfos_)[indexPath.row - 1]->move_info;
  auto track = kit::ViewController::create<PXTrackViewController>();
  track->setMoveId(move.move_id);
  auto held = std::make_shared<PXTrackInfo>();
  held->move_info = move;
  track->setTrackInfo(std::move(held), /*withPoints=*/false);
  track->setTitle("轨迹详情");
  if (kit::NavigationController* navigation = navigationController())
    navigation->pushViewController(std::move(track), true);
}

void PXTrackListViewController::addFriend() {
  std::unique_ptr<kit::ViewController> invite = PXViewControllerScreen::controllerOf(
      PXScreenRegistry::sharedInstance().create(kInviteScreen));
  if (kit::NavigationController* navigation = navigationController(); navigation && invite)
    navigation->pushViewController(std::move(invite), true);
}
