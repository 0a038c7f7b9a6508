#include "ui/sidemenu/PXHomeMenuNaviView.h"

#include "kit/gui/Button.h"
#include "kit/gui/ImageLibrary.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Label.h"
#include "kit/gui/Screen.h"
#include "ui/sidemenu/PXHomeMenuNaviContentCell.h"
#include "ui/sidemenu/PXHomeMenuNaviHeaderCell.h"
#include "ui/sidemenu/PXHomeMenuNaviViewDelegate.h"

namespace {

constexpr uint32_t kMenuBackground = 0xFF35393B;
constexpr uint32_t kAboutTextColor = 0xFF8C8B8B;
constexpr uint32_t kAboutLineColor = 0xFF2B2B2B;

}  // namespace

PXHomeMenuNaviView::PXHomeMenuNaviView(const kit::Rect& frame) {
  setFrame(frame);
  const double w = frame.width;
  const double h = frame.height;
  setBackgroundColor(kit::Color::fromARGB(kMenuBackground));

  auto table = std::make_unique<kit::TableView>(kit::Rect{0, 0, w, h - 44}, kit::TableView::Style::kPlain);
  table->setBackgroundColor(kit::Color::clear());
  table->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  table->setShowsVerticalScrollIndicator(false);
  table->setSeparatorStyle(kit::TableViewSeparatorStyle::kNone);
  table->setScrollEnabled(kit::Screen::main().bounds().height <= 480);
  table->setDataSource(this);
  table->setTableDelegate(this);
  tableView_ = addSubview(std::move(table));
  tableView_->reloadData();
  tableView_->selectRow(selectIndexPath_, false, kit::TableViewScrollPosition::kNone);

  auto about = std::make_unique<kit::Button>(kit::Rect{0, h - 44, w, 44});
  about->setBackgroundColor(kit::Color::fromARGB(kMenuBackground));
  about->setAutoresizingMask(kit::kFlexibleTopMargin);
  // Safe: the button belongs to this view.
  about->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control&) { aboutButtonClicked(); });
  aboutButton_ = addSubview(std::move(about));
  auto icon = std::make_unique<kit::ImageView>(kit::ImageLibrary::shared().named("home_menu_icon_setting.png"));
  icon->setFrame({15, 11, 18, 18});
  aboutImageView_ = aboutButton_->addSubview(std::move(icon));
  auto label = std::make_unique<kit::Label>(kit::Rect{42, 13, 150, 14});
  label->setBackgroundColor(kit::Color::clear());
  label->setTextColor(kit::Color::fromARGB(kAboutTextColor));
  label->setFont(kit::Font::named("STHeitiSC-Light", 14));
  label->setText("关于我们");
  aboutLabel_ = aboutButton_->addSubview(std::move(label));
  auto line = std::make_unique<kit::View>(kit::Rect{0, 0, w, 1 / kit::Screen::main().scale()});
  line->setUserInteractionEnabled(false);  // a touch on the line is the button's
  line->setBackgroundColor(kit::Color::fromARGB(kAboutLineColor));
  aboutButton_->addSubview(std::move(line));
}

PXHomeMenuNaviView::~PXHomeMenuNaviView() = default;

void PXHomeMenuNaviView::viewWillAppear(bool /*animated*/) {
  tableView_->reloadRows({{0, 0}, {0, 3}});
  tableView_->selectRow(selectIndexPath_, false, kit::TableViewScrollPosition::kNone);
}

void PXHomeMenuNaviView::reloadData() { tableView_->reloadData(); }

int PXHomeMenuNaviView::numberOfRows(kit::TableView&, int) { return 4; }

std::optional<double> PXHomeMenuNaviView::heightForRow(kit::TableView&, kit::IndexPath indexPath) {
  return indexPath.row == 0 ? 150 : 110;
}

std::unique_ptr<kit::TableViewCell> PXHomeMenuNaviView::cellForRow(kit::TableView&, kit::IndexPath indexPath) {
  if (indexPath.row == 0) {
    auto header = std::make_unique<PXHomeMenuNaviHeaderCell>();
    header->setData();
    return header;
  }
  return std::make_unique<PXHomeMenuNaviContentCell>(kit::Rect{0, 0, bounds().width, 108}, indexPath.row);
}

void PXHomeMenuNaviView::showAboutChosen(bool chosen) {
  aboutImageView_->setImage(kit::ImageLibrary::shared().named(chosen ? "home_menu_icon_setting_pressed.png"
                                                                     : "home_menu_icon_setting.png"));
  aboutLabel_->setTextColor(chosen ? kit::Color::white() : kit::Color::fromARGB(kAboutTextColor));
}

void PXHomeMenuNaviView::didSelectRow(kit::TableView&, kit::IndexPath indexPath) {
  showAboutChosen(false);
  // The user's row is no section: the chosen row stays.
  if (indexPath.row != 0) selectIndexPath_ = indexPath;
  tableView_->selectRow(selectIndexPath_, false, kit::TableViewScrollPosition::kNone);
  if (delegate) delegate->didSelectTableViewCell(*this, indexPath);
}

void PXHomeMenuNaviView::aboutButtonClicked() {
  showAboutChosen(true);
  selectIndexPath_ = {0, 0};
  tableView_->selectRow(selectIndexPath_, false, kit::TableViewScrollPosition::kNone);
  if (delegate) delegate->didSelectTableViewCell(*this, {0, 4});
}
