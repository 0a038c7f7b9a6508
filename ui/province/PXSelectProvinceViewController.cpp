#include "ui/province/PXSelectProvinceViewController.h"

#include <memory>

#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"
#include "ui/province/PXPlateProvinceList.h"
#include "ui/province/PXSelectProvinceButton.h"

PXSelectProvinceViewController::PXSelectProvinceViewController() = default;
PXSelectProvinceViewController::~PXSelectProvinceViewController() = default;

void PXSelectProvinceViewController::viewDidLoad() {
  PXBaseViewController::viewDidLoad();
  setUpNavigationBar(kTitle, isFromDissMiss_ ? BarLeft::kClose : BarLeft::kBack);
  baseView()->setBackgroundColor(kit::Color::white());
  auto scroll = std::make_unique<kit::ScrollView>(baseView()->bounds());
  scroll->setBackgroundColor(kit::Color::clear());
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scrollView_ = baseView()->addSubview(std::move(scroll));

  const double screenWidth = kit::Screen::main().bounds().width;
  const double w = screenWidth / 4;
  const double h = w - 15;
  const std::vector<PXPlateProvince>& list = plateProvinceList();
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    auto cell = std::make_unique<PXSelectProvinceButton>(kit::Rect{w * (i % 4), h * (i / 4), w, h});
    cell->setTag(kFirstTag + i);
    cell->setData(&list[i], i, selectProvince_);
    // Safe: the cell belongs to this screen's view tree.
    cell->addAction(kit::ControlEvent::kTouchUpInside, [this](kit::Control& sender) { buttonClicked(sender); });
    scrollView_->addSubview(std::move(cell));
  }
  scrollView_->setContentSize({screenWidth, 8 * h});
}

void PXSelectProvinceViewController::leftBarButtonItemPressed(kit::Control& /*sender*/) {
  dismissViewController(true);
}

void PXSelectProvinceViewController::buttonClicked(kit::Control& sender) {
  const int index = sender.tag() - kFirstTag;
  const std::vector<PXPlateProvince>& list = plateProvinceList();
  if (index >= 0 && index < static_cast<int>(list.size())) {
    if (PXSelectProvinceDelegate* receiver = delegate.get()) receiver->didSelectSimpleProvince(list[index].simple);
  }
  close();
}

void PXSelectProvinceViewController::close() {
  if (isFromDissMiss_) {
    dismissViewController(true);
  } else if (kit::NavigationController* navigation = navigationController()) {
    navigation->popViewController(true);
  }
}
