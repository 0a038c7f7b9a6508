#include "ui/base/PXNavigationBarView.h"

std::unique_ptr<PXNavigationBarView> PXNavigationBarView::create(Side side, std::unique_ptr<kit::View> view) {
  if (!view) return nullptr;
  return std::make_unique<PXNavigationBarView>(side, std::move(view));
}

PXNavigationBarView::PXNavigationBarView(Side side, std::unique_ptr<kit::View> view) {
  setBackgroundColor(kit::Color::clear());
  const kit::Rect b = view->bounds();
  PXLayOutBarWrapper(*this, *view, side, b.width <= 0 || b.height <= 0);
  inner_ = addSubview(std::move(view));
}

PXNavigationBarView::~PXNavigationBarView() = default;
