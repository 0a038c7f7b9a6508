#include "reports/PXReportFilterListViewController.h"

#include "reports/PXReportFilterCell.h"

PXReportFilterListViewController::PXReportFilterListViewController(std::string selectString, unsigned type)
    : selectString_(std::move(selectString)), type_(type) {}

PXReportFilterListViewController::~PXReportFilterListViewController() = default;

std::string PXReportFilterListViewController::titleFor(unsigned type) {
  switch (type) {
    case 0: return "通缉地";
    case 1: return "户口地";
    case 2: return "通缉级别";
    case 3: return "奖金配额";
    default: return "";
  }
}

void PXReportFilterListViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(titleFor(type_), BarLeft::kClose);
  baseView()->setBackgroundColor(kit::Color::white());
  auto table = std::make_unique<kit::TableView>(baseView()->bounds(), kit::TableView::Style::kPlain);
  table->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  table->setBackgroundColor(kit::Color::white());
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setRowHeight(PXReportFilterCell::kHeight);
  table->setSectionIndexColor(kit::Color::fromARGB(0xFFA1A1A1));
  table->setDataSource(this);
  table->setTableDelegate(this);
  table->setName("tableView");
  tableView_ = baseView()->addSubview(std::move(table));
}

void PXReportFilterListViewController::viewWillAppear(bool animated) {
  PXBaseViewController::viewWillAppear(animated);
  setDefaultNavigationBar();
}

void PXReportFilterListViewController::leftBarButtonItemPressed(kit::Control& /*sender*/) {
  dismissViewController(/*animated=*/true);
}

int PXReportFilterListViewController::numberOfSections(kit::TableView& /*tableView*/) {
  return static_cast<int>(sections_.size());
}

int PXReportFilterListViewController::numberOfRows(kit::TableView& /*tableView*/, int section) {
  if (section < 0 || static_cast<size_t>(section) >= sections_.size()) return 0;
  return static_cast<int>(sections_[static_cast<size_t>(section)].rows.size());
}

const std::string* PXReportFilterListViewController::rowText(kit::IndexPath indexPath) const {
  if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= sections_.size()) return nullptr;
  const std::vector<std::string>& rows = sections_[static_cast<size_t>(indexPath.section)].rows;
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size()) return nullptr;
  return &rows[static_cast<size_t>(indexPath.row)];
}

std::unique_ptr<kit::TableViewCell> PXReportFilterListViewController::cellForRow(kit::TableView& tableView,
                                                                                 kit::IndexPath indexPath) {
  std::unique_ptr<kit::TableViewCell> reused = tableView.dequeueReusableCell(PXReportFilterCell::kIdentifier);
  std::unique_ptr<PXReportFilterCell> cell(dynamic_cast<PXReportFilterCell*>(reused.release()));
  if (!cell) cell = std::make_unique<PXReportFilterCell>();
  const bool last = hidesLastLine_ && indexPath.row + 1 == numberOfRows(tableView, indexPath.section);
  cell->setData(rowText(indexPath), selectString_, last);
  return cell;
}

void PXReportFilterListViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  const std::string* text = rowText(indexPath);
  if (text) {
    const std::string chosen = *text;
    if (PXReportFilterDelegate* delegate = delegate_.get()) delegate->didSelectFilterValue(chosen);
  }
  dismissViewController(/*animated=*/true);
}
