#pragma once

#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "kit/gui/NavigationController.h"
#include "kit/gui/ViewController.h"
#include "kit/gui/WebView.h"
#include "kit/gui/Window.h"

// Screen extensions: frames, presentation, containment.
struct QKViewController {
  // The screen's bounds less the shown status bar (20), a tab bar (none here)
  // and the shown bar of its navigation controller.
  static kit::Rect qk_defaultViewFrame(const kit::ViewController& controller);
  // From the key window's root (or the first window's) up the chain of presented screens.
  static kit::ViewController* qk_rootViewControllerWhichCanPresentModalViewController();
  // Adds `child` to `parent` and its view to `view` (the parent's view when null).
  template <typename T>
  static T* qk_addChildViewController(kit::ViewController& parent, std::unique_ptr<T> child, kit::View* view) {
    T* raw = parent.addChildViewController(std::move(child));
    kit::View* host = view ? view : parent.view();
    raw->attachView(host, host->subviews().size());
    raw->didMoveToParentViewController(&parent);
    return raw;
  }
  // Takes the screen out of its parent and its view out of the tree; the caller gets it.
  static std::unique_ptr<kit::ViewController> qk_removeFromParentViewControllerAndView(kit::ViewController& child);
  static void qk_dismissKeyboard();
};

// Stack queries of a navigation controller ("below" = closer to the root).
struct QKNavigationController {
  static kit::ViewController* qk_previousViewControllerForViewController(const kit::NavigationController& nav,
                                                                         const kit::ViewController* controller);
  // The class of that screen, with the same null cases.
  static const std::type_info* qk_previousViewControllerClassForViewController(const kit::NavigationController& nav,
                                                                               const kit::ViewController* controller) {
    const kit::ViewController* previous = qk_previousViewControllerForViewController(nav, controller);
    return previous ? &typeid(*previous) : nullptr;
  }
  template <typename T>
  static bool qk_hasViewControllerWithClass(const kit::NavigationController& nav,
                                            const kit::ViewController* before) {
    const std::vector<kit::ViewController*> stack = nav.viewControllers();
    for (size_t i = 0; i < stack.size(); ++i) {
      if (stack[i] != before) continue;
      for (size_t j = 0; j < i; ++j) {
        if (dynamic_cast<T*>(stack[j])) return true;
      }
      return false;
    }
    return false;
  }
  template <typename T>
  static std::vector<T*> qk_viewControllersForClass(const kit::NavigationController& nav) {
    std::vector<T*> found;
    for (kit::ViewController* c : nav.viewControllers()) {
      if (T* t = dynamic_cast<T*>(c)) found.push_back(t);
    }
    return found;
  }
  template <typename T>
  static T* qk_viewControllerForClass(const kit::NavigationController& nav) {
    const std::vector<T*> found = qk_viewControllersForClass<T>(nav);
    return found.empty() ? nullptr : found.front();
  }
  // Pops to the first screen of class T; nullopt (nothing popped) when there is none.
  template <typename T>
  static std::optional<std::vector<kit::ViewController*>> qk_popToViewControllerClass(kit::NavigationController& nav,
                                                                                      bool animated) {
    T* target = qk_viewControllerForClass<T>(nav);
    if (!target) return std::nullopt;
    return nav.popToViewController(target, animated);
  }
  // Pops the top screen without animation, then pushes `controller`; answers the popped one.
  static kit::ViewController* qk_popThenPushViewController(kit::NavigationController& nav,
                                                           std::unique_ptr<kit::ViewController> controller,
                                                           bool animated);
};

// The screen a view belongs to: the first root view up its chain that a screen owns.
struct QKResponder {
  static kit::ViewController* qk_viewController(const kit::View* view);
};

struct QKWindow {
  // The key window unless it is a system alert's; else the first window.
  static kit::Window* qk_mainWindow();
};

struct QKAlertView {
  // A system alert with one cancel button, "OK" when no title is given.
  static void qk_showWithTitle(const std::string& title, const std::string& message,
                               const std::string& buttonTitle = "");
};

struct QKWebView {
  // Not opaque, and the image views among the page scroll view's direct subviews hidden.
  static void qk_clearBackgroundImages(kit::WebView& webView);
  static std::string qk_documentTitle(const kit::WebView& webView) { return webView.documentTitle(); }
};
