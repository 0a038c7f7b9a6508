#include "ui/extras/PXRegisteredScreen.h"

#include "core/launch/PXScreenRegistry.h"
#include "kit/gui/ViewController.h"

std::unique_ptr<kit::ViewController> PXRegisteredScreen::create(const std::string& name, const kit::Value& options) {
  std::unique_ptr<PXScreen> screen = PXScreenRegistry::sharedInstance().create(name, options);
  if (auto* controller = dynamic_cast<kit::ViewController*>(screen.get())) {
    screen.release();
    return std::unique_ptr<kit::ViewController>(controller);
  }
  auto standIn = std::make_unique<kit::ViewController>();
  standIn->setTitle(name);
  return standIn;
}
