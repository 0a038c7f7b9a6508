#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/PXCluesItemList.h"
#include "core/model/PXCriminalItem.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXRequestDelegate.h"
#include "kit/gui/Button.h"
#include "kit/gui/ScrollView.h"
#include "kit/gui/TableView.h"
#include "reports/PXReportMyClueTableViewCell.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/views/PXImageScrollView.h"

// "<name>的线索": the clues given on one wanted person, under a header that
// names the person and opens the person's detail. A tap on a clue's picture
// opens a full-screen viewer over the navigation bar that grows the picture
// out of its square, pages through the clue's pictures and shrinks back when
// tapped. A clue just given on the same person reloads the list. Main thread only.
class PXReportCluesDetailViewController : public PXBaseViewController,
                                          public PXRequestDelegate,
                                          public kit::TableViewDataSource,
                                          public kit::TableViewDelegate,
                                          public PXReportMyClueCellDelegate,
                                          public PXImgScrollViewDelegate {
 public:
  static constexpr double kTableTop = 113;
  static constexpr double kOpenDelay = 0.1;
  static constexpr double kOpenDuration = 0.4;
  static constexpr double kCloseDuration = 0.5;

  explicit PXReportCluesDetailViewController(std::shared_ptr<PXCriminalItem> criminalItem);
  ~PXReportCluesDetailViewController() override;

  // "通缉任务：" or "通缉<level>人物：", then the name.
  static std::string headerTitle(const PXCriminalItem& item);
  // "warrant/<id>/grouped" with the id as one encoded path segment.
  static std::string cluesPath(const std::string& itemId);

  void registerNotifications() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void getInfo();
  void headeButtonClicked();

  // PXRequestDelegate:
  void requestOnSuccess(PXGenericRequest& request, const PXResult& result) override;
  void requestOnError(PXGenericRequest& request, int err_no, const std::string& msg) override;
  // kit::TableViewDataSource:
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // PXReportMyClueCellDelegate: opens the viewer on the tapped picture.
  void myClueCell(PXReportMyClueTableViewCell& cell, PXTapImageView& currentView,
                  const std::vector<PXTapImageView*>& imageArray) override;
  // PXImgScrollViewDelegate: closes the viewer.
  void tapImageViewTappedWithObject(PXImageScrollView& viewer) override;

  const PXCriminalItem& criminalItem() const { return *criminalItem_; }
  const std::optional<PXCluesItemList>& dataModel() const { return dataModel_; }
  kit::TableView* tableView() const { return tableView_; }
  kit::Button* headerButton() const { return headerButton_; }
  kit::Label* headerTitleLabel() const { return headerTitleLabel_; }
  kit::View* scrollPanel() const { return scrollPanel_; }
  kit::View* markView() const { return markView_; }
  kit::ScrollView* imageScrollView() const { return imageScrollView_; }
  int64_t currentIndex() const { return currentIndex_; }
  // The viewer's pages, in picture order.
  const std::vector<PXImageScrollView*>& pages() const { return pages_; }

 private:
  void buildViewer();
  void createHeaderView();
  void addSubImgView(const std::vector<PXTapImageView*>& imageArray);
  void setOriginFrame(PXImageScrollView* page);
  void submitClueSuccess(const kit::Notification& notification);

  std::shared_ptr<PXCriminalItem> criminalItem_;
  std::optional<PXCluesItemList> dataModel_;
  std::unique_ptr<PXGenericRequest> request_;
  kit::TableView* tableView_ = nullptr;
  kit::Button* headerButton_ = nullptr;
  kit::Label* headerTitleLabel_ = nullptr;
  kit::View* scrollPanel_ = nullptr;
  // The panel while it is out of the navigation controller's view.
  std::unique_ptr<kit::View> keptScrollPanel_;
  kit::View* markView_ = nullptr;
  kit::ScrollView* imageScrollView_ = nullptr;
  std::vector<PXImageScrollView*> pages_;
  int64_t currentIndex_ = 0;
  kit::WeakPtrFactory<PXReportCluesDetailViewController> weakFactory_{this};  // Last member.
};
