#include "reports/PXReportListPaging.h"

namespace {

constexpr char kFirstPage[] = "0";

}  // namespace

std::shared_ptr<PXCriminalItem> PXReportListPaging::itemAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

bool PXReportListPaging::preparePage(bool paging, PXParams& params) {
  if (!paging || refreshing_) {
    items_.clear();
    params.set("last_id", kFirstPage);
    return true;
  }
  if (!loadingMore_) return false;
  if (!items_.empty()) params.set("last_id", items_.back()->sort_id);
  return true;
}

PXReportListPaging::Ended PXReportListPaging::didReceivePage(
    std::shared_ptr<PXCriminalItemList> page) {
  dataModel_ = std::move(page);
  if (dataModel_)
    items_.insert(items_.end(), dataModel_->item_list.begin(), dataModel_->item_list.end());
  const Ended ended{refreshing_, loadingMore_};
  refreshing_ = false;
  loadingMore_ = false;
  return ended;
}

bool PXReportListPaging::didFail() {
  const bool ended = refreshing_;
  refreshing_ = false;
  return ended;
}

const PXRecordClass& PXReportListPaging::pageClass() {
  static const PXRecordClass clz = PXRecordClass::of<PXCriminalItemList>("PXCriminalItemList");
  return clz;
}
