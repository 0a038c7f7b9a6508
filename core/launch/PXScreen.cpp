#include "core/launch/PXScreen.h"

#include "core/messages/PXMessageScreen.h"
#include "kit/base/MainQueue.h"

PXScreen::~PXScreen() = default;

PXMessageScreen* PXScreen::messageScreen() { return dynamic_cast<PXMessageScreen*>(this); }

std::string PXScreen::describe() const {
  const PXScreen* root = rootScreen();
  return root ? screenName() + " > " + root->describe() : screenName();
}

PXPlaceholderScreen::PXPlaceholderScreen(std::string name, kit::Value options)
    : name_(std::move(name)), options_(std::move(options)) {}

PXPlaceholderNavigationController::PXPlaceholderNavigationController(std::unique_ptr<PXScreen> root)
    : root_(std::move(root)) {}

PXPlaceholderNavigationController::~PXPlaceholderNavigationController() = default;

PXScreen* PXPlaceholderNavigationController::topScreen() const {
  return pushed_.empty() ? root_.get() : pushed_.back().get();
}

PXScreen* PXPlaceholderNavigationController::pushScreen(std::unique_ptr<PXScreen> screen, bool /*animated*/) {
  if (!screen) return nullptr;
  pushed_.push_back(std::move(screen));
  return pushed_.back().get();
}

void PXPlaceholderNavigationController::popScreen(bool /*animated*/) {
  if (pushed_.empty()) return;
  // The popped screen may be the caller: it goes after the current event.
  kit::MainQueue::deleteSoon(std::move(pushed_.back()));
  pushed_.pop_back();
}
