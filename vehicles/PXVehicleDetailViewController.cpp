#include "vehicles/PXVehicleDetailViewController.h"

#include <utility>

#include "core/PXNotification.h"
#include "core/kit/PXColor.h"
#include "core/move/PXMoveContext.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/AppContext.h"
#include "kit/base/NotificationCenter.h"
#include "ui/alerts/PXFastServiceAlertView.h"
#include "vehicles/PXVehicleDetailNoDataCell.h"
#include "vehicles/PXVehicleDetailTableViewCell.h"

PXVehicleDetailViewController::PXVehicleDetailViewController(std::optional<PXViolationListItem> item)
    : item_(std::move(item)) {}

PXVehicleDetailViewController::~PXVehicleDetailViewController() { stopWork(); }

void PXVehicleDetailViewController::registerNotifications() {
  observe(kit::ApplicationNotification::kDidBecomeActive,
          [this](const kit::Notification&) { applicationBecomeActive(); });
}

const std::string& PXVehicleDetailViewController::vioId() const {
  static const std::string kNone;
  return item_ ? item_->vio_id : kNone;
}

void PXVehicleDetailViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(item_ ? item_->hphm : std::string());
  view()->setBackgroundColor(kit::Color::white());
  // After a memory warning the content is back as it was, and the cycle goes on.
  if (tableView_) return;

  const kit::Rect bounds = baseView()->bounds();
  auto table = std::make_unique<kit::TableView>(bounds, kit::TableView::Style::kPlain);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setBackgroundColor(kit::Color::clear());
  table->setAutoresizingMask(kit::kFlexibleHeight);
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = baseView()->addSubview(std::move(table));
  auto header = std::make_unique<PXRefreshTableHeaderView>(kit::Rect{0, -bounds.height, bounds.width, bounds.height});
  header->setBackgroundColor(kit::Color::white());
  header->delegate = weakFactory_.weakPtr();
  refreshHeaderView_ = tableView_->addSubview(std::move(header));

  // What this plate showed last time comes first, before any answer.
  if (item_) {
    std::optional<kit::Dictionary> cached = PXLiteStorage::sharedInstance().getViolatonResultData(item_->hphm);
    if (cached && !cached->empty()) {
      dataModel_ = PXJSONModel::fromValue<PXViolationListItem>(kit::Value(std::move(*cached)));
      isEverRequest_ = true;
    }
  }
  tableView_->reloadData();

  startTimeOutTimer();
  if (page_source_ != 0) {
    requestQuery(false);
  } else {
    refreshHeaderView_->showLoadingView(*tableView_);
    resultWait_.start();
  }
}

void PXVehicleDetailViewController::startTimeOutTimer() {
  // Safe: the timer is a member of this screen.
  timeOutTimer_.start(kit::seconds(kCycleSeconds), [this] { requestTimeOut(); });
}

void PXVehicleDetailViewController::requestQuery(bool refreshing) {
  if (vioId().empty()) {
    if (refreshing && refreshHeaderView_) refreshHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);
    return;
  }
  // A new cycle replaces the requests of the one before; their answers are dropped.
  resultWait_.stop();
  resultRequest_.reset();
  isRefreshing_ = refreshing;
  if (!refreshing) refreshHeaderView_->showLoadingView(*tableView_);
  queryRequest_ = PXGenericRequest::create(
      "violation/record/queryid",
      PXParams{{"pos", PXMoveContext::sharedInstance().recentPositionParameter()},
               {"vio_id", vioId()},
               {"force_update", refreshing ? 1 : 0}},
      weakFactory_.weakPtr(), std::nullopt);
  queryRequest_->doPost();
}

void PXVehicleDetailViewController::requestResult() {
  if (vioId().empty()) return;  // only the watchdog ends such a cycle
  resultRequest_ = PXGenericRequest::create(PXViolationListItem::kResultPath, PXParams{{"vio_id", vioId()}},
                                            weakFactory_.weakPtr(), PXViolationListItem::recordClass());
  resultRequest_->doGet();
}

void PXVehicleDetailViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request == queryRequest_.get()) {
    resultWait_.start();
  } else if (&request == resultRequest_.get()) {
    resultReceived(result.recordAs<PXViolationListItem>());
  }
}

void PXVehicleDetailViewController::requestOnError(PXGenericRequest& request, int err_no, const std::string& /*msg*/) {
  if (&request == resultRequest_.get() && resultWait_.askAgainAfter(err_no)) return;
  if (&request == queryRequest_.get() || &request == resultRequest_.get()) {
    endCycleSilently();
  }
}

