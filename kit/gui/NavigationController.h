#pragma once

#include <memory>
#include <vector>

#include "kit/base/Timer.h"
#include "kit/gui/GestureRecognizer.h"
#include "kit/gui/NavigationBar.h"
#include "kit/gui/ViewController.h"

namespace kit {

// A stack of screens with a bar on top. The controller owns the stack; the
// last screen is on top. A screen popped or replaced leaves the stack at once
// and is destroyed after the current task (after its transition when
// animated), so a handler that pops its own screen returns safely.
// Animated transitions take 0.35 s on the main loop's clock.
class NavigationController : public ViewController {
 public:
  static constexpr double kTransitionDuration = 0.35;

  NavigationController();
  explicit NavigationController(std::unique_ptr<ViewController> root);
  ~NavigationController() override;

  template <typename T>
  T* pushViewController(std::unique_ptr<T> controller, bool animated) {
    T* raw = controller.get();
    push(std::move(controller), animated);
    return raw;
  }
  // The popped screen (valid until the current task ends), or null at the root.
  ViewController* popViewController(bool animated);
  // Pops every screen above `controller`; answers them, bottom first.
  std::vector<ViewController*> popToViewController(ViewController* controller, bool animated);
  std::vector<ViewController*> popToRootViewController(bool animated);
  void setViewControllers(std::vector<std::unique_ptr<ViewController>> controllers, bool animated);

  std::vector<ViewController*> viewControllers() const;
  ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  ViewController* rootViewController() const { return stack_.empty() ? nullptr : stack_.front().get(); }
  bool isTransitioning() const { return transitionTimer_.isRunning(); }
  // How long the bar of the stack holding `view` still slides, when `view`
  // is in that bar: a bar takes no touch while it slides, so that a second
  // tap on a back button cannot press what comes up under it.
  static TimeDelta barTransitionTimeLeft(const View& view);

  NavigationBar* navigationBar() { view(); return bar_; }
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);

  // The swipe-back gesture: its shouldBegin decides; it pops animated.
  GestureRecognizer* interactivePopGestureRecognizer() { view(); return popGesture_; }
  // What a swipe from the left edge does: pops when the gesture is enabled and
  // agrees (and there is a screen to go back to). True when it popped.
  bool swipeBack();

  void loadView() override;
  void viewWillAppear(bool animated) override;

 protected:
  // A screen is about to show on top: the stack's top as the stack appears,
  // or the new top of a push, pop or replacement while the stack is on screen.
  virtual void willShowViewController(ViewController& /*controller*/, bool /*animated*/) {}
  std::vector<ViewController*> appearanceChildren() const override;
  void didReceiveMemoryWarning() override;

 private:
  void push(std::unique_ptr<ViewController> controller, bool animated);
  // Replaces the top part of the stack: `gone` leave, the new top appears.
  void transition(ViewController* from, std::vector<std::unique_ptr<ViewController>> gone, bool animated);
  void finishTransition();
  void layoutContent();
  Rect contentFrame() const;

  std::vector<std::unique_ptr<ViewController>> stack_;
  NavigationBar* bar_ = nullptr;
  View* container_ = nullptr;
  GestureRecognizer* popGesture_ = nullptr;
  // How far right the swipe-back gesture was last seen, and whether it last moved right.
  double popGestureLastX_ = 0;
  bool popGoingRight_ = false;
  bool barHidden_ = false;

  // The transition in progress.
  OneShotTimer transitionTimer_;
  ViewController* appearing_ = nullptr;
  ViewController* disappearing_ = nullptr;
  std::vector<std::unique_ptr<ViewController>> leaving_;
};

}  // namespace kit
