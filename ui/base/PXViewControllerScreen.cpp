#include "ui/base/PXViewControllerScreen.h"

#include "core/messages/PXMessageScreen.h"
#include "ui/base/PXNavigationController.h"
#include "ui/base/PXPlaceholderViewController.h"

namespace {

// A placeholder page goes by the name of the screen it stands for.
std::string nameOf(const kit::ViewController& controller) {
  if (auto* placeholder = dynamic_cast<const PXPlaceholderViewController*>(&controller)) {
    return placeholder->screenName();
  }
  return controller.className();
}

kit::NavigationController* navigationOf(kit::ViewController* controller) {
  return dynamic_cast<kit::NavigationController*>(controller);
}

}  // namespace

// A controller already on a navigation stack, as routing sees it; the stack
// owns the controller.
class PXViewControllerScreen::StackedScreen final : public PXScreen {
 public:
  explicit StackedScreen(kit::ViewController& controller) : controller_(&controller) {}
  void setController(kit::ViewController& controller) { controller_ = &controller; }

  std::string screenName() const override { return nameOf(*controller_); }
  PXMessageScreen* messageScreen() override { return dynamic_cast<PXMessageScreen*>(controller_); }

 private:
  kit::ViewController* controller_;
};

PXViewControllerScreen::PXViewControllerScreen(std::unique_ptr<kit::ViewController> controller)
    : name_(controller ? nameOf(*controller) : std::string()), controller_(std::move(controller)) {
  if (auto* navigation = dynamic_cast<kit::NavigationController*>(controller_.get())) {
    if (!navigation->viewControllers().empty()) {
      // Only a name to describe the stack by; the stack keeps the controller.
      root_ = std::make_unique<PXPlaceholderScreen>(nameOf(*navigation->viewControllers().front()),
                                                    kit::Value());
    }
  }
}

PXViewControllerScreen::~PXViewControllerScreen() = default;

void PXViewControllerScreen::show() {
  if (!window_) {
    window_ = std::make_unique<kit::Window>();
    window_->setBackgroundColor(kit::Color::white());
    if (controller_) window_->setRootViewController(std::move(controller_));
  }
  window_->makeKeyAndVisible();
}

void PXViewControllerScreen::hide() {
  if (window_) window_->setHidden(true);
}

PXNavigationStack* PXViewControllerScreen::navigationStack() {
  return navigationOf(controller()) ? this : nullptr;
}

PXMessageScreen* PXViewControllerScreen::messageScreen() { return dynamic_cast<PXMessageScreen*>(controller()); }

PXScreen* PXViewControllerScreen::topScreen() const {
  kit::NavigationController* navigation = navigationOf(controller());
  kit::ViewController* top = navigation ? navigation->topViewController() : nullptr;
  if (!top) return nullptr;
  // One object, pointed anew at the current top on every call.
  if (top_) {
    top_->setController(*top);
  } else {
    top_ = std::make_unique<StackedScreen>(*top);
  }
  return top_.get();
}

PXScreen* PXViewControllerScreen::pushScreen(std::unique_ptr<PXScreen> screen, bool animated) {
  kit::NavigationController* navigation = navigationOf(controller());
  std::unique_ptr<kit::ViewController> pushed = controllerOf(std::move(screen));
  if (!navigation || !pushed) return nullptr;
  navigation->pushViewController(std::move(pushed), animated);
  return topScreen();
}

void PXViewControllerScreen::popScreen(bool animated) {
  if (kit::NavigationController* navigation = navigationOf(controller())) navigation->popViewController(animated);
}

std::unique_ptr<kit::ViewController> PXViewControllerScreen::controllerOf(std::unique_ptr<PXScreen> screen) {
  if (!screen) return nullptr;
  if (auto* real = dynamic_cast<PXViewControllerScreen*>(screen.get())) return real->takeController();
  return kit::ViewController::create<PXPlaceholderViewController>(screen->screenName());
}

std::unique_ptr<PXScreen> PXViewControllerScreen::navigationWithRoot(std::unique_ptr<PXScreen> root) {
  std::unique_ptr<kit::ViewController> controller = controllerOf(std::move(root));
  if (!controller) return nullptr;
  return std::make_unique<PXViewControllerScreen>(std::make_unique<PXNavigationController>(std::move(controller)));
}
