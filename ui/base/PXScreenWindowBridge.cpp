#include "ui/base/PXScreenWindowBridge.h"

#include "core/launch/PXWindow.h"
#include "kit/base/Log.h"
#include "kit/base/MainQueue.h"
#include "kit/gui/Application.h"
#include "ui/base/PXPlaceholderViewController.h"
#include "ui/base/PXViewControllerScreen.h"

PXScreenWindowBridge::PXScreenWindowBridge(PXWindow& source) : source_(source) {
  source_.onChange = [weak = weakFactory_.weakPtr()] {
    kit::MainQueue::post([weak] {
      if (PXScreenWindowBridge* self = weak.get()) self->update();
    });
  };
  update();
}

PXScreenWindowBridge::~PXScreenWindowBridge() { source_.onChange = nullptr; }

void PXScreenWindowBridge::update() {
  if (!source_.isKeyAndVisible()) return;
  PXScreen* root = source_.rootViewController();
  if (root ? root == shown_.get() : !showing_) return;
  shown_ = root ? root->weakPtr() : nullptr;
  showing_ = root != nullptr;
  show(root);
}

void PXScreenWindowBridge::show(PXScreen* root) {
  KIT_LOG(kInfo) << "showing " << (root ? root->describe() : "no screen");
  kit::Window* window = nullptr;
  if (auto* screen = dynamic_cast<PXViewControllerScreen*>(root)) {
    placeholder_.reset();
    screen->show();
    window = screen->window();
  } else if (root) {
    placeholder_ = std::make_unique<kit::Window>();
    placeholder_->setBackgroundColor(kit::Color::white());
    placeholder_->setRootViewController(kit::ViewController::create<PXPlaceholderViewController>(root->describe()));
    placeholder_->makeKeyAndVisible();
    window = placeholder_.get();
  } else {
    placeholder_.reset();
  }
  for (kit::Window* other : kit::Application::shared().windows()) {
    if (other != window && other->windowLevel() == kit::Window::kLevelNormal) other->setHidden(true);
  }
}
