#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/location/PXUserBaiduLocInfo.h"
#include "kit/base/NotificationCenter.h"
#include "kit/base/WeakPtr.h"
#include "kit/gui/TableView.h"
#include "kit/gui/TextField.h"
#include "kit/gui/ViewController.h"
#include "kit/services/MapPoiSearch.h"

// Receives the destination chosen in the destination search.
class PXEndSearchDelegate {
 public:
  virtual void pickLocation(const PXUserBaiduLocInfo& place) = 0;

 protected:
  ~PXEndSearchDelegate() = default;
};

// The full-screen search for a trip's destination, presented modally. With an
// empty field it lists the newest 10 destinations chosen before and a row that
// clears them; while the user types it lists up to 10 places the map's keyword
// search finds in the user's city. A chosen row closes the screen and, once
// the dismissal has finished, reaches the delegate. Main thread only.
class PXEndSearchViewController : public kit::ViewController,
                                  public kit::TableViewDataSource,
                                  public kit::TableViewDelegate,
                                  public kit::MapPoiSearchDelegate {
 public:
  static constexpr char kPlaceholder[] = "现在您要去哪儿";
  static constexpr char kClearText[] = "清除历史";
  static constexpr char kHistoryTitle[] = "搜索历史";
  static constexpr char kLoadingText[] = "  加载中  ";
  static constexpr int kHistoryMode = 1;
  static constexpr int kSearchMode = 2;
  static constexpr int kRows = 10;
  static constexpr int kNotStartedCode = 5;  // the answer of a search that did not start
  static constexpr double kTopHeight = 80;
  static constexpr double kKeyboardRoom = 216 + 36;

  PXEndSearchViewController();
  ~PXEndSearchViewController() override;

  kit::WeakPtr<PXEndSearchDelegate> delegate;
  std::string text;  // the text the search starts with

  kit::TextField* searchTextField() const { return searchTextField_; }
  kit::TableView* tipContentView() const { return tipContentView_; }
  kit::View* noneHistoryView() const { return noneHistoryView_; }
  kit::View* backButton() const { return backButton_; }
  const std::vector<PXUserBaiduLocInfo>& tipLocInfos() const { return tipLocInfos_; }
  int tip_mode() const { return tipMode_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void goBack();
  // An empty keyword empties the list; a city of none searches the stored city.
  void doSearch(const std::string& keyword, std::optional<std::string> city = std::nullopt);
  void showHistoryLocInfos();
  void clearHistory();
  void onSearchTextChange();

  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForHeader(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::View> viewForHeader(kit::TableView& tableView, int section) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::MapPoiSearchDelegate:
  void onGetPoiResult(kit::MapPoiSearch& searcher, const kit::MapPoiResult& result, int errorCode) override;

 private:
  void reload();
  void didGetResult(const std::vector<kit::MapPoiInfo>* places, int errorCode);
  // A place search that answers this screen while it is on screen.
  std::unique_ptr<kit::MapPoiSearch> newPoiSearch();
  // Forgets the search in flight, if any, and ends its loading.
  void dropSearchInFlight();

  kit::TextField* searchTextField_ = nullptr;
  kit::TableView* tipContentView_ = nullptr;
  kit::View* noneHistoryView_ = nullptr;
  kit::View* backButton_ = nullptr;
  std::vector<PXUserBaiduLocInfo> tipLocInfos_;
  int tipMode_ = kHistoryMode;
  std::string lastSearchWord_;
  // The latest search; only its answer fills the list.
  std::unique_ptr<kit::MapPoiSearch> poiSearch_;
  bool searching_ = false;      // its answer has not come yet
  bool hearsSearches_ = true;   // on screen: searches answer this screen
  bool decorated_ = false;
  kit::ObserverToken textChangeObservation_;
  kit::WeakPtrFactory<PXEndSearchViewController> weakFactory_{this};  // Last member.
};
