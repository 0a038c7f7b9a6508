#include "vehicles/PXDriveLicenseHistoryViewController.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/kit/KFExtension.h"
#include "core/kit/PXColor.h"
#include "core/net/PXRequestKeeper.h"
#include "core/storage/PXLiteStorage.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/views/PXDonutChart.h"
#include "vehicles/PXDriveLicenseHistoryCell.h"
#include "vehicles/PXDriveLicenseSearchViewController.h"
#include "vehicles/PXDriveSearchResultViewController.h"

PXDriveLicenseHistoryViewController::PXDriveLicenseHistoryViewController(PXDriveLicenseQueryList historyList)
    : historyList_(std::move(historyList)) {
  if (!historyList_) historyList_ = std::make_shared<std::vector<kit::Value>>();
}

PXDriveLicenseHistoryViewController::~PXDriveLicenseHistoryViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
  // A deletion the user asked for still reaches the server.
  PXRequestKeeper::keep(std::move(deleteRequest_));
}

void PXDriveLicenseHistoryViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  view()->setBackgroundColor(PXColor::colorWithHex(0xFFFAFAFA));
  if (tableView_) return;
  auto table = std::make_unique<kit::TableView>(baseView()->bounds(), kit::TableView::Style::kPlain);
  table->setBackgroundColor(kit::Color::clear());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setDataSource(this);
  table->setTableDelegate(this);
  auto header = std::make_unique<kit::View>(kit::Rect{0, 0, kit::Screen::main().bounds().width, 15});
  header->setBackgroundColor(PXColor::colorWithHex(0xFFFAFAFA));
  table->setTableHeaderView(std::move(header));
  tableView_ = baseView()->addSubview(std::move(table));
}

void PXDriveLicenseHistoryViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  if (tableView_) tableView_->reloadData();
  if (historyList_->empty()) {
    kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
      if (PXDriveLicenseHistoryViewController* self = weak.get()) self->embedSearchIfEmpty();
    });
    return;
  }
  listRequest_ = PXGenericRequest::create(
      kListPath, PXParams{{"uid", PXLiteStorage::sharedInstance().user_id().value_or("")}},
      weakFactory_.weakPtr(), std::nullopt);
  listRequest_->doGet();
}

std::pair<int, int> PXDriveLicenseHistoryViewController::chartScores(const kit::Value& query) {
  const int left = std::clamp(intValueForKey(query, "left_score", 0), 0, kFullScore);
  return {left, kFullScore - left};
}

int PXDriveLicenseHistoryViewController::numberOfSections(kit::TableView& /*tableView*/) {
  return static_cast<int>(historyList_->size());
}

int PXDriveLicenseHistoryViewController::numberOfRows(kit::TableView& /*tableView*/, int /*section*/) { return 1; }

std::unique_ptr<kit::TableViewCell> PXDriveLicenseHistoryViewController::cellForRow(kit::TableView& /*tableView*/,
                                                                                    kit::IndexPath indexPath) {
  auto cell = std::make_unique<PXDriveLicenseHistoryCell>();
  const kit::Value& query = (*historyList_)[static_cast<size_t>(indexPath.section)];
  cell->titleLabel()->setText(stringValueForKey(query, "name", "") + "的驾照");
  cell->scoreLabel()->setText(stringValueForKey(query, "left_score", ""));
  cell->timeLabel()->setText("上次查询时间" + stringValueForKey(query, "update_time", ""));
  const auto [left, lost] = chartScores(query);
  cell->chartImageView()->setImage(PXDonutChart::image(
      8, {{static_cast<double>(left), PXColor::colorWithHex(0xFF43C68D)},
          {static_cast<double>(lost), PXColor::colorWithHex(0xFFFF5858)}},
      cell->chartImageView()->bounds().size(), kit::Screen::main().scale()));
  return cell;
}

std::optional<double> PXDriveLicenseHistoryViewController::heightForRow(kit::TableView& /*tableView*/,
                                                                        kit::IndexPath /*indexPath*/) {
  return PXDriveLicenseHistoryCell::kHeight;
}

std::optional<double> PXDriveLicenseHistoryViewController::heightForFooter(kit::TableView& /*tableView*/,
                                                                          int /*section*/) {
  return 15;
}

std::unique_ptr<kit::View> PXDriveLicenseHistoryViewController::viewForFooter(kit::TableView& /*tableView*/,
                                                                             int /*section*/) {
  auto gap = std::make_unique<kit::View>(kit::Rect{0, 0, kit::Screen::main().bounds().width, 15});
  gap->setBackgroundColor(kit::Color::clear());
  return gap;
}

