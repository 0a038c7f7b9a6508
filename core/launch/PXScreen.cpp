#include "core/launch/PXScreen.h"

PXScreen::~PXScreen() = default;

std::string PXScreen::describe() const {
  const PXScreen* root = rootScreen();
  return root ? screenName() + " > " + root->describe() : screenName();
}

PXPlaceholderScreen::PXPlaceholderScreen(std::string name, kit::Value options)
    : name_(std::move(name)), options_(std::move(options)) {}

PXPlaceholderNavigationController::PXPlaceholderNavigationController(std::unique_ptr<PXScreen> root)
    : root_(std::move(root)) {}
