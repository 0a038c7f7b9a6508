#include "vehicles/PXBarSpinner.h"

#include "kit/gui/NavigationController.h"
#include "kit/gui/Screen.h"

kit::WeakPtr<PXBarSpinner> PXBarSpinner::start(kit::ViewController& screen) {
  kit::NavigationController* navigation = screen.navigationController();
  if (!navigation) return {};
  auto spinner = std::make_unique<PXBarSpinner>();
  spinner->setFrame({kit::Screen::main().bounds().width - 50, 20, 40, 40});
  spinner->setName("indicatorView");
  spinner->startAnimating();
  return navigation->view()->addSubview(std::move(spinner))->weakPtr();
}