bool PXDriveLicenseHistoryViewController::canEditRow(kit::TableView& /*tableView*/, kit::IndexPath /*indexPath*/) {
  return true;
}

void PXDriveLicenseHistoryViewController::commitEditingStyle(kit::TableView& /*tableView*/,
                                                             kit::TableViewCellEditingStyle style,
                                                             kit::IndexPath indexPath) {
  if (style != kit::TableViewCellEditingStyle::kDelete) return;
  const auto row = static_cast<size_t>(indexPath.section);
  if (row >= historyList_->size()) return;
  qid_ = PXDriveLicenseQueryID((*historyList_)[row]);
  // A list asked for before the deletion would bring the deleted query back
  // (and refill the list under the form the last deletion embeds): dropped.
  listRequest_.reset();
  clearProgressHud();
  showProgressHud(std::string("删除中"));
  deleteRequest_ = PXDriveSearchResultViewController::deleteRequest(qid_, historyList_, weakFactory_.weakPtr());
  deleteRequest_->doGet();
}

void PXDriveLicenseHistoryViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  const auto row = static_cast<size_t>(indexPath.section);
  if (row >= historyList_->size()) return;
  qid_ = PXDriveLicenseQueryID((*historyList_)[row]);
  clearProgressHud();
  showProgressHud(std::string(kDefaultProgressText));
  resultWait_.stop();
  resultRequest_.reset();
  queryRequest_ =
      PXGenericRequest::create("user/driver/license", PXParams{{"qid", qid_}}, weakFactory_.weakPtr(), std::nullopt);
  queryRequest_->doPost();
}

void PXDriveLicenseHistoryViewController::requestLicenseResultInfo() {
  resultRequest_ = PXGenericRequest::create(PXDriveLicenseSearchViewController::kResultPath, PXParams{{"sid", licenseInfoSid_}},
                                            weakFactory_.weakPtr(), PXDriveLicenseInfo::recordClass());
  resultRequest_->doGet();
}

void PXDriveLicenseHistoryViewController::requestOnSuccess(PXGenericRequest& request, const PXResult& result) {
  if (&request == listRequest_.get()) {
    if (!result.value().isDictionary()) return;
    const kit::Value& lics = result.value()["lics"];
    historyList_->clear();
    if (lics.isArray()) historyList_->assign(lics.asArray().begin(), lics.asArray().end());
    if (tableView_) tableView_->reloadData();
  } else if (&request == queryRequest_.get()) {
    licenseInfoSid_ = stringValueForKey(result.value(), "sid", "");
    if (licenseInfoSid_.empty()) return hideProgressHud(0);
    resultWait_.start();
  } else if (&request == resultRequest_.get()) {
    hideProgressHud(-0.2);
    const auto* answer = result.recordAs<PXDriveLicenseInfo>();
    kit::NavigationController* navigation = navigationController();
    if (!answer || !navigation) return;
    auto page = kit::ViewController::create<PXDriveSearchResultViewController>(*answer);
    page->setShowRightButton(true);
    page->setQid(qid_);
    page->setHistoryList(historyList_);
    navigation->pushViewController(std::move(page), /*animated=*/true);
  } else if (&request == deleteRequest_.get()) {
    hideProgressHud(0);
    // The query leaves the list in the request's own block, after this.
    kit::MainQueue::post([weak = weakFactory_.weakPtr()] {
      PXDriveLicenseHistoryViewController* self = weak.get();
      if (!self) return;
      if (self->tableView_) self->tableView_->reloadData();
      self->embedSearchIfEmpty();
    });
  }
}

void PXDriveLicenseHistoryViewController::requestOnError(PXGenericRequest& request, int err_no,
                                                         const std::string& /*msg*/) {
  if (&request == resultRequest_.get() && resultWait_.askAgainAfter(err_no)) return;
  hideProgressHud(0);
}

void PXDriveLicenseHistoryViewController::embedSearchIfEmpty() {
  if (!historyList_->empty() || searchController_) return;
  auto search = kit::ViewController::create<PXDriveLicenseSearchViewController>();
  kit::ViewController* added = addChildViewController(std::move(search));
  added->view()->setFrame(view()->bounds());
  added->attachView(view(), view()->subviews().size());
  searchController_ = added;
  // The host's "添加" has nothing to add to any more.
  if (kit::ViewController* parent = parentViewController()) parent->navigationItem().setRightBarButtonItem(nullptr);
}
