#pragma once

#include <functional>
#include <memory>

#include "core/launch/PXScreen.h"
#include "core/launch/PXWindow.h"

// Chooses the first screen (the launch guide at the first launch of an
// installation, else home when signed in, else sign-in) and owns the two
// navigation stacks the window switches between: the home stack, on which
// every feature screen is pushed, and the sign-in stack. A stack that leaves
// the window is destroyed after the current event (a button in it may have
// caused the switch). Main thread only.
class PXFastLaunchService {
 public:
  // The user default that marks the launch guide as shown, whatever the version.
  static constexpr char kFirstLoadKey[] = "APPFirstLoad:2.1.4";

  static PXFastLaunchService& sharedInstance();

  PXFastLaunchService();
  ~PXFastLaunchService();
  PXFastLaunchService(const PXFastLaunchService&) = delete;
  PXFastLaunchService& operator=(const PXFastLaunchService&) = delete;

  // The application delegate's window; set before launchStartPageVC().
  void setWindow(PXWindow* window) { window_ = window; }
  PXWindow* window() const { return window_; }

  // Start-up, once: puts the first screen into the window and shows it.
  void launchStartPageVC();
  // A new home stack becomes the root; the sign-in stack is kept.
  void initHomePage();
  // A new sign-in stack becomes the root, unless it is the root already; the
  // queued alerts are cleared and the home stack goes.
  void initLoginPage();
  // The launch guide's last button: home when signed in, else a new sign-in stack.
  void loadingGuideViewComplete();

  PXScreen* homeNavi() const { return homeNavi_.get(); }
  PXScreen* loginNavi() const { return loginNavi_.get(); }

  // Signed in: not kicked, and a user id and token are stored (empty texts count).
  static bool isSignedIn();
  // The user-default key of this version's first-launch mark ("APPFirstLoad:<version>").
  static std::string versionFirstLoadKey();

  // Crash guards of the platform's object runtime; C++ has none to install.
  void swizzleMethods() {}

  // Clears every queued modal alert; the interface kit wires its alert stack here.
  std::function<void()> clearAlertViews;

 private:
  void showLoginStack();
  // Makes `screen` the window's root; the previous root, unless kept by a
  // stack member, is destroyed after the current event.
  void setRoot(PXScreen* screen);
  void replace(std::unique_ptr<PXScreen>& slot, std::unique_ptr<PXScreen> next);

  PXWindow* window_ = nullptr;
  std::unique_ptr<PXScreen> guide_;
  std::unique_ptr<PXScreen> homeNavi_;
  std::unique_ptr<PXScreen> loginNavi_;
};
