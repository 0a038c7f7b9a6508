#pragma once

#include <optional>
#include <string>

#include "kit/base/WeakPtr.h"
#include "kit/gui/ScrollView.h"
#include "ui/base/PXBaseViewController.h"
#include "ui/province/PXSelectProvinceDelegate.h"

// The plate-prefix picker "全国车牌": a grid of the 31 provincial prefixes,
// four to a row, the current choice highlighted. A tap tells the delegate the
// prefix and closes the picker; the close button closes it without a word.
// Forms present it as the root of its own navigation stack
// (isFromDissMiss); pushed, it closes by popping. Main thread only.
//
//   auto picker = kit::ViewController::create<PXSelectProvinceViewController>();
//   picker->setSelectProvince(prefixButton_->titleLabel()->text());
//   picker->delegate = weakFactory_.weakPtr();
//   picker->setIsFromDissMiss(true);
//   presentViewController(kit::ViewController::create<PXNavigationController>(std::move(picker)), true);
class PXSelectProvinceViewController : public PXBaseViewController {
 public:
  static constexpr char kTitle[] = "全国车牌";
  static constexpr int kFirstTag = 100;

  PXSelectProvinceViewController();
  ~PXSelectProvinceViewController() override;

  kit::WeakPtr<PXSelectProvinceDelegate> delegate;

  const std::optional<std::string>& selectProvince() const { return selectProvince_; }
  void setSelectProvince(std::optional<std::string> simple) { selectProvince_ = std::move(simple); }
  bool isFromDissMiss() const { return isFromDissMiss_; }
  void setIsFromDissMiss(bool presented) { isFromDissMiss_ = presented; }
  kit::ScrollView* scrollView() const { return scrollView_; }

  void viewDidLoad() override;
  void leftBarButtonItemPressed(kit::Control& sender) override;
  void buttonClicked(kit::Control& sender);

 private:
  void close();

  std::optional<std::string> selectProvince_;
  bool isFromDissMiss_ = false;
  kit::ScrollView* scrollView_ = nullptr;
};
