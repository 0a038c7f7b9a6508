#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/base/WeakPtr.h"
#include "kit/gui/TableView.h"
#include "reports/PXReportFilterDelegate.h"
#include "ui/base/PXBaseViewController.h"

// What the wanted-list filter pickers share: the title of their filter, the
// close item, a table of texts with the current choice marked, and a tap that
// tells the delegate and closes the picker. The pickers are presented in
// their own navigation stack and dismiss themselves. Main thread only.
class PXReportFilterListViewController : public PXBaseViewController,
                                         public kit::TableViewDataSource,
                                         public kit::TableViewDelegate {
 public:
  struct Section {
    std::string letter;
    std::vector<std::string> rows;
  };

  // "通缉地", "户口地", "通缉级别", "奖金配额" for the types 0 to 3.
  static std::string titleFor(unsigned type);

  ~PXReportFilterListViewController() override;

  void setDelegate(kit::WeakPtr<PXReportFilterDelegate> delegate) { delegate_ = std::move(delegate); }
  unsigned type() const { return type_; }
  const std::string& selectString() const { return selectString_; }
  const std::vector<Section>& sections() const { return sections_; }
  kit::TableView* tableView() const { return tableView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The close item: closes without a choice.
  void leftBarButtonItemPressed(kit::Control& sender) override;

  // kit::TableViewDataSource:
  int numberOfSections(kit::TableView& tableView) override;
  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  // kit::TableViewDelegate:
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

 protected:
  PXReportFilterListViewController(std::string selectString, unsigned type);
  // A text of the table, or null outside it.
  const std::string* rowText(kit::IndexPath indexPath) const;

  std::vector<Section> sections_;
  // The last row of a section goes without its bottom line.
  bool hidesLastLine_ = false;

 private:
  std::string selectString_;
  unsigned type_;
  kit::WeakPtr<PXReportFilterDelegate> delegate_;
  kit::TableView* tableView_ = nullptr;
};
