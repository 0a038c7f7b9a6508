#include "ui/sidemenu/PXSideMenuController.h"

PXSideMenuController::PXSideMenuController(std::unique_ptr<kit::ViewController> menu) {
  menu_ = addChildViewController(std::move(menu));
}

PXSideMenuController::~PXSideMenuController() {
  // The content belongs to someone else: hand its view back.
  if (content_) content_->detachView();
}

void PXSideMenuController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  menu_->attachView(view(), 0);
  menu_->view()->setFrame(view()->bounds());
  menu_->view()->setAutoresizingMask(kit::kFlexibleWidth | kit::kFlexibleHeight);
  placeContent(false);
}

void PXSideMenuController::setContentViewController(kit::ViewController* content, bool animated) {
  if (content_ != content) {
    if (content_) content_->detachView();
    content_ = content;
  }
  menuVisible_ = false;
  if (isViewLoaded()) placeContent(animated);
}

void PXSideMenuController::setMenuVisible(bool visible, bool animated) {
  menuVisible_ = visible;
  if (isViewLoaded()) placeContent(animated);
}

void PXSideMenuController::placeContent(bool animated) {
  if (!content_) return;
  content_->attachView(view(), view()->subviews().size());
  kit::View* v = content_->view();
  const kit::Rect b = view()->bounds();
  const kit::Rect target{menuVisible_ ? kRevealWidth : 0, 0, b.width, b.height};
  if (!animated) {
    v->setFrame(target);
    return;
  }
  kit::View::animate(0.3, [v, target] { v->setFrame(target); });
}