void PXVehicleDetailViewController::resultReceived(const PXViolationListItem* answer) {
  isEverRequest_ = true;
  isRquestFinish_ = true;
  if (isRefreshing_) {
    isRefreshing_ = false;
  } else {
    refreshHeaderView_->hideLoadingView(*tableView_);
  }
  kit::NotificationCenter::defaultCenter().post(PXNotification::kVehicleListRefresh);
  // Against what was shown, before it is replaced: one copy of a long list, not several.
  const std::optional<std::string> banner = showToastWhenUpdateData(dataModel_ ? &*dataModel_ : nullptr, answer);
  if (answer) {
    dataModel_ = *answer;
  } else {
    dataModel_.reset();
  }
  tableView_->reloadData();
  refreshHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);

  if (banner) {
    // Safe: the timer is a member of this screen.
    bannerShowTimer_.start(kit::seconds(0.2), [this, text = *banner] { showNoNewInfoTipsView(text); });
  }
  // Cached under the plate the server answers for; an answer without one is not kept.
  if (dataModel_ && !dataModel_->hphm.empty()) {
    kit::Value stored = dataModel_->toDictionary();
    PXLiteStorage::sharedInstance().setViolationResultData(dataModel_->hphm, std::move(stored.mutableDictionary()));
  }
}

void PXVehicleDetailViewController::endLoadingState() {
  if (!refreshHeaderView_) return;
  if (isRefreshing_) {
    isRefreshing_ = false;
    refreshHeaderView_->pxRefreshScrollViewDataSourceDidFinishedLoading(*tableView_);
  } else {
    refreshHeaderView_->hideLoadingView(*tableView_);
  }
}

void PXVehicleDetailViewController::endCycleSilently() {
  endLoadingState();
  isEverRequest_ = true;
  isRquestFinish_ = true;
  tableView_->reloadData();
}

void PXVehicleDetailViewController::requestTimeOut() {
  timeOutTimer_.stop();
  if (isRquestFinish_) return;
  queryRequest_.reset();
  resultRequest_.reset();
  resultWait_.stop();
  endLoadingState();
  PXFastServiceAlertView::show(kTimeOutText);
  isEverRequest_ = true;
  isRquestFinish_ = true;
  tableView_->reloadData();
}

std::optional<std::string> PXVehicleDetailViewController::showToastWhenUpdateData(
    const std::optional<PXViolationListItem>& old, const std::optional<PXViolationListItem>& now) {
  return showToastWhenUpdateData(old ? &*old : nullptr, now ? &*now : nullptr);
}

std::optional<std::string> PXVehicleDetailViewController::showToastWhenUpdateData(const PXViolationListItem* old,
                                                                                  const PXViolationListItem* now) {
  if (!now) return std::nullopt;
  const size_t count = now->records.size();
  const std::vector<PXViolationDetailItem>* before = old ? &old->records : nullptr;
  if (!before) {
    if (count > 0) return std::nullopt;  // a first result: nothing to compare with
    return std::string(kNoNewViolationsText);
  }
  if (count != before->size()) return std::string(kNewViolationsText);
  if (count == 0 || now->records.front().time == before->front().time) return std::string(kNoNewViolationsText);
  return std::string(kNewViolationsText);
}

void PXVehicleDetailViewController::showNoNewInfoTipsView(const std::string& text) {
  const double top = naviImageView()->frame().maxY();
  const double width = view()->bounds().width;
  if (!noNewInfoTipView_) {
    auto label = std::make_unique<kit::Label>(kit::Rect{0, top - kBannerHeight, width, kBannerHeight});
    label->setBackgroundColor(PXColor::colorWithHex(0xCC929292));
    label->setTextColor(kit::Color::white());
    label->setFont(kit::Font::named("STHeitiSC-Light", 15));
    label->setTextAlignment(kit::TextAlign::kCenter);
    label->setName("noNewInfoTipView");
    noNewInfoTipView_ = view()->addSubview(std::move(label));
  }
  // The strip slides out from under the bar.
  view()->bringSubviewToFront(naviImageView());
  noNewInfoTipView_->setText(text);
  bannerHideTimer_.stop();
  noNewInfoTipView_->layer()->removeAllAnimations();
  noNewInfoTipView_->setCenter({width / 2, top - kBannerHeight / 2});
  kit::AnimationOptions easeOut;
  easeOut.curve = kit::AnimationOptions::Curve::kEaseOut;
  kit::View::animate(
      0.5, [this, width, top] { noNewInfoTipView_->setCenter({width / 2, top + kBannerHeight / 2}); },
      [weak = weakFactory_.weakPtr()](bool finished) {
        PXVehicleDetailViewController* self = weak.get();
        if (!self || !finished) return;
        // Safe: the timer is a member of this screen.
        self->bannerHideTimer_.start(kit::seconds(1), [self] { self->hideNoNewInfoTipsView(); });
      },
      easeOut);
}

