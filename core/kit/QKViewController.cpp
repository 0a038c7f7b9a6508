#include "core/kit/QKViewController.h"

#include "kit/gui/AlertView.h"
#include "kit/gui/Application.h"
#include "kit/gui/ImageView.h"
#include "kit/gui/Screen.h"

kit::Rect QKViewController::qk_defaultViewFrame(const kit::ViewController& controller) {
  kit::Rect frame = kit::Screen::main().bounds();
  frame.height -= kit::Application::shared().statusBarHeight();
  // There is no tab bar controller in this application.
  if (kit::NavigationController* nav = controller.navigationController(); nav && !nav->isNavigationBarHidden()) {
    frame.height -= nav->navigationBar()->frame().height;
  }
  return frame;
}

kit::ViewController* QKViewController::qk_rootViewControllerWhichCanPresentModalViewController() {
  kit::Application& app = kit::Application::shared();
  kit::ViewController* root = app.keyWindow() ? app.keyWindow()->rootViewController() : nullptr;
  if (!root && !app.allWindows().empty()) root = app.allWindows().front()->rootViewController();
  while (root && root->presentedViewController()) root = root->presentedViewController();
  return root;
}

std::unique_ptr<kit::ViewController> QKViewController::qk_removeFromParentViewControllerAndView(
    kit::ViewController& child) {
  child.willMoveToParentViewController(nullptr);
  child.detachView();
  return child.removeFromParentViewController();
}

void QKViewController::qk_dismissKeyboard() {
  if (kit::Window* key = kit::Application::shared().keyWindow()) key->endEditing(true);
}

kit::ViewController* QKNavigationController::qk_previousViewControllerForViewController(
    const kit::NavigationController& nav, const kit::ViewController* controller) {
  const std::vector<kit::ViewController*> stack = nav.viewControllers();
  for (size_t i = 1; i < stack.size(); ++i) {
    if (stack[i] == controller) return stack[i - 1];
  }
  return nullptr;
}

kit::ViewController* QKNavigationController::qk_popThenPushViewController(
    kit::NavigationController& nav, std::unique_ptr<kit::ViewController> controller, bool animated) {
  kit::ViewController* popped = nav.popViewController(false);
  nav.pushViewController(std::move(controller), animated);
  return popped;
}

kit::ViewController* QKResponder::qk_viewController(const kit::View* view) {
  for (const kit::View* v = view; v; v = v->superview()) {
    if (kit::ViewController* controller = v->viewController()) return controller;
  }
  return nullptr;
}

kit::Window* QKWindow::qk_mainWindow() {
  kit::Application& app = kit::Application::shared();
  kit::Window* key = app.keyWindow();
  for (kit::SystemSheet* sheet : kit::SystemSheet::visibleSheets()) {
    if (sheet->window() == key) key = nullptr;
  }
  if (key) return key;
  return app.allWindows().empty() ? nullptr : app.allWindows().front();
}

void QKAlertView::qk_showWithTitle(const std::string& title, const std::string& message,
                                   const std::string& buttonTitle) {
  kit::SystemSheet::show(std::make_unique<kit::AlertView>(title, message, buttonTitle.empty() ? "OK" : buttonTitle));
}

void QKWebView::qk_clearBackgroundImages(kit::WebView& webView) {
  webView.setOpaque(false);
  if (webView.subviews().empty()) return;
  for (const auto& child : webView.subviews().front()->subviews()) {
    if (dynamic_cast<kit::ImageView*>(child.get())) child->setHidden(true);
  }
}
