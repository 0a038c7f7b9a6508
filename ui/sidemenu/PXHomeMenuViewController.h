#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/base/PXBaseViewController.h"
#include "ui/sidemenu/PXHomeMenuNaviViewDelegate.h"

class PXHomeMenuNaviView;
class PXNavigationController;
class PXSideMenuController;

// The menu page of the side-menu layout: choosing a row makes that section's
// navigation stack the container's content. The page keeps the stack of the
// chosen section (circle, message box or settings) and drops the others; the
// home stack belongs to the launch service. Main thread only.
class PXHomeMenuViewController : public PXBaseViewController, public PXHomeMenuNaviViewDelegate {
 public:
  PXHomeMenuViewController();
  ~PXHomeMenuViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void didSelectTableViewCell(PXHomeMenuNaviView& view, kit::IndexPath indexPath) override;
  void didEditProfileView(PXHomeMenuNaviView& /*view*/) override {}
  // Drops the stacks of the sections other than `section` (1 home ... 4 settings).
  void releaseOtherView(int section);
  int64_t getCurrentTableIndex() const;
  void setHomeWithAnimted(bool animated);

  PXHomeMenuNaviView* naviView() const { return naviView_; }
  PXNavigationController* circleNavi() const { return circleNavi_.get(); }
  PXNavigationController* messageNavi() const { return messageNavi_.get(); }
  PXNavigationController* settingNavi() const { return settingNavi_.get(); }

  // The launch service's home stack (default: its homeNavi as a screen of this kit).
  std::function<kit::ViewController*()> homeNaviProvider;
  // A section's root screen by class name (default: the screen registry's).
  std::function<std::unique_ptr<kit::ViewController>(const std::string& name)> rootScreenFactory;

 private:
  void showSection(int section, std::unique_ptr<PXNavigationController>& stack, const char* rootName);

  PXHomeMenuNaviView* naviView_ = nullptr;
  std::unique_ptr<PXNavigationController> circleNavi_;
  std::unique_ptr<PXNavigationController> messageNavi_;
  std::unique_ptr<PXNavigationController> settingNavi_;
};
