#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/Timer.h"
#include "kit/gui/NavigationItem.h"
#include "kit/gui/View.h"

namespace kit {

class NavigationController;
struct Touch;

// A screen: owns its root view (built lazily by loadView() and viewDidLoad()),
// its children and the controller it presents. Appearance callbacks come in
// the platform's order (will appear, did appear, will disappear, did
// disappear) from the window, the navigation controller and presentation.
//
// Two-phase creation: a base class can run a hook of its subclass right after
// construction. Create screens with `ViewController::create<T>(args...)`; it
// constructs T, then calls didCreate() (containers call it for screens made
// with std::make_unique when they first take them).
//
//   auto screen = kit::ViewController::create<PXNewsViewController>(newsId);
//   navigationController()->pushViewController(std::move(screen), true);
class ViewController {
 public:
  ViewController();
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  template <typename T, typename... Args>
  static std::unique_ptr<T> create(Args&&... args) {
    auto controller = std::make_unique<T>(std::forward<Args>(args)...);
    controller->finishCreation();
    return controller;
  }
  // Runs didCreate() once.
  void finishCreation();

  // The root view, loaded on first use.
  View* view();
  View* viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  // Replaces the root view (null unloads it; the next view() loads it again).
  void setView(std::unique_ptr<View> view);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  NavigationItem& navigationItem() { return navigationItem_; }

  ViewController* parentViewController() const { return parent_; }
  // The nearest navigation controller holding this screen (itself excluded).
  NavigationController* navigationController() const;
  const std::vector<std::unique_ptr<ViewController>>& childViewControllers() const { return children_; }
  template <typename T>
  T* addChildViewController(std::unique_ptr<T> child) {
    T* raw = child.get();
    adoptChild(std::move(child));
    return raw;
  }
  // Takes this screen out of its parent (and its view out of the tree); the
  // caller gets the ownership.
  std::unique_ptr<ViewController> removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(ViewController* /*parent*/) {}

  // Modal presentation over this screen's window. The presenter owns the
  // presented screen until it is dismissed; `completion` runs when the
  // transition has ended (0.3 s later when animated).
  template <typename T>
  T* presentViewController(std::unique_ptr<T> controller, bool animated, std::function<void()> completion = {}) {
    T* raw = controller.get();
    present(std::move(controller), animated, std::move(completion));
    return raw;
  }
  // Dismisses the screen this one presents, or, when it presents none, this
  // screen from its presenter, or else the presented container it is in. As
  // on the platform, a presenter its container no longer shows (a screen was
  // pushed over it meanwhile) does not appear again.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  ViewController* presentedViewController() const { return presented_.get(); }
  // The screen that presented this one, or, for a screen inside a presented
  // container, the container's presenter.
  ViewController* presentingViewController() const;

  // Appearance transitions (containers drive these for their children).
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  bool isVisible() const { return appearance_ == Appearance::kAppeared; }

  // Life cycle.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  // The default passes the warning on to children and the presented screen.
  virtual void didReceiveMemoryWarning();

  // Touches the root view did not handle.
  virtual void touchesBegan(const Touch& touch);
  virtual void touchesMoved(const Touch& touch);
  virtual void touchesEnded(const Touch& touch);
  virtual void touchesCancelled(const Touch& touch);

  // Demangled class name; the page name of statistics.
  std::string className() const;

  // Puts the root view into `parent` at `index` (the parent then owns it) or
  // takes it back out.
  void attachView(View* parent, size_t index);
  void detachView();

 protected:
  // Runs once, right after construction, when the object is complete.
  virtual void didCreate() {}
  // The screens whose appearance follows this one's (default: children whose
  // view is inside this screen's view).
  virtual std::vector<ViewController*> appearanceChildren() const;
  // Adopts a child without touching views (containers place them).
  void adoptChild(std::unique_ptr<ViewController> child);
  std::unique_ptr<ViewController> releaseChild(ViewController* child);

 private:
  friend class View;
  friend class NavigationController;
  enum class Appearance { kDisappeared, kAppearing, kAppeared, kDisappearing };
  void present(std::unique_ptr<ViewController> controller, bool animated, std::function<void()> completion);
  void viewWillBeDestroyed();
  // Whether the parent shows this screen (no parent: it shows).
  bool isShownByParent() const;

  bool created_ = false;
  View* view_ = nullptr;
  std::unique_ptr<View> ownedView_;  // while the view is in no tree
  std::string title_;
  NavigationItem navigationItem_;
  ViewController* parent_ = nullptr;
  std::vector<std::unique_ptr<ViewController>> children_;
  std::unique_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  Appearance appearance_ = Appearance::kDisappeared;
  bool appearanceAnimated_ = false;
  OneShotTimer presentationTimer_;
};

}  // namespace kit
