#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/TableView.h"
#include "kit/gui/TextField.h"
#include "kit/services/MapGeoCodeSearch.h"
#include "kit/services/MapPoiSearch.h"
#include "movecar/PXSelectAddressDelegate.h"
#include "ui/base/PXBaseViewController.h"

// The address picker "发现位置" of the move-car form: the places around the
// user's last device fix (found once, when the view loads, by reverse
// geocoding) and the places found by a keyword search in the stored city,
// one search per change of the search field. A tap hands the place to the
// delegate and closes the picker (dismissing it when presented, else
// popping). Only the answer to the newest keyword search is shown; a nearby
// answer replaces the list only while the field is empty. Main thread only.
class PXSelectAddressViewController : public PXBaseViewController,
                                      public kit::TableViewDataSource,
                                      public kit::TableViewDelegate,
                                      public kit::MapGeoCodeSearchDelegate,
                                      public kit::MapPoiSearchDelegate {
 public:
  static constexpr char kTitle[] = "发现位置";
  static constexpr char kPlaceholder[] = "搜索位置";
  static constexpr char kLocationOffText[] =
      "您未开启定位服务，无法获取当前位置。请在系统设置中开启定位服务后重试。\n(设置>隐私>定位服务>Tollan>始终)";
  static constexpr char kNoPositionText[] = "获取位置失败，请稍后重试";
  static constexpr char kAlertButton[] = "确定";
  // Counted as the answer of a search that did not start.
  static constexpr int kNotStartedCode = 5;
  static constexpr int kPageCapacity = 10;

  PXSelectAddressViewController();
  ~PXSelectAddressViewController() override;

  kit::WeakPtr<PXSelectAddressDelegate> delegate;
  bool isFromDismiss() const { return isFromDismiss_; }
  void setIsFromDismiss(bool presented) { isFromDismiss_ = presented; }

  kit::TableView* tableView() const { return tableView_; }
  kit::TextField* searchTextField() const { return searchTextField_; }
  const std::vector<PXUserBaiduLocInfo>& nearbyResultArray() const { return nearbyResultArray_; }
  const std::vector<PXUserBaiduLocInfo>& searchResultArray() const { return searchResultArray_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void leftBarButtonItemPressed(kit::Control& sender) override;

  void doSearchNearby();
  // city: none uses the stored city (which may be none as well).
  void doSearch(const std::string& keyword, std::optional<std::string> city = std::nullopt);

  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::MapGeoCodeSearchDelegate:
  void onGetReverseGeoCodeResult(kit::MapGeoCodeSearch& searcher, const kit::MapReverseGeoCodeResult& result,
                                 int errorCode) override;
  // kit::MapPoiSearchDelegate:
  void onGetPoiResult(kit::MapPoiSearch& searcher, const kit::MapPoiResult& result, int errorCode) override;

 private:
  void buildSearchBox();
  void buildTable();
  void textDidChange();
  void didGetNearby(const std::vector<kit::MapPoiInfo>* places, int errorCode);
  void didGetKeywordResult(const std::vector<kit::MapPoiInfo>* places, int errorCode);
  void close();

  bool isFromDismiss_ = false;
  kit::TableView* tableView_ = nullptr;
  kit::TextField* searchTextField_ = nullptr;
  std::vector<PXUserBaiduLocInfo> nearbyResultArray_;
  std::vector<PXUserBaiduLocInfo> searchResultArray_;
  std::unique_ptr<kit::MapGeoCodeSearch> geoSearch_;
  // One per keyword search: a newer search replaces (and so silences) the older one.
  std::unique_ptr<kit::MapPoiSearch> searchPoint_;
  bool nearbyPending_ = false;
  bool onScreen_ = false;  // the keyword search answers to the picker only then
  kit::ObserverToken textChangeObservation_;
  kit::WeakPtrFactory<PXSelectAddressViewController> weakFactory_{this};  // Last member.
};
