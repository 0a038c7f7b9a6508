#pragma once

#include "kit/gui/TableView.h"

namespace kit {
class Button;
class ImageView;
class Label;
}  // namespace kit
class PXHomeMenuNaviViewDelegate;

// The side menu's view: the user's row, three large rows (home, circle,
// message box) and an about button at the bottom. Cells are made anew on
// every request. The delegate is a plain pointer: the page owns this view.
// Main thread only.
class PXHomeMenuNaviView : public kit::View, public kit::TableViewDataSource, public kit::TableViewDelegate {
 public:
  explicit PXHomeMenuNaviView(const kit::Rect& frame);
  ~PXHomeMenuNaviView() override;

  // Rebuilds the user's row and the message row, and shows the chosen row again.
  void viewWillAppear(bool animated);
  void reloadData();
  void aboutButtonClicked();

  int numberOfRows(kit::TableView& tableView, int section) override;
  std::unique_ptr<kit::TableViewCell> cellForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  std::optional<double> heightForRow(kit::TableView& tableView, kit::IndexPath indexPath) override;
  void didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) override;

  kit::TableView* tableView() const { return tableView_; }
  kit::Button* aboutButton() const { return aboutButton_; }
  kit::ImageView* aboutImageView() const { return aboutImageView_; }
  kit::Label* aboutLabel() const { return aboutLabel_; }
  kit::IndexPath selectIndexPath() const { return selectIndexPath_; }

  PXHomeMenuNaviViewDelegate* delegate = nullptr;

 private:
  void showAboutChosen(bool chosen);

  kit::TableView* tableView_ = nullptr;
  kit::Button* aboutButton_ = nullptr;
  kit::ImageView* aboutImageView_ = nullptr;
  kit::Label* aboutLabel_ = nullptr;
  kit::IndexPath selectIndexPath_{0, 1};
};
