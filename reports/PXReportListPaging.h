#pragma once

#include <memory>
#include <vector>

#include "core/model/PXCriminalItem.h"
#include "core/model/PXCriminalItemList.h"
#include "core/net/PXGenericRequest.h"

// The paging rules the wanted-person lists share (the wanted-persons list,
// its keyword search, the user's clues): the rows held, the page last
// received, and the `last_id` a load asks for. A first page and a refresh
// drop the held rows and ask from "0"; a load-more asks for the rows after
// the `sort_id` of the last row held. The screen redraws its table only when
// an answer arrives, so a row on screen may outlive its record: itemAt()
// answers null past the held rows. Main thread only.
//
//   if (!paging_.preparePage(paging, params)) return;  // nothing to ask for
//   ... send; on the answer:
//   PXReportListPaging::Ended ended = paging_.didReceivePage(page);
class PXReportListPaging {
 public:
  using Items = std::vector<std::shared_ptr<PXCriminalItem>>;

  struct Ended {
    bool refresh = false;   // a running refresh ended
    bool loadMore = false;  // a running load-more ended
  };

  // The record class of a page of wanted persons.
  static const PXRecordClass& pageClass();

  const Items& items() const { return items_; }
  // The held row at `index`; null outside the held rows.
  std::shared_ptr<PXCriminalItem> itemAt(int index) const;
  // The page last received; null before the first.
  const std::shared_ptr<PXCriminalItemList>& dataModel() const { return dataModel_; }

  bool isRefreshing() const { return refreshing_; }
  void setRefreshing(bool refreshing) { refreshing_ = refreshing; }
  bool isLoadingMore() const { return loadingMore_; }
  void setLoadingMore(bool loadingMore) { loadingMore_ = loadingMore; }

  // Drops the held rows.
  void clear() { items_.clear(); }

  // Sets `last_id` in `params` for a load, dropping the held rows where the
  // load starts again. `paging` false: a first page ("0"). `paging` true: the
  // page a running refresh ("0"; a refresh decides even during a load-more)
  // or load-more (the last held row's `sort_id`, left out when none is held)
  // asks for. False, with `params` unchanged, when neither runs: nothing is
  // to be sent.
  bool preparePage(bool paging, PXParams& params);

  // A page arrived: it becomes the data model, its rows are appended, and a
  // running refresh and load-more end.
  Ended didReceivePage(std::shared_ptr<PXCriminalItemList> page);

  // A load failed: a running refresh ends (true when one ran). A running
  // load-more stays until the next page arrives, so the footer keeps loading
  // and asks for no further page meanwhile.
  bool didFail();

 private:
  Items items_;
  std::shared_ptr<PXCriminalItemList> dataModel_;
  bool refreshing_ = false;
  bool loadingMore_ = false;
};
