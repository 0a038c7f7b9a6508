#pragma once

#include "kit/gui/Button.h"
#include "kit/gui/CopyableLabel.h"
#include "kit/gui/Label.h"
#include "ui/base/PXBaseViewController.h"

// "关于Tollan": the application's icon and version, a button to the service
// agreement, the support e-mail address (a long press copies it) and the
// publisher's name at the foot of the page. Main thread only.
class PXAboutUSViewController : public PXBaseViewController, public kit::CopyableLabelDelegate {
 public:
  static constexpr char kTitle[] = "关于Tollan";

  PXAboutUSViewController();
  ~PXAboutUSViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void protocolButtonClicked();

  kit::View* tableHeaderView() const { return tableHeaderView_; }
  kit::View* tableFootView() const { return tableFootView_; }
  kit::Label* versionLabel() const { return versionLabel_; }
  kit::Button* protocolButton() const { return protocolButton_; }
  kit::CopyableLabel* emailLabel() const { return emailLabel_; }

  // kit::CopyableLabelDelegate: the label's own text, and its bounds.
  std::string stringToCopyForCopyableLabel(kit::CopyableLabel& label) override;
  kit::Rect copyMenuTargetRectInCopyableLabelCoordinates(kit::CopyableLabel& label) override;

 private:
  void buildHeader(double width, double screenWidth);
  void buildFooter(double screenWidth);

  kit::View* tableHeaderView_ = nullptr;
  kit::View* tableFootView_ = nullptr;
  kit::Label* versionLabel_ = nullptr;
  kit::Button* protocolButton_ = nullptr;
  kit::CopyableLabel* emailLabel_ = nullptr;
};