void PXVehicleDetailViewController::hideNoNewInfoTipsView() {
  if (!noNewInfoTipView_) return;
  const double top = naviImageView()->frame().maxY();
  const double width = view()->bounds().width;
  kit::AnimationOptions easeIn;
  easeIn.curve = kit::AnimationOptions::Curve::kEaseIn;
  kit::View::animate(
      0.5, [this, width, top] { noNewInfoTipView_->setCenter({width / 2, top - kBannerHeight / 2}); }, {}, easeIn);
}

void PXVehicleDetailViewController::handleMemoryWarning() {
  // The banner lives in the view that goes; it is built again when next shown.
  bannerShowTimer_.stop();
  bannerHideTimer_.stop();
  noNewInfoTipView_ = nullptr;
}

void PXVehicleDetailViewController::applicationBecomeActive() {
  if (tableView_ && tableView_->contentOffset().y != 0) tableView_->setContentOffset({0, 0});
}

void PXVehicleDetailViewController::stopWork() {
  resultWait_.stop();
  timeOutTimer_.stop();
  bannerShowTimer_.stop();
  bannerHideTimer_.stop();
  queryRequest_.reset();
  resultRequest_.reset();
}

void PXVehicleDetailViewController::backBarButtonItemPressed(kit::Control& sender) {
  stopWork();
  PXBaseViewController::backBarButtonItemPressed(sender);
}

bool PXVehicleDetailViewController::isAsking() const {
  for (const auto* request : {&queryRequest_, &resultRequest_}) {
    if (*request && !(*request)->isFinished()) return true;
  }
  return false;
}

void PXVehicleDetailViewController::pxRefreshTableHeaderDidTriggerRefresh(PXRefreshTableHeaderView& /*header*/) {
  isRquestFinish_ = false;
  startTimeOutTimer();
  requestQuery(true);
}

bool PXVehicleDetailViewController::pxRefreshTableHeaderDataSourceIsLoading(PXRefreshTableHeaderView& /*header*/) {
  return isRefreshing_;
}

int PXVehicleDetailViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) {
  if (dataModel_ && !dataModel_->records.empty()) return static_cast<int>(dataModel_->records.size());
  return isEverRequest_ ? 1 : 0;
}

std::unique_ptr<kit::TableViewCell> PXVehicleDetailViewController::cellForRow(kit::TableView& tableView,
                                                                             kit::IndexPath indexPath) {
  if (!dataModel_ || dataModel_->records.empty()) {
    std::unique_ptr<kit::TableViewCell> cell = tableView.dequeueReusableCell(PXVehicleDetailNoDataCell::kIdentifier);
    return cell ? std::move(cell) : std::make_unique<PXVehicleDetailNoDataCell>();
  }
  std::unique_ptr<kit::TableViewCell> reused =
      tableView.dequeueReusableCell(PXVehicleDetailTableViewCell::kIdentifier);
  std::unique_ptr<PXVehicleDetailTableViewCell> cell(dynamic_cast<PXVehicleDetailTableViewCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXVehicleDetailTableViewCell>();
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < dataModel_->records.size()) {
    cell->setData(dataModel_->records[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

std::optional<double> PXVehicleDetailViewController::heightForRow(kit::TableView& /*tableView*/,
                                                                  kit::IndexPath indexPath) {
  if (!dataModel_ || dataModel_->records.empty()) return baseView()->frame().height;
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= dataModel_->records.size()) return 0.0;
  return rowHeights_.rowHeightForItem(dataModel_->records[static_cast<size_t>(indexPath.row)],
                                     baseView()->frame().width);
}

void PXVehicleDetailViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, true);
}

void PXVehicleDetailViewController::scrollViewDidScroll(kit::ScrollView& scrollView) {
  if (refreshHeaderView_) refreshHeaderView_->pxRefreshScrollViewDidScroll(scrollView);
}

void PXVehicleDetailViewController::scrollViewDidEndDragging(kit::ScrollView& scrollView, bool /*willDecelerate*/) {
  if (refreshHeaderView_) refreshHeaderView_->pxRefreshScrollViewDidEndDragging(scrollView);
}
